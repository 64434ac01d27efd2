#!/usr/bin/env python3
"""Gives a PE image's export table ordinal base 1, as GNU ld lays it out.

lld writes ordinal base 0 with an empty slot 0 ahead of the first export, so a
DLL whose one export is ordinal 1 has two slots. The table is rewritten in
place to start at ordinal 1: every export keeps its ordinal, its name and its
address; only the unused slot goes. An image whose base is already above 0,
or whose slot 0 is in use, is left alone.
The image is replaced whole, as pe_readonly_resources.py replaces it.
Usage: pe_export_base.py IMAGE
"""
import struct
import sys

from pe_readonly_resources import SECTION_HEADER_SIZE, read_image, write_image


def file_offset(data, table, sections, rva):
    for i in range(sections):
        header = table + SECTION_HEADER_SIZE * i
        size, address, raw_size, raw = struct.unpack_from("<IIII", data, header + 8)
        if address <= rva < address + max(size, raw_size):
            return raw + rva - address
    sys.exit(f"RVA {rva:#x} lies in no section")


def main(path):
    data, table, sections, field = read_image(path)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (112 if magic == 0x20B else 96)
    export_rva, export_size = struct.unpack_from("<II", data, directories)
    if export_size == 0:
        return
    directory = file_offset(data, table, sections, export_rva)
    base, functions, names, address_table, _, ordinal_table = struct.unpack_from("<IIIIII", data, directory + 16)
    if base != 0 or functions == 0:
        return
    slots = file_offset(data, table, sections, address_table)
    ordinals = file_offset(data, table, sections, ordinal_table)
    name_ordinals = list(struct.unpack_from(f"<{names}H", data, ordinals))
    if struct.unpack_from("<I", data, slots)[0] != 0 or 0 in name_ordinals:
        return
    struct.pack_into("<III", data, directory + 16, 1, functions - 1, names)
    struct.pack_into("<I", data, directory + 28, address_table + 4)
    struct.pack_into(f"<{names}H", data, ordinals, *(index - 1 for index in name_ordinals))
    write_image(path, data, field)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[-1])
    main(sys.argv[1])
