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

echo "$passes passed, $fails failed"
test $fails -eq 0
