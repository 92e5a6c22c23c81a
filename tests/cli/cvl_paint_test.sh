#!/usr/bin/env bash
# cvl paint under a virtual X server: synthetic input paints two strokes on two
# layers, undoes and redoes the second, and saves; the file must show both.
set -euo pipefail
cvl=$1
if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: Xvfb is not installed"
  [ "${CI:-}" = "true" ] && { echo "Xvfb is part of the set-up: failing in CI"; exit 1; }
  exit 77  # reported as skipped
fi
work=$(mktemp -d)
xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")

cat > "$work/events" <<'EV'
down 40 60
move 120 62
move 200 64
move 280 66
up
key n
key m
key 2
key c
down 40 200
move 280 200
up
key ctrl+z
key ctrl+y
key ctrl+s
EV
# Under the sanitizers the window system's own libraries (the session bus
# that SDL opens) leave blocks behind at exit; the engine's exports the window
# calls are checked for leaks by the rest of the suite.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" timeout 60 "$cvl" paint --size 320x240 --events "$work/events" "$work/painting.png"
[ -s "$work/painting.png" ] || { echo "no painting saved"; exit 1; }

/usr/bin/python3 - "$work/painting.png" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
assert im.size == (320, 240), im.size
def px(x, y): return im.getpixel((x, y))
paper = px(5, 5)
assert paper[0] > 240 and paper[1] > 240, paper              # paper where nothing was painted
blue = px(160, 63)
assert blue[2] > 120 and blue[0] < 100, blue                 # the first stroke, blue
reds = [px(x, y) for x in range(60, 260, 3) for y in range(194, 206)]
assert sum(1 for r, g, b in reds if r > 150 and g < 110) > 50, "no red grit on the second layer"
print("painted: blue", blue, "paper", paper)
PY
echo "cvl paint: strokes painted under Xvfb and saved"
