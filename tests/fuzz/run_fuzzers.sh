#!/usr/bin/env bash
# Builds the decoders' libFuzzer targets with clang in their own build folder
# and runs each for a few seconds over a copy of its committed seed corpus.
#   tests/fuzz/run_fuzzers.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-fuzz}")
seconds=${2:-4}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not installed, skipped" >&2
  exit 0
fi
cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for corpus in "$root"/tests/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  mkdir -p "$work/$name"
  cp "$corpus"* "$work/$name/"
  if (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$build/fuzz_$name" -max_total_time="$seconds" \
        -rss_limit_mb=3000 -max_len=8192 -print_final_stats=0 "$work/$name" >"$work/$name.log" 2>&1); then
    echo "fuzz_$name: $(grep -o 'Done [0-9]* runs' "$work/$name.log" | tail -1)"
  else
    echo "fuzz_$name: FAILED" >&2
    tail -40 "$work/$name.log" >&2
    status=1
  fi
done
exit $status
