#!/usr/bin/env python3
"""Draws the program's icon: a report page whose rows are partly done (green) and partly open
(grey). Writes ped03400.svg and ped03400-SIZE.png for the hicolor sizes, from the same shapes, so
the committed files can be made again: python3 make-icons.py (in this folder)."""
import struct
import zlib

# Shapes on a 64 x 64 grid, painted in order: (x0, y0, x1, y1, corner radius, colour).
BORDER = (0x4A, 0x5A, 0x6A)
SHAPES = [
    (10, 3, 54, 61, 5, BORDER),
    (12, 5, 52, 59, 3.5, (0xFF, 0xFF, 0xFF)),
    (12, 5, 52, 15, 3.5, (0x2F, 0x6D, 0xB5)),
    (12, 11, 52, 15, 0, (0x2F, 0x6D, 0xB5)),
]
ROW_TOP, ROW_STEP, ROW_HEIGHT, ROW_LEFT, ROW_RIGHT = 21, 9, 5, 17, 47
DONE = [26, 14, 22, 8]  # how much of each row is fulfilled
for i, done in enumerate(DONE):
    y = ROW_TOP + i * ROW_STEP
    SHAPES.append((ROW_LEFT, y, ROW_RIGHT, y + ROW_HEIGHT, 1.5, (0xC8, 0xCE, 0xD4)))
    SHAPES.append((ROW_LEFT, y, ROW_LEFT + done, y + ROW_HEIGHT, 1.5, (0x2E, 0x9E, 0x4F)))

SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def inside(shape, x, y):
    x0, y0, x1, y1, r, _ = shape
    if not (x0 <= x < x1 and y0 <= y < y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def render(size, samples=4):
    rows = []
    scale = 64.0 / size
    for py in range(size):
        row = bytearray([0])  # no filter
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied colour and coverage
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    colour = None
                    for shape in SHAPES:
                        if inside(shape, x, y):
                            colour = shape[5]
                    if colour:
                        for c in range(3):
                            acc[c] += colour[c]
                        acc[3] += 1
            n = samples * samples
            alpha = acc[3] / n
            if alpha == 0:
                row += bytes(4)
            else:
                row += bytes([round(acc[c] / acc[3]) for c in range(3)] + [round(alpha * 255)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(size), 9)) + chunk(b"IEND", b"")


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">']
    for x0, y0, x1, y1, r, colour in SHAPES:
        parts.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="#%02x%02x%02x"/>'
                     % (x0, y0, x1 - x0, y1 - y0, r, *colour))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


if __name__ == "__main__":
    with open("ped03400.svg", "w") as f:
        f.write(svg())
    for size in SIZES:
        with open("ped03400-%d.png" % size, "wb") as f:
            f.write(png(size))
