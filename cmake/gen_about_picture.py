#!/usr/bin/env python3
"""Draws the about box picture "img": a 590 x 309 PNG with an alpha channel.

A rounded card on a transparent ground: a dark band with a woven pattern on
top, a light body below, and a ring of nodes like a small family tree on the
right. The card leaves a transparent margin on every side."""
import math
import struct
import sys
import zlib

W, H = 590, 309
LEFT, TOP, RIGHT, BOTTOM, RADIUS = 44, 20, 546, 289, 18


def inside_card(x, y):
    cx = min(max(x, LEFT + RADIUS), RIGHT - RADIUS)
    cy = min(max(y, TOP + RADIUS), BOTTOM - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def blend(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


NODES = [(440, 130, 16), (400, 190, 12), (480, 190, 12), (375, 245, 9), (425, 245, 9), (455, 245, 9), (505, 245, 9)]
EDGES = [(0, 1), (0, 2), (1, 3), (1, 4), (2, 5), (2, 6)]


def near_segment(x, y, a, b, width):
    (x1, y1, _), (x2, y2, _) = a, b
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / float(dx * dx + dy * dy)))
    px, py = x1 + t * dx, y1 + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= width * width


def pixel(x, y):
    if not inside_card(x, y):
        return (0, 0, 0, 0)
    if y < TOP + 56:
        base = (38, 84, 96)
        # Warp and weft: a faint woven pattern across the band.
        if (x // 6 + y // 6) % 2 == 0 and (x % 6 == 0 or y % 6 == 0):
            base = (58, 112, 124)
        return base + (255,)
    t = (y - TOP - 56) / float(BOTTOM - TOP - 56)
    colour = blend((252, 250, 244), (230, 222, 204), t)
    for a, b in EDGES:
        if near_segment(x, y, NODES[a], NODES[b], 1.6):
            colour = (120, 96, 64)
    for nx, ny, r in NODES:
        d = math.hypot(x - nx, y - ny)
        if d <= r:
            colour = (196, 120, 52) if d > r - 3 else (244, 214, 160)
    return colour + (255,)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in rows)
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: gen_about_picture.py OUTPUT.png')
    rows = [[pixel(x, y) for x in range(W)] for y in range(H)]
    with open(sys.argv[1], 'wb') as f:
        f.write(png(W, H, rows))


if __name__ == '__main__':
    main()
