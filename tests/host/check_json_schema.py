#!/usr/bin/python3
"""check_json_schema.py SCHEMA-DIR COMMAND: validates one host command's --json
output (stdin) against SCHEMA-DIR/COMMAND.schema.json with Debian's
python3-jsonschema, the schemas beside it resolving its references. Prints
every difference and exits 1 when there is one."""
import json
import pathlib
import sys

import jsonschema


def main():
    folder, command = pathlib.Path(sys.argv[1]), sys.argv[2]
    store = {}
    for path in sorted(folder.glob("*.schema.json")):
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        store[schema["$id"]] = schema
    schema = json.loads((folder / f"{command}.schema.json").read_text(encoding="utf-8"))
    try:
        value = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        print(f"{command}: not UTF-8 JSON: {error}")
        return 1
    # Every reference is to a schema of the folder: nothing is fetched.
    resolver = jsonschema.RefResolver(schema["$id"], schema, store=store)
    validator = jsonschema.Draft202012Validator(schema, resolver=resolver)
    errors = sorted(validator.iter_errors(value), key=lambda e: list(e.absolute_path))
    for error in errors:
        where = "/".join(str(p) for p in error.absolute_path)
        print(f"{command}: at /{where}: {error.message[:200]}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
