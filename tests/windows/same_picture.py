#!/usr/bin/env python3
"""Whether two pictures are the same: the same size, the same colour at every pixel,
however the files are compressed or filtered. GOLDEN is a palette PNG; GOT is one too, or
with --scaled a screenshot (binary PPM) of a window that shows GOLDEN at the largest
whole-number scale that fits, centred on black.
Usage: same_picture.py [--scaled] GOT GOLDEN; status 0 when they are the same, 1 with the
first difference on standard error."""
import re
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, palette = 8, b"", b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            raise ValueError(f"{path}: bad CRC in {kind!r}")
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if colour != 3 or interlace != 0 or depth not in (1, 2, 4, 8):
                raise ValueError(f"{path}: not a plain palette PNG")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - 1] if i >= 1 else 0
            b, c = previous[i], previous[i - 1] if i >= 1 else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        per_byte = 8 // depth
        indices = [row[x // per_byte] >> (8 - depth * (x % per_byte + 1)) & ((1 << depth) - 1) for x in range(width)]
        rows.append([palette[3 * i:3 * i + 3] for i in indices])
        previous = row
    return width, height, rows


def ppm(path):
    data = open(path, "rb").read()
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not fields:
        raise ValueError(f"{path}: not a binary PPM of 8-bit samples")
    width, height = int(fields[1]), int(fields[2])
    body = data[fields.end():]
    return width, height, [body[3 * width * y:3 * width * (y + 1)] for y in range(height)]


scaled = sys.argv[1] == "--scaled"
got_path, golden_path = sys.argv[-2], sys.argv[-1]
golden = pixels(golden_path)
if not scaled:
    got = pixels(got_path)
    if got[:2] != golden[:2]:
        sys.exit(f"{got_path}: {got[0]} x {got[1]}, not {golden[0]} x {golden[1]}")
    for y, (a, b) in enumerate(zip(got[2], golden[2])):
        if a != b:
            x = next(i for i in range(len(a)) if a[i] != b[i])
            sys.exit(f"{got_path}: pixel ({x}, {y}) is #{a[x].hex()}, not #{b[x].hex()}")
    sys.exit(0)

width, height, rows = ppm(got_path)
scale = min(width // golden[0], height // golden[1])
if scale < 1:
    sys.exit(f"{got_path}: {width} x {height} is smaller than the picture")
left, top = (width - golden[0] * scale) // 2, (height - golden[1] * scale) // 2
black = bytes(3)
for y in range(height):
    inside = top <= y < top + golden[1] * scale
    expected = black * left + b"".join(c * scale for c in golden[2][(y - top) // scale]) + black * (
        width - left - golden[0] * scale) if inside else black * width
    if rows[y] != expected:
        x = next(i for i in range(0, 3 * width, 3) if rows[y][i:i + 3] != expected[i:i + 3]) // 3
        sys.exit(f"{got_path}: at scale {scale}, pixel ({x}, {y}) is #{rows[y][3 * x:3 * x + 3].hex()},"
                 f" not #{expected[3 * x:3 * x + 3].hex()}")
