#!/usr/bin/python3
"""check_trace.py SCHEMA TRACE [CALLS]: every line of TRACE is whole, ends in
LF and validates against SCHEMA (the first line as the header, every other as
a call); seq runs 1, 2, 3 ... without a gap; with CALLS, there are exactly
that many calls. Prints each fault and exits 1 when there is one."""
import json
import sys

import jsonschema


def main():
    schema = json.load(open(sys.argv[1], encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    defs = schema["$defs"]
    first = jsonschema.Draft202012Validator({**defs["first_line"], "$defs": defs})
    call = jsonschema.Draft202012Validator({**defs["call"], "$defs": defs})
    whole = jsonschema.Draft202012Validator(schema)
    data = open(sys.argv[2], "rb").read()
    faults = []
    if not data.endswith(b"\n"):
        faults.append("the trace does not end in a line feed")
    lines = data.split(b"\n")[:-1] if data.endswith(b"\n") else data.split(b"\n")
    seqs = []
    for number, raw in enumerate(lines, 1):
        try:
            value = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            faults.append(f"line {number}: not a whole JSON line: {error}: {raw[:80]!r}")
            continue
        for validator in (first if number == 1 else call, whole):
            for error in validator.iter_errors(value):
                faults.append(f"line {number}: {error.message[:160]}")
        if number > 1 and isinstance(value, dict):
            seqs.append(value.get("seq"))
    if seqs != list(range(1, len(seqs) + 1)):
        faults.append(f"seq does not run 1..{len(seqs)} in order")
    if len(sys.argv) > 3 and len(seqs) != int(sys.argv[3]):
        faults.append(f"{len(seqs)} calls in the trace, {sys.argv[3]} made")
    for fault in faults[:20]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
