#!/usr/bin/env python3
"""Writes the small BMP, GIF, Targa, PNG and Photoshop fixtures of the image file tests.

Run from this folder: python3 make_fixtures.py. The pictures are tiny and their pixels are
chosen so a test can state them by hand; the JPEG fixtures come from the JPEG library (see
README.md).
"""
import struct
import zlib

# A 4 x 3 picture used by several formats: (r, g, b) per pixel, top row first.
PICTURE = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)],
    [(0, 0, 0), (10, 20, 30), (200, 100, 50), (255, 255, 0)],
    [(0, 0, 1), (128, 128, 128), (1, 2, 3), (0, 255, 255)],
]
PALETTE = sorted({p for row in PICTURE for p in row})


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# --- BMP -------------------------------------------------------------------------------------

def bmp_rows(rows, bytes_of_row):
    out = b""
    for row in reversed(rows):
        data = bytes_of_row(row)
        out += data + b"\0" * ((4 - len(data) % 4) % 4)
    return out


def bmp24(rows):
    pixels = bmp_rows(rows, lambda row: b"".join(bytes((b, g, r)) for r, g, b in row))
    info = struct.pack("<IiiHHIIiiII", 40, len(rows[0]), len(rows), 1, 24, 0, 0, 2835, 2835, 0, 0)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    return header + info + pixels


def bmp8(rows, colors_used, os2=False):
    palette = PALETTE
    pixels = bmp_rows(rows, lambda row: bytes(palette.index(p) for p in row))
    if os2:
        info = struct.pack("<IHHHH", 12, len(rows[0]), len(rows), 1, 8)
        entries = 256
        table = b"".join(bytes((b, g, r)) for r, g, b in palette) + b"\0\0\0" * (256 - len(palette))
    else:
        info = struct.pack("<IiiHHIIiiII", 40, len(rows[0]), len(rows), 1, 8, 0, 0, 0, 0, colors_used, 0)
        entries = colors_used or 256
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        table += b"\0\0\0\0" * (entries - len(palette))
    offset = 14 + len(info) + len(table)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + table + pixels


# --- GIF -------------------------------------------------------------------------------------

def lzw_encode(indices, min_size):
    """A plain LZW encoder with growing codes and a clear code when the table fills."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    codes = []
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_size + 1
    codes.append((clear, size))
    current = b""
    for index in indices:
        candidate = current + bytes([index])
        if candidate in table:
            current = candidate
            continue
        codes.append((table[current], size))
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            codes.append((clear, size))
            table = {bytes([i]): i for i in range(clear)}
            next_code, size = end + 1, min_size + 1
        current = bytes([index])
    if current:
        codes.append((table[current], size))
    codes.append((end, size))
    bits, count, out = 0, 0, bytearray()
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = b""
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes([min_size]) + blocks + b"\0"


def gif(width, height, index_rows, palette, interlaced=False, transparent=None, local=None):
    table_bits = 0
    while (2 << table_bits) < len(palette):
        table_bits += 1
    table = b"".join(bytes(c) for c in palette) + b"\0\0\0" * ((2 << table_bits) - len(palette))
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | table_bits, 0, 0) + table
    if transparent is not None:
        out += b"\x21\xF9\x04\x01\x00\x00" + bytes([transparent]) + b"\x00"
    order = list(range(height))
    if interlaced:
        order = list(range(0, height, 8)) + list(range(4, height, 8)) + list(range(2, height, 4)) + \
            list(range(1, height, 2))
    flags = 0x40 if interlaced else 0
    local_table = b""
    if local is not None:
        local_bits = 0
        while (2 << local_bits) < len(local):
            local_bits += 1
        flags |= 0x80 | local_bits
        local_table = b"".join(bytes(c) for c in local) + b"\0\0\0" * ((2 << local_bits) - len(local))
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, flags) + local_table
    indices = [i for r in order for i in index_rows[r]]
    out += lzw_encode(indices, max(2, table_bits + 1)) + b"\x3B"
    return out


# --- Targa -----------------------------------------------------------------------------------

def tga_header(image_type, width, height, bits, descriptor, map_length=0, map_type=0):
    return struct.pack("<BBBHHBHHHHBB", 0, map_type, image_type, 0, map_length, 24 if map_length else 0,
                       0, 0, width, height, bits, descriptor)


def tga_rle(pixels, pixel_bytes):
    """Run-length packets over the whole pixel stream, so runs cross row ends."""
    out, i = b"", 0
    while i < len(pixels):
        run = 1
        while i + run < len(pixels) and run < 128 and pixels[i + run] == pixels[i]:
            run += 1
        if run > 1:
            out += bytes([0x80 | (run - 1)]) + pixels[i]
            i += run
            continue
        start = i
        while i < len(pixels) and i - start < 128 and (i + 1 >= len(pixels) or pixels[i + 1] != pixels[i]):
            i += 1
        if i == start:
            i += 1
        out += bytes([i - start - 1]) + b"".join(pixels[start:i])
    return out


# --- PNG -------------------------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, bit_depth, color_type, rows, plte=None, trns=None, interlaced=False):
    """rows: lists of samples per pixel (a tuple each); packs sub-byte depths."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]

    def pack(row_pixels):
        samples = [s for p in row_pixels for s in p]
        if bit_depth == 16:
            return b"".join(struct.pack(">H", s) for s in samples)
        if bit_depth == 8:
            return bytes(samples)
        out, acc, used = bytearray(), 0, 0
        for s in samples:
            acc = (acc << bit_depth) | s
            used += bit_depth
            if used == 8:
                out.append(acc)
                acc, used = 0, 0
        if used:
            out.append(acc << (8 - used))
        return bytes(out)

    raw = b""
    if interlaced:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        for x0, y0, dx, dy in passes:
            for y in range(y0, height, dy):
                row = [rows[y][x] for x in range(x0, width, dx)]
                if row:
                    raw += b"\0" + pack(row)
    else:
        for y in range(height):
            raw += b"\0" + pack(rows[y])
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0,
                                          1 if interlaced else 0))
    if plte:
        out += png_chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns is not None:
        out += png_chunk(b"tRNS", trns)
    out += png_chunk(b"IDAT", zlib.compress(raw, 9))
    out += png_chunk(b"IEND", b"")
    assert channels
    return out


