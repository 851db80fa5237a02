#!/usr/bin/env python3
"""Checks res/toolbar.bmp and res/quillet.ico: that they are well-formed,
match what the program expects, and are what draw_pictures.py makes from
its grids today. Exits non-zero and lists every fault found.

Run from anywhere: python3 res/tools/check_pictures.py
"""

import pathlib
import struct
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
RES = HERE.parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # leave no cache in the source tree
import draw_pictures  # noqa: E402

# Written out again here rather than taken from the generator, so a slip
# in its table shows up.
CLASSIC = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
FACE, SHADOW = 7, 8
DRAWN, SPARE = range(7), range(7, 10)

faults = []


def fault(message):
    faults.append(message)


def read_bmp(data):
    """Returns rows of palette indices, top row first."""
    magic, size, _, _, offset = struct.unpack_from('<2sIHHI', data, 0)
    (hsize, width, height, planes, bits, compression, image_size,
     _, _, used, _) = struct.unpack_from('<IiiHHIIiiII', data, 14)
    if magic != b'BM':
        fault('toolbar.bmp: not a BMP file')
    if size != len(data):
        fault(f'toolbar.bmp: header says {size} bytes, file has {len(data)}')
    if hsize != 40:
        fault(f'toolbar.bmp: info header is {hsize} bytes, wants 40')
    if (width, height) != (320, 32):
        fault(f'toolbar.bmp: {width}x{height}, wants 320x32 (bottom-up)')
    if planes != 1 or bits != 4 or compression != 0:
        fault(f'toolbar.bmp: planes {planes}, {bits} bits, compression {compression};'
              ' wants 1, 4, none')
    if used not in (0, 16):
        fault(f'toolbar.bmp: {used} colours used, wants 16')
    palette = [struct.unpack_from('<BBBB', data, 54 + 4 * i) for i in range(16)]
    if [(r, g, b) for b, g, r, _ in palette] != CLASSIC:
        fault('toolbar.bmp: palette is not the classic 16 colours in order')
    if offset != 54 + 64:
        fault(f'toolbar.bmp: pixels at {offset}, wants {54 + 64}')
    stride = (abs(width) * 4 + 31) // 32 * 4
    if image_size not in (0, stride * abs(height)) or offset + stride * abs(height) > len(data):
        fault('toolbar.bmp: pixel data size is wrong')
        return None
    rows = []
    for y in range(abs(height)):
        line = data[offset + y * stride: offset + (y + 1) * stride]
        rows.append([line[x // 2] >> 4 if x % 2 == 0 else line[x // 2] & 15
                     for x in range(abs(width))])
    return rows[::-1] if height > 0 else rows


def check_toolbar(rows):
    grids = [draw_pictures.parse(c, 32, draw_pictures.LEGEND) for c in draw_pictures.CELLS]
    if len(grids) != len(DRAWN):
        fault(f'draw_pictures.py has {len(grids)} drawn cells, wants {len(DRAWN)}')
    for n in range(10):
        cell = [row[n * 32:(n + 1) * 32] for row in rows]
        ink = [(x, y) for y in range(32) for x in range(32) if cell[y][x] != FACE]
        if n in SPARE:
            if ink:
                fault(f'cell {n} should be empty but has {len(ink)} drawn pixels')
            continue
        if n < len(grids):
            want = [[draw_pictures.LEGEND[ch] for ch in row] for row in grids[n]]
            if cell != want:
                fault(f'cell {n} in toolbar.bmp differs from its grid')
        if not ink:
            fault(f'cell {n} is blank')
            continue
        xs = [x for x, _ in ink]
        ys = [y for _, y in ink]
        w, h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        if not 20 <= max(w, h) <= 26:
            fault(f'cell {n}: picture is {w}x{h}, wants about 22-26 across')
        cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
        if abs(cx - 15.5) > 1 or abs(cy - 15.5) > 1:
            fault(f'cell {n}: picture centred at {cx},{cy}, not in the middle')
        if min(xs) < 2 or min(ys) < 2 or max(xs) > 29 or max(ys) > 29:
            fault(f'cell {n}: picture runs into the button edge')
        # Every patch of shadow must lie against the thing casting it; a
        # patch touching nothing but background is a misplaced shadow.
        shadow = {(x, y) for x, y in ink if cell[y][x] == SHADOW}
        while shadow:
            patch, todo = set(), [shadow.pop()]
            while todo:
                x, y = todo.pop()
                patch.add((x, y))
                for q in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if q in shadow:
                        shadow.discard(q)
                        todo.append(q)
            if not any(0 <= x + dx < 32 and 0 <= y + dy < 32
                       and cell[y + dy][x + dx] not in (FACE, SHADOW)
                       for x, y in patch for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                x, y = min(patch)
                fault(f'cell {n}: shadow at {x},{y} touches nothing it could belong to')


def check_icon(data):
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    if reserved != 0 or kind != 1:
        fault('quillet.ico: not an icon file')
        return
    entries = [struct.unpack_from('<BBBBHHII', data, 6 + 16 * i) for i in range(count)]
    sizes = sorted((w or 256) for w, *_ in entries)
    if sizes != [16, 32, 48]:
        fault(f'quillet.ico: sizes {sizes}, wants 16, 32 and 48')
    spans = []
    for w, h, colours, _, planes, bits, length, offset in entries:
        n = w or 256
        if (w, h) != (n % 256, n % 256) or bits != 32 or planes != 1 or colours != 0:
            fault(f'quillet.ico: {n}px entry is not square 32-bit')
        if offset + length > len(data):
            fault(f'quillet.ico: {n}px image runs past the end of the file')
            continue
        spans.append((offset, offset + length))
        hsize, dw, dh, dplanes, dbits, compression = struct.unpack_from('<IiiHHI', data, offset)
        if (hsize, dw, dh, dplanes, dbits, compression) != (40, n, 2 * n, 1, 32, 0):
            fault(f'quillet.ico: {n}px image header is wrong')
            continue
        mask_stride = (n + 31) // 32 * 4
        if length != 40 + n * n * 4 + mask_stride * n:
            fault(f'quillet.ico: {n}px image is {length} bytes, wants'
                  f' {40 + n * n * 4 + mask_stride * n}')
            continue
        pixels = data[offset + 40: offset + 40 + n * n * 4]
        mask = data[offset + 40 + n * n * 4: offset + length]
        rows = []
        for y in reversed(range(n)):
            row = []
            for x in range(n):
                b, g, r, a = pixels[(y * n + x) * 4:(y * n + x) * 4 + 4]
                masked = mask[y * mask_stride + x // 8] >> (7 - x % 8) & 1
                if masked != (a == 0):
                    fault(f'quillet.ico: {n}px AND mask disagrees with alpha at {x},{n - 1 - y}')
                row.append((r, g, b, a))
            rows.append(row)
        grid = draw_pictures.ICONS.get(n)
        if grid is not None:
            want = [[draw_pictures.ICON_LEGEND[ch] for ch in row]
                    for row in draw_pictures.parse(grid, n, draw_pictures.ICON_LEGEND)]
            if rows != want:
                fault(f'quillet.ico: {n}px image differs from its grid')
        opaque = sum(1 for row in rows for p in row if p[3] == 255)
        if opaque < n * n // 3:
            fault(f'quillet.ico: {n}px image is mostly empty')
        if any(p[3] == 0 for p in rows[0] + rows[-1]) is False:
            fault(f'quillet.ico: {n}px image fills its whole square; no transparency')
    spans.sort()
    if any(a[1] > b[0] for a, b in zip(spans, spans[1:])):
        fault('quillet.ico: images overlap')


def check_fresh():
    # The files in res/ must be exactly what the grids make now.
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, str(HERE / 'draw_pictures.py'), tmp], check=True)
        for name in ('toolbar.bmp', 'quillet.ico'):
            if (pathlib.Path(tmp) / name).read_bytes() != (RES / name).read_bytes():
                fault(f'{name} is stale: run draw_pictures.py')


def main():
    rows = read_bmp((RES / 'toolbar.bmp').read_bytes())
    if rows is not None:
        check_toolbar(rows)
    check_icon((RES / 'quillet.ico').read_bytes())
    check_fresh()
    for message in faults:
        print(message)
    print('pictures: ' + ('ok' if not faults else f'{len(faults)} fault(s)'))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
