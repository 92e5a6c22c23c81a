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
if has_pil; then
  $PY -c "
from PIL import Image
im = Image.new('RGBA', (40, 30), (200, 100, 50, 255))
im.paste((10, 20, 230, 255), (20, 0, 40, 30))
im.save('$dir/two.png')"
  "$CVL" effect "$dir/two.png" "$dir/neg.png" Negative >/dev/null 2>&1
  "$CVL" effect "$dir/two.png" "$dir/blur.png" "Gaussian Blur" --slider1 50 >/dev/null 2>&1
  k=0
  for v in 7 7 8; do
    k=$((k + 1))
    "$CVL" effect "$dir/two.png" "$dir/noise$v.png" "Add Uniform Noise" --slider1 300 --slider2 1000 --variant $v >/dev/null 2>&1
    cp "$dir/noise$v.png" "$dir/noise$v-$k.png"
  done
  verdict=$($PY - "$dir" <<'PYEOF'
import glob, sys
from PIL import Image
d = sys.argv[1]
o = lambda f: Image.open(f).convert("RGBA")
out = []
neg = o(d + "/neg.png")
out.append("negative" if neg.getpixel((5, 5)) == (55, 155, 205, 255) and neg.getpixel((30, 5)) == (245, 235, 25, 255) else "not-negative")
b = o(d + "/blur.png")
mid = b.getpixel((19, 15))
out.append("blurred" if b.getpixel((2, 15)) == (200, 100, 50, 255) and 10 < mid[0] < 200 and 20 < mid[2] < 230 else "not-blurred")
sevens = [o(f).tobytes() for f in sorted(glob.glob(d + "/noise7-*.png"))]
eight = o(d + "/noise8.png").tobytes()
same = len(sevens) == 2 and sevens[0] == sevens[1]
out.append("seeded" if same and sevens[0] != eight and sevens[0] != o(d + "/two.png").tobytes() else "not-seeded")
print(" ".join(out))
PYEOF
)
  for want in negative blurred seeded; do
    check "effect on a file: $want ($verdict)" grep -qw "$want" <<<"$verdict"
  done
fi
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
def window(x, y, w, h):
    return [im.getpixel((i, j)) for i in range(x, x + w) for j in range(y, y + h)]