# --- Photoshop -------------------------------------------------------------------------------

def packbits(row):
    out, i = b"", 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += struct.pack("b", 1 - run) + bytes([row[i]])
            i += run
        else:
            start = i
            while i < len(row) and i - start < 128 and not (i + 1 < len(row) and row[i + 1] == row[i]):
                i += 1
            if i == start:
                i += 1
            out += bytes([i - start - 1]) + bytes(row[start:i])
    return out


def pascal(name, multiple):
    data = bytes([len(name)]) + name
    return data + b"\0" * ((multiple - len(data) % multiple) % multiple)


def psd_channel(rows, compression):
    if compression == 0:
        return struct.pack(">H", 0) + b"".join(bytes(r) for r in rows)
    packed = [packbits(r) for r in rows]
    return struct.pack(">H", 1) + b"".join(struct.pack(">H", len(p)) for p in packed) + b"".join(packed)


def psd(width, height, layers, color_mode=3, palette=None):
    """layers: dicts with rect (top, left, bottom, right), channels [(id, rows, compression)],
    opacity, name, extra blocks (bytes) and optional mask rect."""
    records, data = b"", b""
    for layer in layers:
        top, left, bottom, right = layer["rect"]
        channel_data = [psd_channel(rows, comp) if rows is not None else raw for cid, rows, comp, raw in
                        [(c[0], c[1], c[2], c[3] if len(c) > 3 else None) for c in layer["channels"]]]
        record = struct.pack(">iiiiH", top, left, bottom, right, len(layer["channels"]))
        for (cid, *_), chunk in zip(layer["channels"], channel_data):
            record += struct.pack(">hI", cid, len(chunk))
        record += b"8BIM" + layer.get("blend", b"norm") + struct.pack(">BBBB", layer.get("opacity", 255), 0, 0, 0)
        extra = b""
        mask = layer.get("mask")
        if mask:
            extra += struct.pack(">IiiiiBBH", 20, *mask, 0, 0, 0)
        else:
            extra += struct.pack(">I", 0)
        extra += struct.pack(">I", 0) + pascal(layer["name"], 4) + layer.get("blocks", b"")
        record += struct.pack(">I", len(extra)) + extra
        records += record
        data += b"".join(channel_data)
    info = struct.pack(">h", len(layers)) + records + data
    layer_section = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    mode_data = struct.pack(">I", 0)
    if palette is not None:
        mode_data = struct.pack(">I", 768) + palette
    resources = b"8BIM" + struct.pack(">H", 1005) + b"\0\0" + struct.pack(">I", 3) + b"abc\0"
    out = b"8BPS" + struct.pack(">H", 1) + b"\0" * 6 + struct.pack(">HIIHH", 3, height, width, 8, color_mode)
    out += mode_data + struct.pack(">I", len(resources)) + resources
    out += struct.pack(">I", len(layer_section)) + layer_section
    merged = [[255] * width for _ in range(height)]
    out += struct.pack(">H", 0) + b"".join(bytes(r) for r in merged) * 3
    return out


