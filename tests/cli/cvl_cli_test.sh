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

# Effects on image files.
"$CVL" effect --list >"$dir/list" 2>&1; check "effect --list exits 0" test $? -eq 0
check "effect --list names all 218" test "$(grep -c -E '  (built|not built)$' "$dir/list")" -eq 218
check "effect --list gives families" grep -q "^Gaussian Blur .*blur, sharpen, noise, edges .*built" "$dir/list"
"$CVL" effect "$dir/base.png" "$dir/fx.png" "No Such" 2>/dev/null; check "unknown effect exits 2" test $? -eq 2
"$CVL" effect "$dir/base.png" "$dir/fx.png" Blur --slider9 3 2>/dev/null; check "bad option exits 2" test $? -eq 2
"$CVL" effect "$dir/base.png" "$dir/fx.png" Blur --color 1,2 2>/dev/null; check "bad colour exits 2" test $? -eq 2
"$CVL" effect "$dir/missing.png" "$dir/fx.png" Blur 2>/dev/null; check "missing input exits 1" test $? -eq 1
"$CVL" effect "$dir/base.png" "$dir/fx.png" "Copy to Buffer" --style1 0 >/dev/null 2>&1
check "effect writes the result" test -s "$dir/fx.png"
"$CVL" info --missing >"$dir/info" 2>&1
check "info --missing counts effects" grep -q "^effects: [0-9]* of 218 built" "$dir/info"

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

# Filter scripts and paint scripts.
SCRIPTS=$(cd "$(dirname "$0")/../../scripts" && pwd)
pixel() { /usr/bin/convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
/usr/bin/convert -size 48x32 xc:white -fill 'rgb(20,20,20)' -draw 'rectangle 0,20 47,21' "$dir/line.png"
"$CVL" filter --help | grep -q "slider"; check "filter help" test $? -eq 0
"$CVL" filter "$SCRIPTS/invert.lua" "$dir/line.png" 2>/dev/null; check "filter without OUT exits 2" test $? -eq 2
for s in "$SCRIPTS"/*.lua; do
  mkdir -p "$dir/start/scripts"
  "$CVL" filter "$s" "$dir/line.png" "$dir/filtered.png" --slider1 500 --start-dir "$dir/start" >/dev/null 2>"$dir/err"
  check "filter $(basename "$s") exits 0" test $? -eq 0
done
"$CVL" filter "$SCRIPTS/invert.lua" "$dir/line.png" "$dir/inv.png" >/dev/null
check "invert turns white black" test "$(pixel "$dir/inv.png" 5 5)" = "0,0,0"
check "invert turns the line light" test "$(pixel "$dir/inv.png" 5 20)" = "235,235,235"
printf 'set_rgb(0, 0, 1, 1, 1)\nlocal x = = 2\n' >"$dir/bad.lua"
"$CVL" filter "$dir/bad.lua" "$dir/line.png" "$dir/bad.png" >/dev/null 2>"$dir/err"; rc=$?
check "syntax error exits 1" test $rc -eq 1
check "syntax error names script and line" grep -q "bad.lua:2:" "$dir/err"
check "syntax error writes nothing" test ! -e "$dir/bad.png"
# Ctrl-C stops a runaway script: the script says when it runs, then loops.
printf 'local f = io.open("%s/ready", "w") f:close()\nwhile true do end\n' "$dir" >"$dir/loop.lua"
"$CVL" filter "$dir/loop.lua" "$dir/line.png" "$dir/loop.png" >/dev/null 2>"$dir/err" &
pid=$!
while [ ! -e "$dir/ready" ] && kill -0 $pid 2>/dev/null; do :; done
while kill -0 $pid 2>/dev/null; do kill -INT $pid 2>/dev/null; done
wait $pid; rc=$?
check "interrupted script exits 1" test $rc -eq 1
check "interrupted script says so" grep -q "loop.lua:2: script stopped by Escape" "$dir/err"

# A recorded stroke replays into the picture it describes, the same bytes each time.
mkdir -p "$dir/rec/scripts"
"$CVL" filter "$SCRIPTS/stroke_recorder.lua" "$dir/line.png" "$dir/rec.png" --slider1 200 --start-dir "$dir/rec" >/dev/null
check "recorder writes the paint script" grep -q "DrawStart" "$dir/rec/scripts/luapaint.srp"
"$CVL" replay "$dir/rec/scripts/luapaint.srp" -o "$dir/replay1.png" --size 48x32 >/dev/null; rc=$?
"$CVL" replay "$dir/rec/scripts/luapaint.srp" -o "$dir/replay2.png" --size 48x32 >/dev/null
check "replay exits 0" test $rc -eq 0
check "replay paints the stroke" test "$(pixel "$dir/replay1.png" 24 20 | cut -d, -f1)" -lt 40
check "replay leaves the rest white" test "$(pixel "$dir/replay1.png" 24 5)" = "255,255,255"
check "replay gives the same bytes" cmp -s "$dir/replay1.png" "$dir/replay2.png"
printf '1554\r\nDescription\r\n1\r\n \r\nRandomSeed\r\n5\r\nBogus\r\n1\r\nSetColor\r\n255\r\n0\r\n0\r\nSelectBrush\r\n1\r\n2\r\n3\r\nDab\r\n10\r\n10\r\n1\r\nScriptEnd\r\n' >"$dir/odd.srp"
"$CVL" replay "$dir/odd.srp" -o "$dir/odd.png" --size 20x20 >/dev/null 2>"$dir/err"; rc=$?
check "replay skips what it does not know" test $rc -eq 0
check "replay warns of unknown commands" grep -q '"Bogus"' "$dir/err"
check "replay still paints after them" test "$(pixel "$dir/odd.png" 10 10 | cut -d, -f1,2 | tr , ' ' | awk '{print ($1 == 255 && $2 < 60)}')" = 1
echo "not a script" >"$dir/no.srp"
"$CVL" replay "$dir/no.srp" -o "$dir/no.png" 2>/dev/null; check "replay refuses other files" test $? -eq 1

echo "$passes passed, $fails failed"
test $fails -eq 0
