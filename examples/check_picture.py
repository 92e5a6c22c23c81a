#!/usr/bin/env python3
"""Checks that the pictures an example wrote are the pictures it claims.

Arguments are read in order; a check applies to the file named last:
  --file F                   the picture to check next
  --size W H                 its size
  --not-blank                more than a handful of colours, not one flat fill
  --at X Y R G B TOL         the pixel at (X, Y) is within TOL of (R, G, B) in every channel
  --not-at X Y R G B TOL     the pixel at (X, Y) is not within TOL of (R, G, B)
  --grit X Y W H             in that window both paper (near white) and paint show
  --varied X Y W H SD        the lightness in that window varies by a standard deviation above SD
  --same F2                  the picture equals F2 pixel for pixel (RGB)
Exits 1 with every failed check listed, 77 when Pillow is missing.
"""
import sys

try:
    from PIL import Image
except ImportError:
    print("Pillow is missing: checks skipped")
    sys.exit(77)


def main(args):
    fails, im, name, i = [], None, None, 0

    def take(n):
        nonlocal i
        vals = args[i:i + n]
        i += n
        return vals

    def ints(n):
        return [int(v) for v in take(n)]

    while i < len(args):
        opt = args[i]
        i += 1
        if opt == "--file":
            (name,) = take(1)
            im = Image.open(name).convert("RGB")
            continue
        if im is None:
            fails.append(f"{opt}: no --file before it")
            break
        if opt == "--size":
            w, h = ints(2)
            if im.size != (w, h):
                fails.append(f"{name}: size {im.size}, wanted {(w, h)}")
        elif opt == "--not-blank":
            colours = im.getcolors(1 << 20) or []
            if len(colours) < 8:
                fails.append(f"{name}: only {len(colours)} colours")
        elif opt in ("--at", "--not-at"):
            x, y, r, g, b, tol = ints(6)
            p = im.getpixel((x, y))
            near = all(abs(a - e) <= tol for a, e in zip(p, (r, g, b)))
            if near != (opt == "--at"):
                fails.append(f"{name}: {opt} ({x}, {y}) is {p}, wanted {'' if opt == '--at' else 'not '}"
                             f"({r}, {g}, {b}) +-{tol}")
        elif opt == "--grit":
            x, y, w, h = ints(4)
            win = [im.getpixel((u, v)) for u in range(x, x + w) for v in range(y, y + h)]
            paper = sum(1 for p in win if min(p) > 215)
            paint = sum(1 for p in win if min(p) < 170)
            if paper < len(win) // 20 or paint < len(win) // 20:
                fails.append(f"{name}: no grit in {(x, y, w, h)}: {paper} paper, {paint} paint of {len(win)}")
        elif opt == "--varied":
            x, y, w, h, sd = ints(5)
            lum = [sum(im.getpixel((u, v))) / 3 for u in range(x, x + w) for v in range(y, y + h)]
            mean = sum(lum) / len(lum)
            dev = (sum((l - mean) ** 2 for l in lum) / len(lum)) ** 0.5
            if dev <= sd:
                fails.append(f"{name}: lightness in {(x, y, w, h)} varies by {dev:.1f}, wanted above {sd}")
        elif opt == "--same":
            (other,) = take(1)
            if list(im.getdata()) != list(Image.open(other).convert("RGB").getdata()):
                fails.append(f"{name}: differs from {other}")
        else:
            fails.append(f"unknown check {opt}")
            break
    for f in fails:
        print("FAIL:", f)
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
