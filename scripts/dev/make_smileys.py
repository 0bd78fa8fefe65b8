#!/usr/bin/env python3
"""Draws the forum's 25 smiley images (small GIFs of our own) into resources/smileys/."""
import math, os, struct, sys

NAMES = ["icon_smile", "icon_sad", "icon_wink", "ne", "ges_no", "amazement", "icon_confused",
         "icon_neutral", "be-e-e", "icon_surprised", "crazy0to", "ges_yes", "icon_eek",
         "icon_cry", "icon_lol", "icon_cool", "icon_mad", "icon_arrow", "icon_arrow2",
         "icon_question", "icon_exclaim", "icon_mrgreen", "icon_furious", "icon_evil", "modesty"]
SIZE = 15
# palette: 0 transparent, 1 outline, 2 face, 3 feature, then accents
PALETTE = [(255, 255, 255), (120, 80, 0), (255, 214, 0), (40, 30, 10),
           (90, 200, 90), (220, 40, 40), (80, 140, 230), (255, 255, 255)]


def lzw(pixels, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    code_size = min_code_size + 1
    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += code_size
        while nbits >= 8:
            out.append(bits & 0xFF); bits >>= 8; nbits -= 8
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    w = (pixels[0],)
    for p in pixels[1:]:
        wp = w + (p,)
        if wp in table:
            w = wp
            continue
        emit(table[w])
        if next_code < 4096:
            table[wp] = next_code; next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}; next_code = end + 1; code_size = min_code_size + 1
        w = (p,)
    emit(table[w]); emit(end)
    if nbits: out.append(bits & 0xFF)
    return bytes(out)


def draw(name, seed):
    img = [[0] * SIZE for _ in range(SIZE)]
    c = (SIZE - 1) / 2
    face = 2 if "mad" not in name and "furious" not in name and "evil" not in name else 5
    if "mrgreen" in name: face = 4
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - c, y - c)
            if d <= 7.0: img[y][x] = 1
            if d <= 6.0: img[y][x] = face
    eyes = [(4, 5), (10, 5)]
    if "wink" in name: eyes = [(10, 5)]
    for (x, y) in eyes:
        img[y][x] = 3; img[y + 1][x] = 3
    if "wink" in name:
        for x in (3, 4, 5): img[6][x] = 3
    if "cool" in name:
        for x in range(3, 12): img[5][x] = 3
    mouth_y = 10
    if "sad" in name or "cry" in name or "confused" in name:
        pts = [(x, 11 - (1 if 5 <= x <= 9 else 0)) for x in range(4, 11)]
    elif "neutral" in name or "ne" == name or "modesty" in name:
        pts = [(x, mouth_y) for x in range(5, 10)]
    elif "surprised" in name or "eek" in name or "amazement" in name:
        pts = [(7, 9), (6, 10), (8, 10), (7, 11)]
    else:
        pts = [(x, mouth_y + (1 if 5 <= x <= 9 else 0)) for x in range(4, 11)]
    for (x, y) in pts: img[y][x] = 3
    if "cry" in name: img[8][3] = 6; img[9][3] = 6
    if "question" in name or "exclaim" in name or "arrow" in name:
        for y in range(3, 12): img[y][7] = 6 if "arrow" in name else 5
    if "lol" in name or "crazy" in name or "be-e-e" in name:
        img[11][7] = 5; img[12][7] = 5
    if "ges_yes" in name: img[2][7] = 4
    if "ges_no" in name: img[2][7] = 5
    return [p for row in img for p in row]


def gif(pixels):
    header = b"GIF89a" + struct.pack("<HHBBB", SIZE, SIZE, 0xF2, 0, 0)
    pal = b"".join(bytes(c) for c in PALETTE)
    gce = b"\x21\xF9\x04\x01\x00\x00\x00\x00"  # transparent colour 0
    desc = b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    data = lzw(pixels, 3)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return header + pal + gce + desc + b"\x03" + blocks + b"\x00\x3B"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../resources/smileys")
    os.makedirs(out, exist_ok=True)
    for i, name in enumerate(NAMES):
        with open(os.path.join(out, name + ".gif"), "wb") as f:
            f.write(gif(draw(name, i)))


if __name__ == "__main__":
    main()