def luni(text):
    units = text.encode("utf-16-be")
    body = struct.pack(">I", len(units) // 2) + units
    body += b"\0" * (len(body) % 2)
    return b"8BIMluni" + struct.pack(">I", len(body)) + body


def lsct(kind):
    return b"8BIMlsct" + struct.pack(">II", 4, kind)


def main():
    write("rgb24_3x2.bmp", bmp24([[(255, 0, 0), (0, 255, 0), (0, 0, 255)],
                                  [(10, 20, 30), (40, 50, 60), (70, 80, 90)]]))
    write("palette8_4x3.bmp", bmp8(PICTURE, 0))
    write("palette8_used12.bmp", bmp8(PICTURE, len(PALETTE)))
    write("palette8_os2.bmp", bmp8(PICTURE, 0, os2=True))

    # A 5 x 10 interlaced GIF: index (x + y) % 4 with index 3 transparent; entry 2 is a real
    # (0, 0, 1) that must read as black.
    palette = [(255, 0, 0), (0, 255, 0), (0, 0, 1), (9, 9, 9)]
    rows = [[(x + y) % 4 for x in range(5)] for y in range(10)]
    write("interlaced_transparent.gif", gif(5, 10, rows, palette, interlaced=True, transparent=3))
    # 100 x 80 of noisy indices: the codes grow to 12 bits and the table fills and is cleared.
    big_palette = [(i, 255 - i, (i * 7) & 255) for i in range(256)]
    rows = [[(x * x * 7 + y * 13 + x * y) & 255 for x in range(100)] for y in range(80)]
    write("codes_grow.gif", gif(100, 80, rows, big_palette))
    # The transparent index given before a local colour table still marks that table's colour.
    rows = [[x % 2 for x in range(4)] for y in range(2)]
    write("local_table_transparent.gif", gif(4, 2, rows, [(1, 1, 1), (2, 2, 2)], transparent=1,
                                             local=[(50, 60, 70), (80, 90, 100)]))

    # Targa: 4 x 3 of PICTURE.
    def bgr(p):
        return bytes((p[2], p[1], p[0]))
    bottom_up = [bgr(p) for row in reversed(PICTURE) for p in row]
    write("rgb24_raw_bottomup.tga", tga_header(2, 4, 3, 24, 0) + b"".join(bottom_up))
    # Runs cross row ends: a 5 x 2 picture whose pixels 3 to 6 are equal.
    stream = [bgr(p) for p in [(1, 2, 3), (4, 5, 6), (7, 8, 9), (9, 9, 9), (9, 9, 9),
                               (9, 9, 9), (9, 9, 9), (10, 11, 12), (10, 11, 12), (13, 14, 15)]]
    write("rgb24_rle_topfirst.tga", tga_header(10, 5, 2, 24, 0x20) + tga_rle(stream, 3))
    write("rgb24_rle_bottomup.tga", tga_header(10, 4, 3, 24, 0) + tga_rle(bottom_up, 3))

    def five(v):
        return v * 31 // 255
    words = [struct.pack("<H", 0x8000 | (five(p[0]) << 10) | (five(p[1]) << 5) | five(p[2]))
             for row in PICTURE for p in row]
    write("rgb15_topfirst.tga", tga_header(2, 4, 3, 15, 0x20) + b"".join(words))
    alpha_pixels = [bytes((p[2], p[1], p[0], 17)) for row in PICTURE for p in row]
    write("rgba32_topfirst.tga", tga_header(2, 4, 3, 32, 0x28) + b"".join(alpha_pixels))
    grey = bytes([0, 50, 100, 150, 200, 250])
    write("grey_rle_bottomup.tga", tga_header(11, 3, 2, 8, 0) + tga_rle([bytes([v]) for v in grey], 1))
    cmap = b"".join(bytes((c[2], c[1], c[0])) for c in PALETTE)
    header = tga_header(1, 4, 3, 8, 0x20, map_length=len(PALETTE), map_type=1)
    write("mapped8_topfirst.tga", header + cmap + bytes(PALETTE.index(p) for row in PICTURE for p in row))

    # PNG.
    write("palette_trns.png", png(4, 2, 2, 3, [[(0,), (1,), (2,), (3,)], [(3,), (2,), (1,), (0,)]],
                                  plte=[(255, 0, 0), (0, 255, 0), (0, 0, 255), (10, 20, 30)],
                                  trns=bytes([0, 128, 255])))
    write("rgb16.png", png(3, 2, 16, 2, [[(65535, 0, 0), (0x1234, 0x5678, 0x9ABC), (0x00FF, 0xFF00, 0x8080)],
                                         [(0, 0, 0), (65535, 65535, 65535), (0x7F7F, 0x8000, 0x0101)]]))
    write("grey4.png", png(5, 2, 4, 0, [[(v,) for v in (0, 3, 7, 12, 15)], [(v,) for v in (15, 1, 2, 4, 8)]]))
    write("grey_alpha8.png", png(2, 2, 8, 4, [[(10, 0), (20, 64)], [(30, 128), (40, 255)]]))
    rgba = [[(x * 20, y * 30, (x + y) * 10, 255 - x * y) for x in range(11)] for y in range(9)]
    write("rgba_interlaced.png", png(11, 9, 8, 6, rgba, interlaced=True))
    write("rgba_plain.png", png(11, 9, 8, 6, rgba))

    # Photoshop: a 4 x 3 document of four layers.
    red = [[200, 201, 202, 203], [10, 11, 12, 13], [0, 0, 0, 0]]
    green = [[5, 5, 5, 5], [6, 6, 6, 6], [7, 7, 7, 7]]
    blue = [[1, 2, 3, 4], [4, 3, 2, 1], [9, 9, 9, 9]]
    layers = [
        {"name": b"Background", "rect": (0, 0, 3, 4),
         "channels": [(0, red, 0), (1, green, 0), (2, blue, 0)]},
        {"name": b"Half", "rect": (1, 1, 3, 3), "opacity": 128,
         "channels": [(-1, [[255, 0], [255, 255]], 1), (0, [[100, 100], [100, 100]], 1),
                      (1, [[7, 7], [7, 7]], 1), (2, [[50, 60], [70, 80]], 1)],
         "blocks": luni("H\u00e4lfte \u2713") + lsct(0)},
        {"name": b"Masked", "rect": (0, 0, 2, 2), "mask": (0, 0, 1, 1),
         "channels": [(-2, [[77]], 0), (0, [[1, 2], [3, 4]], 1), (1, [[5, 6], [7, 8]], 0)]},
        {"name": b"Group end", "rect": (0, 0, 0, 0), "channels": [], "blocks": lsct(3)},
    ]
    write("layers.psd", psd(4, 3, layers))
    # A layer with a mask channel besides its four colour and alpha channels: five in all.
    write("five_channels.psd", psd(2, 1, [{"name": b"Five", "rect": (0, 0, 1, 2), "mask": (0, 0, 1, 2),
                                          "channels": [(0, [[1, 2]], 0), (1, [[3, 4]], 0), (2, [[5, 6]], 0),
                                                       (-1, [[255, 255]], 0), (-2, [[0, 9]], 0)]}]))
    palette = bytes(range(256)) * 3
    write("indexed.psd", psd(2, 1, [{"name": b"", "rect": (0, 0, 1, 2),
                                      "channels": [(0, [[9, 8]], 0), (1, [[7, 6]], 0), (2, [[5, 4]], 0),
                                                   (-1, [[255, 255]], 0)]}],
                             color_mode=2, palette=palette))


if __name__ == "__main__":
    main()
