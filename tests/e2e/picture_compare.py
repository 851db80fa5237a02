#!/usr/bin/env python3
"""Compares what two pictures of the same window show, not their every pixel:
the client area's size, the share of dark pixels, how they fall in rows (the
lines of text, the edges of controls) and in columns, and a coarse grid of
mean luminance. Fonts and window decorations may
differ between desktops; a window that is not drawn, or drawn in part, does
not pass.

Usage: picture_compare.py REFERENCE.png OTHER.png
Prints the figures of both; exit status 0 when they agree.
"""
import subprocess
import sys

# Tolerances, calibrated on X11 against Wayland pictures of the same build:
# identical drawing differs by the caret's blink and by nothing else.
MIN_INK = 0.002  # a window that shows anything has more dark pixels than this
INK_SHARE = 0.15  # relative difference of the dark pixels' share
PROFILE_SHIFT = 1  # pixels a row's or column's ink may move
PROFILE_DIFF = 0.15  # ink a profile may lack or add, as a share of the reference's
GRID = (16, 8)  # cells across and down
CELL_DIFF = 0.12  # largest difference of a cell's mean luminance (0..1)


def grey(path):
    data = subprocess.run(["convert", path, "-colorspace", "gray", "-depth", "8", "pgm:-"],
                          check=True, capture_output=True).stdout
    # Binary PGM: magic, width, height, maximum, then one byte a pixel.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P5", "not a binary grey map"
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height]
    return width, height, pixels


def figures(picture, width, height):
    """The dark pixels' share, their count in each row and in each column,
    and the mean luminance of each cell of the grid."""
    w, _, pixels = picture
    rows = [0] * height
    columns = [0] * width
    for y in range(height):
        row = pixels[y * w:y * w + width]
        for x, v in enumerate(row):
            if v < 128:
                rows[y] += 1
                columns[x] += 1
    gx, gy = GRID
    cells = []
    for j in range(gy):
        for i in range(gx):
            x0, x1 = i * width // gx, (i + 1) * width // gx
            y0, y1 = j * height // gy, (j + 1) * height // gy
            total = sum(sum(pixels[y * w + x0:y * w + x1]) for y in range(y0, y1))
            cells.append(total / (255 * max(1, (x1 - x0) * (y1 - y0))))
    return sum(rows) / (width * height), rows, columns, cells


def profile_difference(a, b):
    """How much of profile a's ink b lacks or adds, as a share of a's, each
    entry matched against b's within PROFILE_SHIFT places."""
    n = len(a)
    diff = 0
    for k in range(n):
        near = [b[j] for j in range(max(0, k - PROFILE_SHIFT), min(n, k + PROFILE_SHIFT + 1))]
        diff += min(abs(a[k] - v) for v in near)
    return diff / max(1, sum(a))


def main():
    ref, other = grey(sys.argv[1]), grey(sys.argv[2])
    problems = []
    if ref[0] != other[0] or ref[1] != other[1]:
        problems.append("client areas %dx%d and %dx%d" % (ref[0], ref[1], other[0], other[1]))
    width, height = min(ref[0], other[0]), min(ref[1], other[1])
    ink_a, rows_a, columns_a, cells_a = figures(ref, width, height)
    ink_b, rows_b, columns_b, cells_b = figures(other, width, height)
    row_diff = profile_difference(rows_a, rows_b)
    column_diff = profile_difference(columns_a, columns_b)
    worst = max(range(len(cells_a)), key=lambda k: abs(cells_a[k] - cells_b[k]))
    cell_diff = abs(cells_a[worst] - cells_b[worst])
    print("%dx%d: dark %.2f%% / %.2f%%, rows differ %.3f, columns %.3f, largest cell difference %.3f" %
          (width, height, 100 * ink_a, 100 * ink_b, row_diff, column_diff, cell_diff))
    if ink_a < MIN_INK:
        problems.append("the reference shows almost nothing (%.2f%% dark)" % (100 * ink_a))
    if abs(ink_a - ink_b) > INK_SHARE * max(ink_a, ink_b):
        problems.append("dark pixels %.2f%% against %.2f%%" % (100 * ink_b, 100 * ink_a))
    if row_diff > PROFILE_DIFF:
        problems.append("the rows' ink differs by %.0f%%" % (100 * row_diff))
    if column_diff > PROFILE_DIFF:
        problems.append("the columns' ink differs by %.0f%%" % (100 * column_diff))
    if cell_diff > CELL_DIFF:
        problems.append("cell %d,%d is %.2f against %.2f" % (worst % GRID[0], worst // GRID[0],
                                                             cells_b[worst], cells_a[worst]))
    for p in problems:
        print("picture_compare.py: differs: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
