#!/usr/bin/env python3
"""Paints a wavy stroke over a white page and saves it: python3 paint_stroke.py OUT.png"""
import math
import sys

import corvlib


def main(out):
    with corvlib.Canvas(400, 200) as canvas:
        canvas.add_layer(1, fill=(255, 255, 255, 255))
        canvas.add_layer(2)
        canvas.select(2)
        canvas.brush(size=30, softness=10)
        points = [(20 + i * 4, 100 + 50 * math.sin(i / 12.0)) for i in range(90)]
        canvas.stroke(points, color=(30, 80, 200))
        canvas.save(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "stroke.png")
