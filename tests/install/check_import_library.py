#!/usr/bin/env python3
"""Reads an MSVC-style import library with a reader of its own: an ar archive
whose one short-import member names OupmFunction in dezariz.dll, code of the
given machine imported by name.
Usage: check_import_library.py LIBRARY MACHINE (0x8664 or 0xaa64)"""
import struct
import sys

path, machine = sys.argv[1], sys.argv[2].lower()
data = open(path, "rb").read()
if data[:8] != b"!<arch>\n":
    sys.exit(f"FAIL: {path} is no ar archive")
imports, at = [], 8
while at + 60 <= len(data):
    size = int(data[at + 48:at + 58])
    member = data[at + 60:at + 60 + size]
    if len(member) >= 20:
        sig1, sig2, _, member_machine, _, _, _, flags = struct.unpack("<HHHHIIHH", member[:20])
        if sig1 == 0 and sig2 == 0xFFFF:  # an import object header, not a COFF object
            symbol, dll = member[20:].split(b"\0")[:2]
            imports.append((hex(member_machine), flags & 3, (flags >> 2) & 7, symbol.decode(), dll.decode()))
    at += 60 + size + (size & 1)
if imports != [(machine, 0, 1, "OupmFunction", "dezariz.dll")]:
    sys.exit(f"FAIL: {path} imports {imports}, not OupmFunction from dezariz.dll (machine {machine}, code, by name)")
