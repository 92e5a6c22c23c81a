#!/usr/bin/env bash
# Runs one example in a fresh folder, then checks the pictures it wrote.
#   run_example.sh EXAMPLE DIR PYTHON CHECKER [CHECK ARGS...]
set -eu
exe=$1 dir=$2 py=$3 checker=$4
shift 4
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
"$exe"
exec "$py" "$checker" "$@"
