#!/usr/bin/python3
"""check_json_schema.py SCHEMA-DIR COMMAND: validates one host command's --json
output (stdin) against SCHEMA-DIR/COMMAND.schema.json as any draft 2020-12
validator would, with the schema alone: no store, no network. Each schema
holds what it refers to in its own $defs; a definition bundled from another
schema is named SOURCE.NAME and must still equal NAME in SOURCE.schema.json.
Prints every difference and exits 1 when there is one."""
import json
import pathlib
import sys

import jsonschema


def refs(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "$ref":
                yield value
            else:
                yield from refs(value)
    elif isinstance(node, list):
        for value in node:
            yield from refs(value)


def bundling_faults(folder, name, schema):
    faults = [f"{name}: refers outside itself: {ref}" for ref in refs(schema) if not ref.startswith("#")]
    for key, copy in schema.get("$defs", {}).items():
        source, dot, original = key.partition(".")
        if not dot:
            continue
        path = folder / f"{source}.schema.json"
        if not path.is_file():
            faults.append(f"{name}: $defs/{key} names no schema {path.name}")
            continue
        defs = json.loads(path.read_text(encoding="utf-8")).get("$defs", {})
        text = json.dumps(defs.get(original), sort_keys=True).replace('"#/$defs/', f'"#/$defs/{source}.')
        if original not in defs or json.loads(text) != copy:
            faults.append(f"{name}: $defs/{key} is no longer a copy of {path.name}#/$defs/{original}")
    return faults


def main():
    folder, command = pathlib.Path(sys.argv[1]), sys.argv[2]
    faults = []
    for path in sorted(folder.glob("*.schema.json")):
        schema = json.loads(path.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(schema)
        faults += bundling_faults(folder, path.name, schema)
    for fault in faults:
        print(fault)
    schema = json.loads((folder / f"{command}.schema.json").read_text(encoding="utf-8"))
    try:
        value = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        print(f"{command}: not UTF-8 JSON: {error}")
        return 1
    validator = jsonschema.Draft202012Validator(schema)
    errors = sorted(validator.iter_errors(value), key=lambda e: list(e.absolute_path))
    for error in errors:
        where = "/".join(str(p) for p in error.absolute_path)
        print(f"{command}: at /{where}: {error.message[:200]}")
    return 1 if errors or faults else 0


if __name__ == "__main__":
    sys.exit(main())
