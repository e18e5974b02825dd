#!/usr/bin/python3
"""Reads pixels of a screenshot for the look tests. Coordinates are screen pixels.

  pixels.py colour <png> <x> <y>                        RRGGBB of one pixel
  pixels.py count <png> <x0> <y0> <x1> <y1> <RRGGBB> <tolerance>
                                                        pixels of the rectangle within the
                                                        tolerance of the colour (per channel)
  pixels.py bbox <png> <x0> <y0> <x1> <y1> <RRGGBB>     bounding box "x0 y0 x1 y1" (inclusive) of the
                                                        pixels that differ from the colour by more
                                                        than 8 in a channel, or "none"
  pixels.py extent <png> <x> <y> <width>                how many pixels from the left of the row
                                                        are blue (the progress bar's fill)
  pixels.py diff <png> <x> <y> <reference png> [<x> <y> <width> <height>]...
                                                        how many pixels of the reference, placed
                                                        at (x, y) of the screenshot, differ from
                                                        it by more than 24 in a channel, leaving
                                                        out the rectangles given (in the
                                                        reference's own coordinates)
  pixels.py sharpness <png>                             how sharply the image is drawn: the
                                                        variance of its brightness's Laplacian,
                                                        which spreading an edge over more pixels
                                                        lowers
"""
import sys
from PIL import Image


def rgb(image, x, y):
    return image.getpixel((x, y))[:3]


def parse(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def main(args):
    command, image = args[0], Image.open(args[1]).convert("RGB")
    numbers = [int(a) for a in args[2:6] if a.lstrip("-").isdigit()]
    if command == "colour":
        print("%02X%02X%02X" % rgb(image, numbers[0], numbers[1]))
    elif command == "count":
        x0, y0, x1, y1 = numbers
        colour, tolerance = parse(args[6]), int(args[7])
        print(sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if near(rgb(image, x, y), colour, tolerance)))
    elif command == "bbox":
        x0, y0, x1, y1 = numbers
        colour = parse(args[6])
        hits = [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if not near(rgb(image, x, y), colour, 8)]
        if not hits:
            print("none")
        else:
            print(min(x for x, _ in hits), min(y for _, y in hits), max(x for x, _ in hits), max(y for _, y in hits))
    elif command == "extent":
        x, y, width = numbers[0], numbers[1], int(args[4])
        filled = 0
        while filled < width and rgb(image, x + filled, y)[2] - rgb(image, x + filled, y)[0] > 40:
            filled += 1
        print(filled)
    elif command == "diff":
        x, y = numbers[0], numbers[1]
        reference = Image.open(args[4]).convert("RGB")
        masks = [tuple(int(a) for a in args[i:i + 4]) for i in range(5, len(args), 4)]
        width, height = reference.size
        if x + width > image.size[0] or y + height > image.size[1]:
            print(width * height)
            return
        shot, ref = image.load(), reference.load()
        differing = 0
        for j in range(height):
            for i in range(width):
                if any(mx <= i < mx + mw and my <= j < my + mh for mx, my, mw, mh in masks):
                    continue
                if not near(shot[x + i, y + j], ref[i, j], 24):
                    differing += 1
        print(differing)
    elif command == "sharpness":
        grey = image.convert("L")
        width, height = grey.size
        p = grey.load()
        laplacian = [p[x - 1, y] + p[x + 1, y] + p[x, y - 1] + p[x, y + 1] - 4 * p[x, y]
                     for y in range(1, height - 1) for x in range(1, width - 1)]
        mean = sum(laplacian) / len(laplacian)
        print(round(sum((v - mean) ** 2 for v in laplacian) / len(laplacian)))
    else:
        sys.exit("unknown command " + command)


main(sys.argv[1:])
