#!/usr/bin/env python3
"""Writes content/StreamingAssets/print/marker.svg, the picture of the printable marker page,
from the marker engine's dataset content/StreamingAssets/Vuforia/PuzzleMarker.dat.

Run it again whenever the marker dataset changes; tests/game/shell/print_page_test.cpp fails
while the two disagree. Usage: tools/sprites/marker_svg.py [SOURCE_ROOT]
"""
import pathlib
import struct
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
data = (root / "content/StreamingAssets/Vuforia/PuzzleMarker.dat").read_bytes()
if data[:4] != b"RHMD":
    sys.exit("marker_svg: PuzzleMarker.dat is not a marker dataset")
name_length = data[7]
at = 8 + name_length
width, height = struct.unpack_from("<HH", data, at)
pixels = data[at + 4:at + 4 + width * height * 4]
# The dataset keeps its rows bottom first; SVG draws top first.
rows = [pixels[y * width * 4:(y + 1) * width * 4] for y in range(height)][::-1]

lines = [
    f'<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="200mm" viewBox="0 0 {width} {height}" shape-rendering="crispEdges">',
    "<!-- The printed marker of the game: the picture of the PuzzleMarker target in",
    "     Vuforia/PuzzleMarker.dat, one rectangle per run of equal pixels, top row first. -->",
]
for y, row in enumerate(rows):
    x = 0
    while x < width:
        color = row[x * 4:x * 4 + 3]
        run = 1
        while x + run < width and row[(x + run) * 4:(x + run) * 4 + 3] == color:
            run += 1
        lines.append(f'<rect x="{x}" y="{y}" width="{run}" height="1" fill="#{color.hex()}"/>')
        x += run
lines.append("</svg>")
(root / "content/StreamingAssets/print/marker.svg").write_text("\n".join(lines) + "\n")
