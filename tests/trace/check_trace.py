#!/usr/bin/python3
"""check_trace.py SCHEMA TRACE [CALLS [LOADS]]: every line of TRACE is whole,
ends in LF and validates against SCHEMA. Format 2: the loads' headers count
1, 2, 3 ..., the begin lines' seq runs 1, 2, 3 ... without a gap across them,
and every begin has exactly one end after it, on the same thread. Format 1:
one header first, then seq runs 1, 2, 3 .... With CALLS, there are exactly
that many calls; with LOADS, that many loads. Prints each fault and exits 1
when there is one."""
import json
import sys

import jsonschema


def main():
    schema = json.load(open(sys.argv[1], encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    defs = schema["$defs"]
    whole = jsonschema.Draft202012Validator(schema)
    data = open(sys.argv[2], "rb").read()
    faults = []
    if not data.endswith(b"\n"):
        faults.append("the trace does not end in a line feed")
    lines = data.split(b"\n")[:-1] if data.endswith(b"\n") else data.split(b"\n")
    seqs, loads, open_calls, ended = [], [], {}, set()
    fmt = None
    for number, raw in enumerate(lines, 1):
        try:
            value = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, ValueError) as error:
            faults.append(f"line {number}: not a whole JSON line: {error}: {raw[:80]!r}")
            continue
        kind = ("first_line" if value.get("format") == "dezariz-trace-1" else "load_header") if "format" in value \
            else value.get("phase", "call")
        if number == 1:
            fmt = value.get("format")
        elif kind == "first_line" or (fmt == "dezariz-trace-1" and kind != "call"):
            faults.append(f"line {number}: a {kind} line in a {fmt} trace")
        if kind not in defs:
            faults.append(f"line {number}: no such line: {raw[:80]!r}")
            continue
        for validator in (jsonschema.Draft202012Validator({**defs[kind], "$defs": defs}), whole):
            for error in validator.iter_errors(value):
                faults.append(f"line {number}: {error.message[:160]}")
        if kind == "load_header":
            loads.append(value.get("load"))
        elif kind in ("call", "begin"):
            seqs.append(value.get("seq"))
            if kind == "begin":
                open_calls[value.get("seq")] = value.get("thread")
        elif kind == "end":
            seq = value.get("seq")
            if seq not in open_calls:
                faults.append(f"line {number}: the end of seq {seq} {'again' if seq in ended else 'before its begin'}")
            elif open_calls.pop(seq) != value.get("thread"):
                faults.append(f"line {number}: seq {seq} ends on another thread")
            ended.add(seq)
    if fmt == "dezariz-trace-2" and loads != list(range(1, len(loads) + 1)):
        faults.append(f"the loads run {loads}, not 1..{len(loads)}")
    if open_calls:
        faults.append(f"{len(open_calls)} calls never ended: seq {sorted(open_calls)[:10]}")
    if seqs != list(range(1, len(seqs) + 1)):
        faults.append(f"seq does not run 1..{len(seqs)} in order")
    if len(sys.argv) > 3 and len(seqs) != int(sys.argv[3]):
        faults.append(f"{len(seqs)} calls in the trace, {sys.argv[3]} made")
    if len(sys.argv) > 4 and len(loads) != int(sys.argv[4]):
        faults.append(f"{len(loads)} loads in the trace, {sys.argv[4]} made")
    for fault in faults[:20]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
