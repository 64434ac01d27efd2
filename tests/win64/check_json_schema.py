#!/usr/bin/env python3
"""check_json_schema.py SCHEMA COMMAND: reads one host command's --json output
on stdin and checks it against that command's shape in SCHEMA (key names and
types, recursively). Prints the first difference and exits 1 when they differ."""
import json
import sys

TYPES = {
    "int": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "string": lambda v: isinstance(v, str),
    "bool": lambda v: isinstance(v, bool),
    "null": lambda v: v is None,
}


def mismatch(value, shape, path):
    """The first difference as text, or None."""
    if isinstance(shape, str):
        if any(TYPES[t](value) for t in shape.split("|")):
            return None
        return f"{path}: {json.dumps(value)[:60]} is not {shape}"
    if isinstance(shape, list):
        if not isinstance(value, list):
            return f"{path}: not an array"
        for i, item in enumerate(value):
            found = mismatch(item, shape[0], f"{path}[{i}]")
            if found:
                return found
        return None
    if "$oneOf" in shape:
        found = [mismatch(value, s, path) for s in shape["$oneOf"]]
        return None if None in found else f"{path}: matches none of its shapes ({found[-1]})"
    if not isinstance(value, dict):
        return f"{path}: not an object"
    if list(value) != list(shape):
        return f"{path}: keys {list(value)}, documented {list(shape)}"
    for key, item in shape.items():
        found = mismatch(value[key], item, f"{path}.{key}")
        if found:
            return found
    return None


def main():
    schema_file, command = sys.argv[1], sys.argv[2]
    with open(schema_file, encoding="utf-8") as f:
        shape = json.load(f)["commands"][command]["shape"]
    raw = sys.stdin.buffer.read()
    try:
        value = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        print(f"{command}: not UTF-8 JSON: {error}")
        return 1
    found = mismatch(value, shape, command)
    if found:
        print(found)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
