#!/usr/bin/env python3
"""Clears the write flag of a PE image's .rsrc section and mends the checksum.

GNU ld marks .rsrc writable and neither ld nor objcopy can clear the flag on a
PE image, so the section header is patched after the link. The loader then maps
the resources as read-only pages shared by every process instead of charging
each one a copy-on-write page for them. An image without .rsrc is left alone.
The image is replaced whole (a temporary file beside it, then a rename), so an
interrupted run never leaves half an image behind.
Usage: pe_readonly_resources.py IMAGE
"""
import os
import struct
import sys
import tempfile

IMAGE_SCN_MEM_WRITE = 0x80000000
SECTION_HEADER_SIZE = 40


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


def section_table(data):
    """(first section header, count, CheckSum offset), or None when data is no PE image."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    pe, = struct.unpack_from("<I", data, 0x3C)
    optional = pe + 24
    if len(data) < optional or data[pe:pe + 4] != b"PE\0\0":
        return None
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    field = optional + 64  # CheckSum, at the same offset in PE32 and PE32+
    table = optional + optional_size
    if optional_size < 68 or len(data) < table + SECTION_HEADER_SIZE * sections:
        return None
    return table, sections, field


def replace(path, data):
    """Writes data as path's new content, keeping its mode, in one rename."""
    folder = os.path.dirname(os.path.abspath(path))
    mode = os.stat(path).st_mode & 0o7777
    handle, temporary = tempfile.mkstemp(prefix=os.path.basename(path) + ".", dir=folder)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def read_image(path):
    """The image's bytes, its section table, section count and checksum field; exits for a file that is no PE image."""
    with open(path, "rb") as image:
        data = bytearray(image.read())
    layout = section_table(data)
    if layout is None:
        sys.exit(f"{path}: not a PE image")
    return (data, *layout)


def write_image(path, data, field):
    """Replaces the image by DATA, its checksum brought up to date where it carries one."""
    if struct.unpack_from("<I", data, field)[0] != 0:  # 0: the image carries none
        struct.pack_into("<I", data, field, checksum(bytes(data), field))
    replace(path, bytes(data))


def main(path):
    data, table, sections, field = read_image(path)
    changed = False
    for i in range(sections):
        header = table + SECTION_HEADER_SIZE * i
        if data[header:header + 8].rstrip(b"\0") != b".rsrc":
            continue
        flags, = struct.unpack_from("<I", data, header + 36)
        if flags & IMAGE_SCN_MEM_WRITE:
            struct.pack_into("<I", data, header + 36, flags & ~IMAGE_SCN_MEM_WRITE)
            changed = True
    if changed:
        write_image(path, data, field)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[-1])
    main(sys.argv[1])
