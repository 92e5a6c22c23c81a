#!/usr/bin/env bash
# Dependencies run one way: exports -> lifecycle -> subsystems -> floors.
#
#   floors:     platform < core < toolkit
#   subsystems: layers < history, mask < exchange < imaging < brush, scripting
#   above them: lifecycle (what orchestrates several), then the exports files
#
# Every folder of the engine has a rank. A file may include a header of its own
# folder or of a folder ranked below it, and a file that is not an exports file
# may call a C export (through corvlib.h) only when that export is defined in
# its own folder or below. Exports files (exports.cpp, *_exports.cpp) stand
# above every subsystem. The one exception: core/engine.h composes the
# subsystems' plain-data state.h records into the one engine state.
#
# Prints every edge that runs the wrong way and fails when there is one.
#   tests/check_includes.sh [SOURCE_DIR]
set -u
cd "${1:-.}" || exit 2

folders=(platform core toolkit layers history mask exchange scripting imaging brush lifecycle)
files=$(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) 2>/dev/null | sort)
[ -n "$files" ] || { echo "no sources under $(pwd)" >&2; exit 2; }

# One pass of awk over every file: first where each C export is defined, then
# every include and every call of an export that crosses folders.
# shellcheck disable=SC2086
awk '
function rank(d) {
  if (d == "platform") return 0; if (d == "core") return 1; if (d == "toolkit") return 2
  if (d == "layers") return 3; if (d == "history" || d == "mask") return 4
  if (d == "exchange") return 5; if (d == "imaging") return 6
  if (d == "brush" || d == "scripting") return 7
  if (d == "lifecycle") return 8
  return -1
}
function folder(path) { sub(/\/.*/, "", path); return path }
function exportsFile(path) { sub(/.*\//, "", path); return path == "exports.cpp" || path ~ /_exports\.cpp$/ }
FNR == 1 { pass = (FILENAME == first) ? pass + 1 : pass; if (pass == 0) { first = FILENAME; pass = 1 } }
pass == 1 {
  line = $0
  while (match(line, /CVL_EXPORT[^(]*[ *]CVL_[A-Za-z0-9_]*\(/)) {
    def = substr(line, RSTART, RLENGTH - 1); sub(/.*[ *]/, "", def)
    where[def] = folder(FILENAME)
    line = substr(line, RSTART + RLENGTH)
  }
  next
}
{
  dir = folder(FILENAME); from = exportsFile(FILENAME) ? 9 : rank(dir)
  if ($0 ~ /^[ \t]*#[ \t]*include[ \t]*"[^"]*\//) {
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
    top = folder(inc)
    if (top != dir && rank(top) >= 0) {
      edges++
      state = (FILENAME == "core/engine.h" && inc ~ /\/state\.h$/)
      if (!state && rank(top) >= from) { print "upward include: " FILENAME " -> " inc; bad = 1 }
    }
    next
  }
  if (from == 9 || $0 ~ /CVL_EXPORT/) next
  line = $0; sub(/\/\/.*/, "", line)
  while (match(line, /CVL_[A-Za-z0-9_]*\(/)) {
    name = substr(line, RSTART, RLENGTH - 1); line = substr(line, RSTART + RLENGTH)
    if (!(name in where) || where[name] == dir || seen[FILENAME, name]++) continue
    edges++
    if (rank(where[name]) >= from) { print "upward call: " FILENAME " -> " name " (" where[name] ")"; bad = 1 }
  }
}
END { print edges + 0 " edges between folders checked"; exit bad }
' $files $files
