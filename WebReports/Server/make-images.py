#!/usr/bin/env python3
"""Draws the images the web-reports pages name (navigation icons, arrows,
bullets, the plus and minus of toggled headings, the load lights and the
pictures of the Create Report page) into wwwroot/images/vntreports/ENU/.
The images are committed; run this again after changing a drawing."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "wwwroot", "images", "vntreports", "ENU")

WHITE = (255, 255, 255)
BLUE = (61, 108, 154)
LIGHT = (98, 169, 209)
RED = (249, 74, 74)
GREEN = (115, 212, 134)
YELLOW = (246, 225, 127)
ORANGE = (245, 178, 92)
GREY = (193, 194, 193)
DARK = (60, 60, 60)


class Canvas:
    def __init__(self, width, height, background=WHITE):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = color

    def rect(self, x0, y0, x1, y1, color):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, color)

    def frame(self, x0, y0, x1, y1, color):
        for x in range(x0, x1 + 1):
            self.put(x, y0, color)
            self.put(x, y1, color)
        for y in range(y0, y1 + 1):
            self.put(x0, y, color)
            self.put(x1, y, color)

    def disc(self, cx, cy, r, color):
        for y in range(self.height):
            for x in range(self.width):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, color)

    def line(self, x0, y0, x1, y1, color):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), color)

    def triangle(self, points, color):
        (ax, ay), (bx, by), (cx, cy) = points
        for y in range(self.height):
            for x in range(self.width):
                d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
                d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
                d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
                negative = d1 < 0 or d2 < 0 or d3 < 0
                positive = d1 > 0 or d2 > 0 or d3 > 0
                if not (negative and positive):
                    self.put(x, y, color)


def write_png(canvas, path):
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in canvas.pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def write_bmp(canvas, path):
    row_size = (canvas.width * 3 + 3) // 4 * 4
    rows = b""
    for row in reversed(canvas.pixels):
        data = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        rows += data + b"\0" * (row_size - len(data))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + rows)


def write_gif(canvas, path):
    """An uncompressed GIF: 8-bit codes in 9-bit units with a clear code
    before the table would grow, which every decoder reads."""
    colors = []
    for row in canvas.pixels:
        for pixel in row:
            if pixel not in colors:
                colors.append(pixel)
    assert len(colors) <= 256
    palette = colors + [(0, 0, 0)] * (256 - len(colors))
    index = {color: i for i, color in enumerate(colors)}
    clear, end = 256, 257
    codes = [clear]
    run = 0
    for row in canvas.pixels:
        for pixel in row:
            if run == 254:
                codes.append(clear)
                run = 0
            codes.append(index[pixel])
            run += 1
    codes.append(end)
    bits, count, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + bytes(data[i:i + 255]) for i in range(0, len(data), 255))
    with open(path, "wb") as out:
        out.write(b"GIF89a" + struct.pack("<HHBBB", canvas.width, canvas.height, 0xF7, 0, 0))
        out.write(b"".join(bytes(color) for color in palette))
        out.write(b"\x2c" + struct.pack("<HHHHB", 0, 0, canvas.width, canvas.height, 0))
        out.write(b"\x08" + blocks + b"\x00\x3b")


def icon(draw):
    canvas = Canvas(16, 16)
    draw(canvas)
    return canvas


def chart(c):
    c.rect(1, 14, 14, 14, DARK)
    c.rect(2, 8, 4, 13, BLUE)
    c.rect(6, 4, 8, 13, RED)
    c.rect(10, 10, 12, 13, GREEN)


def printer(c):
    c.rect(4, 1, 11, 6, WHITE)
    c.frame(4, 1, 11, 6, DARK)
    c.rect(1, 6, 14, 11, GREY)
    c.frame(1, 6, 14, 11, DARK)
    c.rect(4, 10, 11, 14, WHITE)
    c.frame(4, 10, 11, 14, DARK)


def create(c):
    c.rect(2, 1, 11, 14, WHITE)
    c.frame(2, 1, 11, 14, DARK)
    c.rect(9, 8, 11, 15, GREEN)
    c.rect(7, 10, 15, 12, GREEN)


def timer(c):
    c.disc(8, 8, 7, DARK)
    c.disc(8, 8, 6, WHITE)
    c.line(8, 8, 8, 3, DARK)
    c.line(8, 8, 11, 10, RED)


def mail(c):
    c.rect(1, 4, 14, 12, YELLOW)
    c.frame(1, 4, 14, 12, DARK)
    c.line(1, 4, 8, 9, DARK)
    c.line(14, 4, 8, 9, DARK)


def user(c):
    c.disc(8, 5, 3, BLUE)
    c.rect(3, 10, 12, 14, BLUE)
    c.disc(8, 11, 4, BLUE)


def database(c):
    c.rect(3, 4, 12, 12, LIGHT)
    for cy in (4, 12):
        for x in range(3, 13):
            c.put(x, cy + 1, BLUE)
    c.frame(3, 3, 12, 13, BLUE)


def bullet(c):
    c.disc(7, 7, 3, BLUE)


def arrow(c):
    c.triangle([(4, 3), (4, 12), (12, 7)], RED)


def up(c):
    c.triangle([(6, 2), (1, 10), (11, 10)], BLUE)


def down(c):
    c.triangle([(1, 3), (11, 3), (6, 11)], BLUE)


def plus(c):
    c.frame(0, 0, 8, 8, DARK)
    c.line(2, 4, 6, 4, DARK)
    c.line(4, 2, 4, 6, DARK)


def minus(c):
    c.frame(0, 0, 8, 8, DARK)
    c.line(2, 4, 6, 4, DARK)


def light(color):
    def draw(c):
        c.disc(6, 6, 5, DARK)
        c.disc(6, 6, 4, color)
    return draw


def picture(kind):
    """A picture of a report kind for the Create Report page: bars, a pie,
    lines or a table in the chart colours."""
    canvas = Canvas(160, 100, (246, 248, 250))
    canvas.frame(0, 0, 159, 99, GREY)
    palette = [BLUE, RED, GREEN, YELLOW, ORANGE, LIGHT]
    if kind == "bars":
        for i, height in enumerate([40, 70, 25, 55, 80, 35]):
            canvas.rect(15 + i * 22, 90 - height, 30 + i * 22, 89, palette[i])
    elif kind == "pie":
        start = 0.0
        for i, share in enumerate([0.35, 0.25, 0.2, 0.12, 0.08]):
            for y in range(100):
                for x in range(160):
                    dx, dy = x - 80, y - 50
                    if dx * dx + dy * dy <= 40 * 40:
                        angle = (math.atan2(dy, dx) + 2 * math.pi) % (2 * math.pi) / (2 * math.pi)
                        if start <= angle < start + share:
                            canvas.put(x, y, palette[i])
            start += share
    elif kind == "lines":
        for i, (a, b, c2) in enumerate([(80, 50, 30), (60, 70, 40), (30, 35, 75)]):
            canvas.line(10, a, 80, b, palette[i])
            canvas.line(80, b, 150, c2, palette[i])
    else:
        for row in range(6):
            canvas.rect(10, 10 + row * 14, 149, 20 + row * 14, LIGHT if row == 0 else (WHITE if row % 2 else GREY))
    return canvas


ICONS = {
    "chart_16.gif": chart, "prtpv_16.gif": printer, "createicon.gif": create, "timer_16.gif": timer,
    "mail_16.gif": mail, "user_16.gif": user, "dbicon.gif": database, "bullet.gif": bullet, "arrow.gif": arrow,
}
ARROWS = {"uparrow.gif": up, "downarrow.gif": down}
TOGGLES = {"plus.bmp": plus, "minus.bmp": minus}
LIGHTS = {"on-circle.bmp": GREEN, "off-circle.bmp": GREY}
PICTURES = {
    "properties.png": "table", "singlecomputer.png": "table", "singlerp.png": "pie", "allanalyses.png": "table",
    "allpatchel.png": "table", "alltasks.png": "table", "actionlist.png": "table", "assessment.png": "bars",
    "avghistory.png": "lines", "baseline.png": "table", "compliance.png": "bars", "fprogress.png": "bars",
    "hpatchel.png": "lines", "issuehistory.png": "lines", "operators.png": "table", "singlehistory.png": "lines",
    "unmanagedassets.png": "table",
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw in ICONS.items():
        write_gif(icon(draw), os.path.join(OUT, name))
    for name, draw in ARROWS.items():
        canvas = Canvas(13, 13)
        draw(canvas)
        write_gif(canvas, os.path.join(OUT, name))
    for name, draw in TOGGLES.items():
        canvas = Canvas(9, 9)
        draw(canvas)
        write_bmp(canvas, os.path.join(OUT, name))
    for name, color in LIGHTS.items():
        canvas = Canvas(13, 13)
        light(color)(canvas)
        write_bmp(canvas, os.path.join(OUT, name))
    for name, kind in PICTURES.items():
        write_png(picture(kind), os.path.join(OUT, name))


if __name__ == "__main__":
    main()
