#!/usr/bin/env python3
"""Clears the write flag of a PE image's .rsrc section and mends the checksum.

GNU ld marks .rsrc writable and neither ld nor objcopy can clear the flag on a
PE image, so the section header is patched after the link. The loader then maps
the resources as read-only pages shared by every process instead of charging
each one a copy-on-write page for them. An image without .rsrc is left alone.
Usage: pe_readonly_resources.py IMAGE
"""
import struct
import sys

IMAGE_SCN_MEM_WRITE = 0x80000000


def checksum(data, field):
    """The PE checksum: 16-bit one's-complement sum, skipping the field, plus the length."""
    total = 0
    body = data[:field] + b"\0\0\0\0" + data[field + 4:]
    if len(body) % 2:
        body += b"\0"
    for (word,) in struct.iter_unpack("<H", body):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main(path):
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE image")
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    table = optional + optional_size
    changed = False
    for i in range(sections):
        header = table + 40 * i
        if data[header:header + 8].rstrip(b"\0") != b".rsrc":
            continue
        flags, = struct.unpack_from("<I", data, header + 36)
        if flags & IMAGE_SCN_MEM_WRITE:
            struct.pack_into("<I", data, header + 36, flags & ~IMAGE_SCN_MEM_WRITE)
            changed = True
    if not changed:
        return
    field = optional + 64  # CheckSum, at the same offset in PE32 and PE32+
    if struct.unpack_from("<I", data, field)[0] != 0:  # 0: the image carries none
        struct.pack_into("<I", data, field, checksum(bytes(data), field))
    open(path, "wb").write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[-1])
    main(sys.argv[1])
