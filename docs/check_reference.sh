#!/usr/bin/env bash
# Generates the reference from the public header into OUT and fails when
# doxygen warns (an export without its comment, a broken command).
#   check_reference.sh SOURCE_DIR OUT
set -eu
src=$1 out=$2
mkdir -p "$out"
cd "$src"
{ cat docs/Doxyfile; echo "OUTPUT_DIRECTORY = $out"; echo "WARN_LOGFILE = $out/warnings.log"; } | doxygen - >/dev/null
if [ -s "$out/warnings.log" ]; then
  cat "$out/warnings.log"
  exit 1
fi
