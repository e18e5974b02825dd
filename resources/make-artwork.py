#!/usr/bin/python3
"""Draws the installer's images: the logo, the two progress strips, the two close glyphs and the
application icon. Usage: make-artwork.py <output folder>

Writes logo.png (102x129), progress-fill.png and progress-track.png (234x2), close-normal.png and
close-over.png (20x20) and installer.ico (256, 48, 32, 24 and 16 pixels, 32-bit), and each of the
five images again at twice the size as <name>@2x.png, for displays scaled beyond 100 % (an image is
never shown enlarged). Shapes are drawn four times larger and scaled down, for smooth edges."""
import io
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

SCALE = 4
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
WHITE = (255, 255, 255, 255)


def smooth(size, draw_function):
    """Draws at SCALE times the size on a transparent ground, then scales down."""
    big = Image.new("RGBA", (size[0] * SCALE, size[1] * SCALE), (0, 0, 0, 0))
    draw_function(ImageDraw.Draw(big), SCALE)
    return big.resize(size, Image.LANCZOS)


def anvil_outline(left, top, width, height):
    """The anvil's outline as a polygon inside the given box: horn to the left, face on top,
    waist, and a wide foot."""
    def at(x, y):
        return (left + x * width, top + y * height)
    return [at(0.00, 0.10), at(0.22, 0.10), at(0.25, 0.00), at(1.00, 0.00), at(1.00, 0.30),
            at(0.86, 0.36), at(0.70, 0.46), at(0.70, 0.66), at(0.88, 0.78), at(0.92, 1.00),
            at(0.14, 1.00), at(0.18, 0.78), at(0.36, 0.66), at(0.36, 0.46), at(0.22, 0.34),
            at(0.10, 0.28)]


def logo(k=1):
    """k: the image's scale (1, or 2 for the same drawing at twice the pixels)."""
    def draw(d, s):
        s *= k
        d.line(anvil_outline(17 * s, 14 * s, 68 * s, 56 * s) + [anvil_outline(17 * s, 14 * s, 68 * s, 56 * s)[0]],
               fill=WHITE, width=3 * s, joint="curve")
        font = ImageFont.truetype(FONT, 18 * s)
        text = "Varnholt"
        box = d.textbbox((0, 0), text, font=font)
        x = (102 * s - (box[2] - box[0])) // 2 - box[0]
        d.text((x, 90 * s), text, font=font, fill=WHITE)
    return smooth((102 * k, 129 * k), draw)


def strip(colour_at, end_alpha, k=1):
    width = 234 * k
    image = Image.new("RGBA", (width, 2 * k))
    for x in range(width):
        r, g, b, a = colour_at(x / (width - 1))
        if x < k or x >= width - k:
            a = end_alpha
        for y in range(2 * k):
            image.putpixel((x, y), (r, g, b, a))
    return image


def progress_fill(k=1):
    start, end = (57, 177, 251), (159, 219, 255)
    return strip(lambda t: tuple(round(s + (e - s) * t) for s, e in zip(start, end)) + (255,), 128, k)


def progress_track(k=1):
    return strip(lambda t: (255, 255, 255, 51), 20, k)


def close_glyph(colour, k=1):
    def draw(d, s):
        s *= k
        d.line([(6 * s, 6 * s), (14 * s, 14 * s)], fill=colour, width=int(1.6 * s))
        d.line([(14 * s, 6 * s), (6 * s, 14 * s)], fill=colour, width=int(1.6 * s))
    return smooth((20 * k, 20 * k), draw)


def icon_image(size):
    def draw(d, s):
        n = size * s
        d.rounded_rectangle([0, 0, n - 1, n - 1], radius=n // 5, fill=(0, 142, 232, 255))
        margin = n * 0.18
        d.polygon(anvil_outline(margin, margin * 1.3, n - 2 * margin, n - 2.6 * margin), fill=WHITE)
    return smooth((size, size), draw)


def write_ico(path, images):
    """An icon file with one 32-bit PNG image per size, in the given order."""
    blobs = []
    for image in images:
        data = io.BytesIO()
        image.save(data, "PNG")
        blobs.append(data.getvalue())
    offset = 6 + 16 * len(images)
    with open(path, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, len(images)))
        for image, blob in zip(images, blobs):
            w = image.width % 256
            out.write(struct.pack("<BBBBHHII", w, w, 0, 0, 1, 32, len(blob), offset))
            offset += len(blob)
        for blob in blobs:
            out.write(blob)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for k, suffix in ((1, ""), (2, "@2x")):
        logo(k).save(os.path.join(out, "logo%s.png" % suffix))
        progress_fill(k).save(os.path.join(out, "progress-fill%s.png" % suffix))
        progress_track(k).save(os.path.join(out, "progress-track%s.png" % suffix))
        close_glyph((138, 138, 138, 255), k).save(os.path.join(out, "close-normal%s.png" % suffix))
        close_glyph((0, 146, 235, 255), k).save(os.path.join(out, "close-over%s.png" % suffix))
    write_ico(os.path.join(out, "installer.ico"), [icon_image(n) for n in (256, 48, 32, 24, 16)])


if __name__ == "__main__":
    main()