def specks(win):
    # pixels well above the window's median lightness: paper showing through grit
    lum = sorted(sum(p) / 3 for p in win)
    med = lum[len(lum) // 2]
    return sum(1 for v in lum if v > med + 50) / len(lum)
ground = window(*feat["grit"])
earth = sum(1 for p in ground if p[0] > p[2] + 40) / len(ground)
x, y, w, h = feat["smear"]
sky = window(x, feat["sky-top"][1], w // 2, h // 2)  # high in the sky, left of the sun
out.append("grit" if specks(ground) > 0.01 and earth > 0.5 and specks(sky) < 0.002 else "no-grit")
top, haze = im.getpixel(tuple(feat["sky-top"])), im.getpixel(tuple(feat["sky-haze"]))
out.append("sky" if top[2] > top[0] + 60 and haze[0] > top[0] + 40 else "no-sky")
lum = [sum(p) / 3 for p in window(*feat["smear"])]
between = sum(1 for v in lum if 115 <= v <= 165) / len(lum)
out.append("smeared" if between > 0.05 else "not-smeared")
inside = im.getpixel(tuple(feat["sun-inside"]))
outside = im.getpixel(tuple(feat["sun-outside"]))
sunlit = lambda p: p[0] > 235 and p[1] > 200
out.append("masked-edge" if sunlit(inside) and not sunlit(outside) else "no-masked-edge")
# the gradient: a glow around the sun, warmer than the same sky further off
halo, far = im.getpixel(tuple(feat["halo"])), im.getpixel(tuple(feat["halo-far"]))
out.append("halo" if halo[0] > far[0] + 20 else "no-halo")
# the bucket: water inside the shore, earth beside it (the fill did not leak)
water, beside = im.getpixel(tuple(feat["water"])), im.getpixel(tuple(feat["beside-pond"]))
out.append("pond" if water[2] > water[0] + 30 and beside[0] > beside[2] + 40 else "no-pond")
# the wand: a glint on the water, and none where its stroke ran past the shore
glint, clipped = im.getpixel(tuple(feat["glint"])), im.getpixel(tuple(feat["glint-clipped"]))
bright = lambda p: p[0] > 215 and p[1] > 195
out.append("wand" if bright(glint) and not bright(clipped) else "no-wand")
# the text: cream letters in the corner and none beside them
cream = lambda win: sum(1 for p in win if abs(p[0] - 238) <= 6 and abs(p[1] - 226) <= 6 and abs(p[2] - 196) <= 6)
out.append("signed" if cream(window(*feat["signature"])) >= 15 and cream(window(*feat["unsigned"])) <= 2 else "unsigned")
zoom = Image.open(d + "/demo-zoom.png"); small = Image.open(d + "/demo-small.png")
out.append("views" if zoom.size == (im.size[0] // 2, im.size[1] // 2) and small.size == (im.size[0] // 4, im.size[1] // 4) else "bad-views")
print(" ".join(out))
PYEOF
)
  for want in grit sky smeared masked-edge halo pond wand signed views; do
    # the whole word: "no-grit" must not pass for "grit"
    check "demo shows $want ($verdict)" test "${verdict/#$want /}" != "$verdict" -o \
      "${verdict/% $want/}" != "$verdict" -o "${verdict/ $want / }" != "$verdict"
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
printf '1554\r\nDescription\r\n1\r\n \r\nRandomSeed\r\n1\r\nFilter\r\nLua Filter\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n%s\r\nScriptEnd\r\n' "$dir/loop.lua" >"$dir/code.srp"
rm -f "$dir/ready"
"$CVL" replay "$dir/code.srp" -o "$dir/code.png" --size 20x20 >/dev/null 2>"$dir/err"; rc=$?
check "replay runs no script named by the file" test $rc -eq 0 -a ! -e "$dir/ready"
check "replay says it refused" grep -q 'refused' "$dir/err"
echo "not a script" >"$dir/no.srp"
"$CVL" replay "$dir/no.srp" -o "$dir/no.png" 2>/dev/null; check "replay refuses other files" test $? -eq 1

# A recorded stroke: a first frame, one every N dabs, and the finished stroke.
"$CVL" record 2>/dev/null; check "record without a path exits 2" test $? -eq 2
"$CVL" record "$dir/r.gif" --every 0 2>/dev/null; check "record --every 0 exits 2" test $? -eq 2
"$CVL" record "$dir/r.gif" --size 64x48 --every 3 --delay 50 >"$dir/rec.txt" 2>/dev/null
check "record exits 0" test $? -eq 0
check "record writes the GIF" test -s "$dir/r.gif"
frames=$(sed -n 's/.*: \([0-9]*\) frames.*/\1/p' "$dir/rec.txt")
if command -v identify >/dev/null; then
  check "record GIF has its frames and delays" test "$(identify -format '%T %w %h\n' "$dir/r.gif" | sort | uniq -c | tr -s ' ')" = " $frames 5 64 48"
  check "record GIF has more than two frames" test "${frames:-0}" -gt 2
elif [ -n "${CI:-}" ] && [ "${CI}" != 0 ] && [ "${CI}" != false ]; then
  check "ImageMagick's identify is installed (required in CI)" false
else
  echo "skipped: ImageMagick's identify is not installed, the recorded GIF is not read back"
fi
"$CVL" record "$dir/missing/r.gif" >/dev/null 2>"$dir/err"; rc=$?
check "record into a missing folder fails" test $rc -eq 1
check "record says why" grep -q "record" "$dir/err"
# The gallery: one labelled tile for every effect.
/usr/bin/convert -size 40x30 gradient:'rgb(250,200,40)-rgb(20,60,200)' "$dir/grad.png"
"$CVL" gallery --help | grep -q "tile"; check "gallery help" test $? -eq 0
"$CVL" gallery "$dir/grad.png" 2>/dev/null; check "gallery without OUT exits 2" test $? -eq 2
"$CVL" gallery "$dir/grad.png" "$dir/g.png" --tile 2 2>/dev/null; check "gallery refuses a tiny tile" test $? -eq 2
"$CVL" gallery "$dir/none.png" "$dir/g.png" 2>"$dir/err"; rc=$?
check "gallery of a missing file exits 1" test $rc -eq 1
check "gallery names the missing file" grep -q "none.png" "$dir/err"
"$CVL" gallery "$dir/grad.png" "$dir/g.png" --tile 16 --columns 20 >/dev/null 2>"$dir/err"; rc=$?
check "gallery exits 0" test $rc -eq 0
check "gallery counts its progress" grep -q "gallery: 218/218" "$dir/err"
count=$("$CVL" effect --list | tail -1 | cut -d' ' -f3)
if has_pil; then
  verdict=$($PY - "$dir/g.png" "$count" <<'PYEOF'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
n = int(sys.argv[2])
# 16 x 12 tiles in cells of 24 x 40 (the tile, two label lines, margins), 20 a row.
cols, cw, ch = 20, 24, 40
rows = (n + cols - 1) // cols
out = ["size" if im.size == (cols * cw, rows * ch) else "bad-size-%dx%d" % im.size]
tiles = [im.crop((i % cols * cw + 4, i // cols * ch + 4, i % cols * cw + 20, i // cols * ch + 16)).tobytes() for i in range(n)]
# "Copy to Buffer" (the first) keeps the picture; most effects change it.
changed = sum(t != tiles[0] for t in tiles)
out.append("changed" if changed > n * 2 // 3 else "changed-only-%d" % changed)
# "Lua Filter" (the one before last) ran the shipped sepia script.
out.append("lua" if tiles[n - 2] != tiles[0] else "lua-unchanged")
# Each label is drawn in dark grey under its tile.
label = im.crop((4, 4 + 12 + 3, 20, 4 + 12 + 10))
out.append("label" if min(label.getdata())[0] < 60 else "no-label")
print(" ".join(out))
PYEOF
)
  for want in size changed lua label; do
    check "gallery shows $want ($verdict)" grep -qw "$want" <<<"$verdict"
  done
fi
"$CVL" gallery "$dir/grad.png" "$dir/nodir/g.png" --tile 16 >/dev/null 2>&1
check "gallery that cannot write exits 1" test $? -eq 1
"$CVL" info --missing >/dev/null 2>"$dir/err"
check "probing the effects prints nothing on stderr" test ! -s "$dir/err"

echo "$passes passed, $fails failed"
test $fails -eq 0
