#!/usr/bin/env python3
"""Writes a .ico file for the branding tests: make_ico.py OUT IMAGE...

Each IMAGE is SIZE:FORMAT:BITS, e.g. 16:bmp:32, 48:bmp:8, 256:png:32.
bmp images are DIBs as .ico files hold them (BITMAPINFOHEADER with the
doubled height, the pixels bottom up, then the 1-bit AND mask); bmp:8 has a
palette of 256 colours. png images are RGBA PNGs made with zlib. The picture
is a blue disc with an orange band on a transparent ground, drawn anew for
each size, so every image of a file differs from the others.
"""
import struct
import sys
import zlib


def pixel(x, y, size):
    """RGBA of one pixel; y counts from the top."""
    c = (size - 1) / 2
    inside = (x - c) ** 2 + (y - c) ** 2 <= (size / 2 - 0.5) ** 2
    if not inside:
        return (0, 0, 0, 0)
    if abs(x - y) <= max(1, size // 10):
        return (255, 140, 0, 255)
    return (30, 90 + (x * 120) // size, 200, 255)


def palette_index(rgba):
    r, g, b, a = rgba
    if a == 0:
        return 0
    return 1 + (r * 6 // 256) * 42 + (g * 6 // 256) * 7 + b * 7 // 256  # a 6 x 6 x 7 cube behind index 0


def bmp_image(size, bits):
    rows = []
    mask_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):  # bottom up
        row = bytearray()
        mask = bytearray(mask_stride)
        for x in range(size):
            rgba = pixel(x, y, size)
            if bits == 32:
                row += bytes((rgba[2], rgba[1], rgba[0], rgba[3]))
            else:
                row.append(palette_index(rgba))
            if rgba[3] == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        while len(row) % 4:
            row.append(0)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    colours = 256 if bits == 8 else 0
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, bits, 0,
                         sum(map(len, rows)) + sum(map(len, mask_rows)), 0, 0, colours, 0)
    palette = b''
    if bits == 8:
        entries = [(0, 0, 0)] * 256
        for r in range(6):
            for g in range(6):
                for b in range(7):
                    entries[1 + r * 42 + g * 7 + b] = (r * 51, g * 51, b * 42)
        palette = b''.join(bytes((b, g, r, 0)) for r, g, b in entries)
    return header + palette + b''.join(rows) + b''.join(mask_rows)


def png_image(size):
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # no filter
        for x in range(size):
            raw += bytes(pixel(x, y, size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def main(out, wanted):
    images = []
    for item in wanted:
        size, kind, bits = item.split(":")
        size, bits = int(size), int(bits)
        data = png_image(size) if kind == 'png' else bmp_image(size, bits)
        # PNG entries leave planes and bits per pixel zero, as many tools write them.
        planes, entry_bits = (0, 0) if kind == 'png' else (1, bits)
        images.append((size, bits, planes, entry_bits, data))
    offset = 6 + 16 * len(images)
    directory = struct.pack('<HHH', 0, 1, len(images))
    body = b''
    for size, bits, planes, entry_bits, data in images:
        side = 0 if size == 256 else size
        directory += struct.pack('<BBBBHHII', side, side, 0, 0, planes, entry_bits, len(data), offset + len(body))
        body += data
    with open(out, 'wb') as f:
        f.write(directory + body)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
