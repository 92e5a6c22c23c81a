#!/usr/bin/env bash
# The cvl command: exit codes, error messages, and the files it writes.
set -u
CVL=$1
PY=/usr/bin/python3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails=0
passes=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name"; fails=$((fails + 1)); fi
}
has_pil() { $PY -c 'import PIL' 2>/dev/null; }

# Inputs written by Pillow when it is there, else by ImageMagick.
if has_pil; then
  $PY - "$dir" <<'PYEOF'
import sys
from PIL import Image
d = sys.argv[1]
Image.new("RGBA", (40, 30), (200, 100, 50, 255)).save(d + "/base.png")
Image.new("RGBA", (20, 20), (0, 0, 255, 128)).save(d + "/top.png")
PYEOF
else
  /usr/bin/convert -size 40x30 'xc:rgb(200,100,50)' "$dir/base.png"
  /usr/bin/convert -size 20x20 'xc:rgba(0,0,255,0.5)' "$dir/top.png"
fi

"$CVL" --help >/dev/null; check "help exits 0" test $? -eq 0
"$CVL" compose --help | grep -q "OPACITY"; check "compose help" test $? -eq 0
"$CVL" bogus 2>/dev/null; check "unknown command exits 2" test $? -eq 2
"$CVL" compose "$dir/out.png" 2>/dev/null; check "compose without images exits 2" test $? -eq 2

"$CVL" compose "$dir/out.png" "$dir/missing.png" 2>"$dir/err"; rc=$?
check "missing file exits 1" test $rc -eq 1
check "missing file is named" grep -q "missing.png" "$dir/err"

"$CVL" compose "$dir/out.png" "$dir/base.png" "$dir/top.png:Nonsense" 2>"$dir/err"; rc=$?
check "unknown mode exits 2" test $rc -eq 2
check "unknown mode is named" grep -q '"Nonsense"' "$dir/err"

"$CVL" compose "$dir/out.png" "$dir/base.png" "$dir/top.png:Multiply:50" >/dev/null 2>&1; rc=$?
check "compose exits 0" test $rc -eq 0
check "compose writes the page" test -s "$dir/out.png"
if has_pil; then
  out=$($PY -c "
from PIL import Image
im = Image.open('$dir/out.png'); print(im.size[0], im.size[1], im.mode, *im.getpixel((5, 5)), *im.getpixel((30, 25)))")
  # (5,5): blue at half alpha multiplied at 50 %: red falls, blue stays 50; (30,25): the base alone.
  read -r w h mode r g b a r2 g2 b2 a2 <<<"$out"
  check "page takes the first image's size" test "$w x $h" = "40 x 30"
  check "page is RGBA" test "$mode" = "RGBA"
  check "multiply darkens red" test "$r" -lt 200 -a "$r" -gt 100
  check "outside the top layer the base stays" test "$r2 $g2 $b2 $a2" = "200 100 50 255"
fi
for ext in jpg bmp gif tif; do
  "$CVL" compose "$dir/out.$ext" "$dir/base.png" "$dir/top.png:Hard Light:100" >/dev/null 2>&1
  check "compose writes .$ext" test -s "$dir/out.$ext"
done

# The demo picture: each feature shows at the point the demo names.
"$CVL" demo -o "$dir/demo.png" --size 480x320 >"$dir/demo.txt" 2>/dev/null; rc=$?
check "demo exits 0" test $rc -eq 0
for f in demo.png demo-zoom.png demo-small.png; do check "demo writes $f" test -s "$dir/$f"; done
# Pinned to one core (the engine's threads follow the CPU affinity), the
# same picture, byte for byte.
if command -v taskset >/dev/null 2>&1; then
  taskset -c 0 "$CVL" demo -o "$dir/demo1.png" --size 480x320 >/dev/null 2>&1
  check "demo on one core writes the same page" cmp -s "$dir/demo.png" "$dir/demo1.png"
fi
if has_pil && [ $rc -eq 0 ]; then
  verdict=$($PY - "$dir" <<'PYEOF'
import sys
from PIL import Image
d = sys.argv[1]
feat = {}
for line in open(d + "/demo.txt"):
    w = line.split()
    if w[:1] == ["feature"]:
        feat[w[1]] = [int(v) for v in w[2:]]
im = Image.open(d + "/demo.png").convert("RGB")
out = []
x, y, w, h = feat["grit"]
win = [im.getpixel((i, j)) for i in range(x, x + w) for j in range(y, y + h)]
gaps = sum(1 for p in win if min(p) > 235)
paint = sum(1 for p in win if p[0] > 150 and p[2] < 120)
out.append("grit-gap" if gaps > len(win) // 20 and paint > len(win) // 20 else "no-grit-gap")
r, g, b = im.getpixel(tuple(feat["mixed"]))
out.append("mixed" if r > 90 and b > 70 and g < 150 else "not-mixed")
inside = im.getpixel(tuple(feat["mask-inside"]))
outside = im.getpixel(tuple(feat["mask-outside"]))
magenta = lambda p: p[0] > 150 and p[1] < 110 and p[2] > 140
out.append("masked-edge" if magenta(inside) and not magenta(outside) else "no-masked-edge")
zoom = Image.open(d + "/demo-zoom.png"); small = Image.open(d + "/demo-small.png")
out.append("views" if zoom.size == (im.size[0] // 2, im.size[1] // 2) and small.size == (im.size[0] // 4, im.size[1] // 4) else "bad-views")
print(" ".join(out))
PYEOF
)
  for want in grit-gap mixed masked-edge views; do
    check "demo shows $want ($verdict)" grep -qw "$want" <<<"$verdict"
  done
fi

echo "$passes passed, $fails failed"
test $fails -eq 0
