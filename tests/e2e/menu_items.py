#!/usr/bin/env python3
"""Reads the items of an open pop-up menu from a picture of its window.

Usage: menu_items.py POPUP.png
Prints one line per item, top to bottom: the item's middle row and 1 when a
tick stands left of its text, else 0. Separators are left out. The picture is
read through ImageMagick as plain grey levels, so no imaging module is needed.
"""
import subprocess
import sys


def grey_rows(path):
    pgm = subprocess.run(["convert", path, "-colorspace", "gray", "-depth", "8", "-compress", "none", "pgm:-"],
                         check=True, capture_output=True, text=True).stdout.split()
    assert pgm[0] == "P2", "not a plain grey map"
    width, height = int(pgm[1]), int(pgm[2])
    values = list(map(int, pgm[4:]))
    return [values[y * width:(y + 1) * width] for y in range(height)]


def inked(row, x0, x1):
    """Whether part of a row differs clearly from the row's own background."""
    part = row[x0:x1]
    background = max(set(part), key=part.count)
    return any(abs(v - background) > 80 for v in part)


def main():
    rows = grey_rows(sys.argv[1])
    width = len(rows[0])
    # Ticks stand in the left margin, text from about 20 pixels on.
    text = [inked(r, 22, width - 4) for r in rows]
    bands, start = [], None
    for y, ink in enumerate(text + [False]):
        if ink and start is None:
            start = y
        elif not ink and start is not None:
            if y - start >= 5:  # a separator is a line or two
                bands.append((start, y))
            start = None
    for top, bottom in bands:
        tick = any(inked(rows[y], 3, 18) for y in range(top, bottom))
        print((top + bottom) // 2, 1 if tick else 0)


if __name__ == "__main__":
    main()
