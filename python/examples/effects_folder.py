#!/usr/bin/env python3
"""Runs a chain of effects over every image of a folder, with a progress bar.

    python3 effects_folder.py IN_DIR OUT_DIR ["Gaussian Blur:20" "Posterize:40" ...]

Each step is an effect name and its first slider in percent.
"""
import os
import sys

import corvlib

DEFAULT_CHAIN = ["Box Blur:2", "Negative"]
IMAGE_EXTENSIONS = (".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".tga", ".gif")


def parse_chain(steps):
    chain = []
    for step in steps:
        name, _, slider = step.partition(":")
        chain.append((name, float(slider) if slider else 0.0))
    return chain


def process(path, out_path, chain):
    """One image through the chain, on a canvas of its own size."""
    with corvlib.Canvas(1, 1) as probe:
        image = probe.read(path)
    height, width = image.shape[:2]
    with corvlib.Canvas(width, height) as canvas:
        canvas.add_layer(1)
        canvas.load_layer(1, image)
        canvas.select(1)
        for name, slider in chain:
            canvas.effect(name, sliders=(slider,))
        canvas.save(out_path)
    return width * height


def progress(done, total, width=40):
    filled = width * done // max(total, 1)
    end = "\n" if done == total else ""
    if sys.stderr.isatty():
        sys.stderr.write("\r[%s%s] %d/%d%s" % ("#" * filled, "." * (width - filled), done, total, end))
    elif done == total:
        sys.stderr.write("%d/%d images\n" % (done, total))
    sys.stderr.flush()


def images_in(folder):
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(IMAGE_EXTENSIONS))


def main(in_dir, out_dir, steps):
    chain = parse_chain(steps or DEFAULT_CHAIN)
    os.makedirs(out_dir, exist_ok=True)
    files = images_in(in_dir)
    for i, path in enumerate(files, start=1):
        out = os.path.join(out_dir, os.path.splitext(os.path.basename(path))[0] + ".png")
        process(path, out, chain)
        progress(i, len(files))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
