#!/usr/bin/env python3
"""Decodes every PNG in DIR with Python's zlib (CRCs, filters, sizes checked)
and compares bitmap_ID.png, pixel for pixel, with bitmap ID of MODULE.
usage: png_pixels_check.py DIR [MODULE ID...]"""
import pathlib
import struct
import sys
import zlib

import pefile


def decode_png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, idat, size = 8, b"", None
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        (crc,) = struct.unpack(">I", data[at + 8 + n:at + 12 + n])
        assert zlib.crc32(kind + body) == crc, f"bad CRC in {kind!r}"
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 2, 0), "not 8-bit RGB, non-interlaced"
            size = (w, h)
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
        if kind == b"IEND":
            break
    assert at == len(data), "bytes after IEND"
    w, h = size
    raw, stride, rows, prev = zlib.decompress(idat), w * 3, [], bytearray(w * 3)
    assert len(raw) == h * (stride + 1), "image data is not height rows of width pixels"
    for y in range(h):
        f, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - 3] if i >= 3 else 0
            b, c = prev[i], (prev[i - 3] if i >= 3 else 0)
            if f == 1:
                row[i] = (row[i] + a) & 0xFF
            elif f == 2:
                row[i] = (row[i] + b) & 0xFF
            elif f == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            else:
                assert f == 0, f"filter type {f}"
        rows.append(bytes(row))
        prev = row
    return w, h, b"".join(rows)


def bitmap_rgb(pe, ident):
    """RT_BITMAP IDENT as top-down RGB rows (8-bit palettes and 24-bit DIBs)."""
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != 2:
            continue
        for entry in kind.directory.entries:
            if entry.id == ident:
                d = entry.directory.entries[0].data.struct
                dib = pe.get_data(d.OffsetToData, d.Size)
                break
        else:
            raise KeyError(ident)
    hsize, w, h, _, bits, comp, _, _, _, used = struct.unpack("<IiiHHIIiiI", dib[:36])
    assert comp == 0 and bits in (8, 24), f"bitmap {ident}: {bits} bits, compression {comp}"
    colours = (used or 256) if bits == 8 else 0
    palette = [dib[hsize + 4 * i:hsize + 4 * i + 3][::-1] for i in range(colours)]
    pixels, stride = dib[hsize + 4 * colours:], (w * bits // 8 + 3) & ~3
    out = []
    for y in range(abs(h)):
        row = pixels[(abs(h) - 1 - y if h > 0 else y) * stride:][:stride]
        if bits == 8:
            out.append(b"".join(palette[i] for i in row[:w]))
        else:
            out.append(b"".join(row[3 * x:3 * x + 3][::-1] for x in range(w)))
    return w, abs(h), b"".join(out)


def main():
    folder, ids = pathlib.Path(sys.argv[1]), [int(i) for i in sys.argv[3:]]
    pngs = sorted(folder.glob("*.png"))
    for png in pngs:
        try:
            decode_png(png.read_bytes())
        except (AssertionError, zlib.error, struct.error, TypeError) as e:
            print(f"FAIL: {png.name}: {e}")
            return 1
    if not ids:
        print(f"ok: {len(pngs)} PNGs decoded")
        return 0
    pe = pefile.PE(sys.argv[2])
    for ident in ids:
        if decode_png((folder / f"bitmap_{ident}.png").read_bytes()) != bitmap_rgb(pe, ident):
            print(f"FAIL: bitmap_{ident}.png does not hold the pixels of bitmap {ident}")
            return 1
    print(f"ok: {len(pngs)} PNGs decoded; bitmaps {' '.join(map(str, ids))} match the module's pixel for pixel")
    return 0


if __name__ == "__main__":
    sys.exit(main())
