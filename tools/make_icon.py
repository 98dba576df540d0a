#!/usr/bin/env python3
"""Writes the game's icon: packaging/icons/velox-SIZE.png, velox.svg, and
velox.ico for the Windows programs (its images the PNGs of 16 to 256).

The logo is the game's own letter V from the window's font (the generated
table src/platform/front/window/font_data.cpp) with the text-mode cursor under
it, in the text screen's two shades: eight by eight pixels, scaled by whole
numbers to each size so every pixel stays sharp, as the window scales the
screen. The same font table always gives the same files.

Usage: make_icon.py [--output DIR] [--check]
  --check  write nothing; exit 1 if a file is not what the font table gives
"""

import argparse
import pathlib
import re
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
FONT_TABLE = ROOT / "src" / "platform" / "front" / "window" / "font_data.cpp"
SIZES = [16, 32, 48, 64, 128, 256]
DARK = (0x00, 0x00, 0x00)
LIGHT = (0xAA, 0xAA, 0xAA)


def logo_rows():
    """The logo's eight rows, bit 7 the leftmost pixel: V, then the cursor."""
    text = FONT_TABLE.read_text(encoding="ascii")
    match = re.search(r"\{([^}]*)\},\s*// 56h", text)
    if not match:
        sys.exit(f"make_icon: no glyph 56h in {FONT_TABLE}")
    rows = [int(value, 16) for value in match.group(1).split(",")]
    return rows[:7] + [0xFF]


def png(size, rows):
    scale = size // 8
    lines = []
    for y in range(size):
        bits = rows[y // scale]
        line = bytearray([0])  # no filter
        for x in range(size):
            line += bytes(LIGHT if bits & (0x80 >> (x // scale)) else DARK)
        lines.append(bytes(line))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(lines), 9)) + chunk(b"IEND", b""))


def svg(rows):
    cells = []
    for y, bits in enumerate(rows):
        for x in range(8):
            if bits & (0x80 >> x):
                cells.append(f"M{x} {y}h1v1h-1z")
    dark = "#%02x%02x%02x" % DARK
    light = "#%02x%02x%02x" % LIGHT
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 8 8"'
        ' shape-rendering="crispEdges">\n'
        f'  <rect width="8" height="8" fill="{dark}"/>\n'
        f'  <path fill="{light}" d="{"".join(cells)}"/>\n'
        "</svg>\n").encode("ascii")


def ico(images):
    """A Windows icon holding PNG images, as Windows Vista and later read them."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        side = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + entries + b"".join(data for _, data in images)


def main():
    parser = argparse.ArgumentParser(description="Generate the game's icon.")
    parser.add_argument("--output", default=str(ROOT / "packaging" / "icons"))
    parser.add_argument("--check", action="store_true",
                        help="only compare the files with what the font table gives")
    args = parser.parse_args()

    rows = logo_rows()
    output = pathlib.Path(args.output)
    files = {f"velox-{size}.png": png(size, rows) for size in SIZES}
    files["velox.svg"] = svg(rows)
    files["velox.ico"] = ico([(size, files[f"velox-{size}.png"]) for size in (16, 32, 48, 256)])
    for name, data in files.items():
        path = output / name
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                sys.exit(f"make_icon: {path} is out of date; run tools/make_icon.py")
        else:
            path.write_bytes(data)


if __name__ == "__main__":
    main()
