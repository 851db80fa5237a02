#!/usr/bin/env python3
"""Checks res/toolbar.bmp, res/quillet.ico and the desktop's icons in
res/desktop/icons/: that they are well-formed, match what the program and
the icon theme expect, and are what draw_pictures.py makes from its grids
today. Exits non-zero and lists every fault found.

Run from anywhere: python3 res/tools/check_pictures.py
"""

import pathlib
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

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


THEME_SIZES = [16, 24, 32, 48, 64, 128, 256]


def grid_pixels(n):
    return [[draw_pictures.ICON_LEGEND[ch] for ch in row]
            for row in draw_pictures.parse(draw_pictures.ICONS[n], n, draw_pictures.ICON_LEGEND)]


def read_png(name, data):
    """Rows of (r, g, b, a), or None after a fault."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        fault(f'{name}: not a PNG file')
        return None
    at, header, idat = 8, None, b''
    while at < len(data):
        length, kind = struct.unpack_from('>I4s', data, at)
        body = data[at + 8: at + 8 + length]
        crc, = struct.unpack_from('>I', data, at + 8 + length)
        if zlib.crc32(kind + body) != crc:
            fault(f'{name}: {kind.decode()} chunk fails its check sum')
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    if not header or header[2:] != (8, 6, 0, 0, 0):
        fault(f'{name}: wants 8-bit RGBA, not interlaced')
        return None
    w, h = header[:2]
    raw = zlib.decompress(idat)
    stride = 1 + 4 * w
    if len(raw) != stride * h or any(raw[y * stride] != 0 for y in range(h)):
        fault(f'{name}: pixel rows are not plain rows of {w}')
        return None
    return [[tuple(raw[y * stride + 1 + 4 * x: y * stride + 5 + 4 * x]) for x in range(w)] for y in range(h)]


def check_desktop_icons():
    # Each size is its own grid, or a grid that divides it with every pixel
    # a square block: no blurred edges at any size.
    folder = RES / 'desktop' / 'icons'
    for size in THEME_SIZES:
        path = folder / f'{size}.png'
        if not path.exists():
            fault(f'{path.name}: missing')
            continue
        rows = read_png(path.name, path.read_bytes())
        if rows is None:
            continue
        if (len(rows[0]), len(rows)) != (size, size):
            fault(f'{path.name}: {len(rows[0])}x{len(rows)}, wants {size}x{size}')
            continue
        grids = [n for n in sorted(draw_pictures.ICONS, reverse=True) if size % n == 0]
        if not grids:
            fault(f'{path.name}: no grid divides {size}')
            continue
        n = grids[0]
        want = [[p for p in row for _ in range(size // n)] for row in grid_pixels(n) for _ in range(size // n)]
        if rows != want:
            fault(f'{path.name}: differs from the {n}-pixel grid scaled {size // n} times')
    # The SVG: its squares, painted in order, are the 48 grid.
    path = folder / 'scalable.svg'
    try:
        root = ElementTree.fromstring(path.read_bytes())
    except (OSError, ElementTree.ParseError) as e:
        fault(f'scalable.svg: {e}')
        return
    n = draw_pictures.SVG_GRID
    if root.get('viewBox') != f'0 0 {n} {n}':
        fault(f'scalable.svg: viewBox {root.get("viewBox")}, wants 0 0 {n} {n}')
    painted = [[(0, 0, 0, 0)] * n for _ in range(n)]
    for rect in root.iter('{http://www.w3.org/2000/svg}rect'):
        x, y, w, h = (int(rect.get(k)) for k in ('x', 'y', 'width', 'height'))
        colour = rect.get('fill')
        r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
        a = round(float(rect.get('fill-opacity', '1')) * 255)
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                painted[yy][xx] = (r, g, b, a)
    if painted != grid_pixels(n):
        fault(f'scalable.svg: differs from the {n}-pixel grid')


def check_fresh():
    # The files in res/ must be exactly what the grids make now.
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, str(HERE / 'draw_pictures.py'), tmp], check=True)
        made = sorted(p.relative_to(tmp) for p in pathlib.Path(tmp).rglob('*') if p.is_file())
        for name in made:
            mine = RES / name
            if not mine.exists() or (pathlib.Path(tmp) / name).read_bytes() != mine.read_bytes():
                fault(f'{name} is stale: run draw_pictures.py')


def main():
    rows = read_bmp((RES / 'toolbar.bmp').read_bytes())
    if rows is not None:
        check_toolbar(rows)
    check_icon((RES / 'quillet.ico').read_bytes())
    check_desktop_icons()
    check_fresh()
    for message in faults:
        print(message)
    print('pictures: ' + ('ok' if not faults else f'{len(faults)} fault(s)'))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
