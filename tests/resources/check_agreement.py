#!/usr/bin/env python3
"""Checks the committed agreement document before it goes into the module.

The host shows the resource's bytes as they are, so the file must already be
what the host expects: 9,946 bytes of Windows-1252 text in 45 lines, each
ended by CR LF, the last one empty; no byte order mark and no NUL.
"""
import sys

EXPECTED_BYTES = 9946
EXPECTED_LINES = 45


def problems(data):
    crlf = data.count(b"\r\n")
    nul = data.find(b"\0")
    if len(data) != EXPECTED_BYTES:
        yield f"{len(data)} bytes, expected {EXPECTED_BYTES}"
    if data.startswith((b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff")):
        yield "starts with a byte order mark"
    if nul >= 0:
        yield f"NUL byte at {nul}"
    if data.count(b"\r") != crlf or data.count(b"\n") != crlf:
        yield "a CR or LF that is not part of a CR LF pair"
    if crlf != EXPECTED_LINES:
        yield f"{crlf} lines, expected {EXPECTED_LINES}"
    if not data.endswith(b"\r\n\r\n"):
        yield "the last line is not empty (the data must end in CR LF CR LF)"
    try:
        data.decode("cp1252")
    except UnicodeDecodeError as error:
        yield f"byte {error.start} is not Windows-1252"
    try:
        data.decode("utf-8")
        yield "valid UTF-8: the accented letters must be single Windows-1252 bytes"
    except UnicodeDecodeError:
        pass


def main(path):
    with open(path, "rb") as file:
        found = list(problems(file.read()))
    for problem in found:
        print(f"{path}: {problem}")
    if not found:
        print(f"ok: {path}: {EXPECTED_BYTES} bytes, {EXPECTED_LINES} CR LF lines, Windows-1252")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
