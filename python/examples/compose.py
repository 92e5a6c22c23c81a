#!/usr/bin/env python3
"""Stacks images as layers with blend modes and writes the flattened page.

    python3 compose.py OUT.png base.jpg paper.png:Multiply:60 glow.png:Screen

The canvas takes the size of the first image; the others are cut or padded to it.
"""
import sys

import numpy as np

import corvlib


def parse(entry):
    parts = entry.split(":")
    return parts[0], (parts[1] if len(parts) > 1 else "Normal"), (int(parts[2]) if len(parts) > 2 else 100)


def main(out, entries):
    first = parse(entries[0])[0]
    with corvlib.Canvas(1, 1) as probe:
        base = probe.read(first)
    height, width = base.shape[:2]
    with corvlib.Canvas(width, height) as canvas:
        for slot, entry in enumerate(entries, start=1):
            path, mode, opacity = parse(entry)
            image = base if slot == 1 else canvas.read(path)
            fitted = np.zeros((height, width, 4), np.uint8)
            h, w = min(height, image.shape[0]), min(width, image.shape[1])
            fitted[:h, :w] = image[:h, :w]
            canvas.add_layer(slot, mode=mode, opacity=opacity)
            canvas.load_layer(slot, fitted)
        canvas.save(out)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])
