#!/usr/bin/env python3
"""The icon of velox.exe, drawn here pixel by pixel and written as an .ico:

    python3 tools/velox-icon.py OUT.ico

A key cap with the game's V, at 16x16 and scaled up to 32x32 and 48x48
(each pixel a square of 2 and 3), each image a 32-bit bitmap with its mask,
which every Windows since XP shows.
"""
import struct
import sys

# '.' is transparent.
PALETTE = {
    "K": (0x20, 0x20, 0x28),  # the key's outline
    "G": (0xA8, 0xA8, 0xB0),  # its rim
    "W": (0xF0, 0xF0, 0xF0),  # its top
    "D": (0x60, 0x60, 0x68),  # its front, in shadow
    "B": (0x10, 0x48, 0xC0),  # the V
    "Y": (0xF8, 0xC8, 0x20),  # the mark under the V
}

DRAWING = """
................
..KKKKKKKKKKKK..
.KGGGGGGGGGGGGK.
.KGWWWWWWWWWWGK.
.KGWBBWWWWBBWGK.
.KGWBBWWWWBBWGK.
.KGWWBBWWBBWWGK.
.KGWWBBWWBBWWGK.
.KGWWWBBBBWWWGK.
.KGWWWWBBWWWWGK.
.KGWWWWWWWWWWGK.
.KGWWWYYYYWWWGK.
.KGGGGGGGGGGGGK.
.KDDDDDDDDDDDDK.
..KKKKKKKKKKKK..
................
"""


def pixels():
    rows = [row for row in DRAWING.split() if row]
    assert len(rows) == 16 and all(len(row) == 16 for row in rows)
    return rows


def bitmap(rows, scale):
    """One image of the .ico: its header, the colours bottom up, the mask."""
    size = 16 * scale
    colours = bytearray()
    mask = bytearray()
    mask_row_bytes = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        mask_row = bytearray(mask_row_bytes)
        for x in range(size):
            pixel = rows[y // scale][x // scale]
            if pixel == ".":
                colours += bytes((0, 0, 0, 0))
                mask_row[x // 8] |= 0x80 >> (x % 8)
            else:
                red, green, blue = PALETTE[pixel]
                colours += bytes((blue, green, red, 0xFF))
        mask += mask_row
    # BITMAPINFOHEADER: the height counts the colours and the mask.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    return size, header + bytes(colours) + bytes(mask)


def icon(rows):
    images = [bitmap(rows, scale) for scale in (1, 2, 3)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: velox-icon.py OUT.ico")
    with open(sys.argv[1], "wb") as file:
        file.write(icon(pixels()))
