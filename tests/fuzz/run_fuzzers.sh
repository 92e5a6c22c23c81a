#!/usr/bin/env bash
# Builds the libFuzzer targets (the whole engine with clang, coverage, ASan
# and UBSan) in their own build folder and runs each over a copy of its
# committed seeds for SECONDS, then prints its runs and coverage.
#   tests/fuzz/run_fuzzers.sh [BUILD_DIR] [SECONDS] [TARGET...]
# Without clang the run is skipped, and fails where CI=true.
# The goal: every target at a stable coverage figure after at least ten
# minutes in total with no finding open (./run fuzz 600).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-fuzz}")
seconds=${2:-4}
shift 2 2>/dev/null || shift $#
if ! command -v clang++ >/dev/null; then
  echo "fuzz: SKIPPED, clang++ is not installed" >&2
  [ "${CI:-}" = "true" ] && { echo "fuzz: clang is part of the CI set-up: failing" >&2; exit 1; }
  exit 0
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVLIB_FUZZ=ON \
  -DCORVLIB_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_targets >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/tests/fuzz/fuzz_*; do targets+=("$(basename "$bin" | sed 's/^fuzz_//')"); done
fi
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1
status=0
for name in "${targets[@]}"; do
  mkdir -p "$work/$name"
  [ -d "$root/tests/fuzz/corpus/$name" ] && cp "$root/tests/fuzz/corpus/$name/"* "$work/$name/" 2>/dev/null || true
  [ -n "$(ls -A "$work/$name")" ] || echo "fuzz_$name: no seeds in tests/fuzz/corpus/$name/" >&2
  if (cd "$work" && TMPDIR="$work" "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2560 -max_len=16384 -print_final_stats=1 "$work/$name" >"$work/$name.log" 2>&1); then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo 0)
    cov=$(grep -oE '(DONE|pulse|NEW|REDUCE|INITED) +cov: [0-9]+ ft: [0-9]+' "$work/$name.log" | tail -1 |
          sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+)/cov \1, features \2/')
    echo "fuzz_$name: ${runs} runs in ${seconds} s, ${cov:-no coverage figure}"
  else
    echo "fuzz_$name: FAILED" >&2
    grep -E 'ERROR|SUMMARY|runtime error|#[0-9]+ 0x' "$work/$name.log" | head -30 >&2
    mkdir -p "$root/build-fuzz-findings"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$root/build-fuzz-findings/" 2>/dev/null || true
    status=1
  fi
done
[ $status -eq 0 ] || echo "fuzz: findings copied to build-fuzz-findings/" >&2
exit $status
