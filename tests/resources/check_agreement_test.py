#!/usr/bin/env python3
"""check_agreement.py must fail, naming the fault, on an agreement document
that is not what the host expects, and pass the committed one: a check that
cannot fail proves nothing.

usage: check_agreement_test.py CHECK AGREEMENT
"""
import os
import subprocess
import sys
import tempfile


def corruptions(good):
    # (what is wrong, the bytes, a text the check must print)
    first_crlf = good.index(b"\r\n")
    yield "a short file", good[:100], "100 bytes"
    yield "a lone LF", good[:first_crlf] + b"\n" + good[first_crlf + 2:], "not part of a CR LF pair"
    yield "a byte order mark", b"\xef\xbb\xbf" + good[3:], "byte order mark"
    yield "a NUL", good[:10] + b"\0" + good[11:], "NUL byte at 10"
    yield "no empty last line", good[:-2] + b"xx", "the last line is not empty"
    accented = good.index(next(bytes([b]) for b in good if b >= 0x80))
    yield "UTF-8 accents", good[:accented] + good[accented:].decode("cp1252").encode("utf-8")[:len(good) - accented], \
        "valid UTF-8"


def run(check, path):
    return subprocess.run([sys.executable, check, path], capture_output=True, text=True)


def main():
    check, agreement = sys.argv[1], sys.argv[2]
    with open(agreement, "rb") as file:
        good = file.read()
    failures = []
    result = run(check, agreement)
    if result.returncode != 0:
        failures.append(f"the committed agreement fails: {result.stdout.strip()}")
    with tempfile.TemporaryDirectory() as scratch:
        for name, data, expected in corruptions(good):
            path = os.path.join(scratch, "agreement.txt")
            with open(path, "wb") as file:
                file.write(data)
            result = run(check, path)
            if result.returncode != 1 or expected not in result.stdout:
                failures.append(f"{name}: exit {result.returncode}, said {result.stdout.strip()!r}, expected {expected!r}")
            else:
                print(f"refused: {name}")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
