#!/usr/bin/env bash
# Installs the built tree into a fresh prefix and uses it as a host developer
# would: from C through pkg-config, from CMake through find_package, from
# Python, and the cvl command with its manual.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in include/corvlib.h lib/pkgconfig/corvlib.pc lib/cmake/corvlib/corvlibConfig.cmake bin/cvl \
         share/man/man1/cvl.1 share/bash-completion/completions/cvl; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
ls "$prefix"/lib/libcorvlib.so.0* >/dev/null
[ "$(readlink "$prefix/lib/libcorvlib.so")" = "libcorvlib.so.0" ] || { echo "libcorvlib.so is not a link to the soname"; exit 1; }

# C through pkg-config.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion corvlib)" = "$("$prefix/bin/cvl" --version | cut -d' ' -f2)" ]
cc "$src/host.c" -o "$work/host" $(pkg-config --cflags --libs corvlib) -Wl,-rpath,"$prefix/lib"
"$work/host"

# CMake through find_package.
cmake -S "$src/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_RPATH="$prefix/lib" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer"

# The command, from anywhere, finds its library through its own rpath.
loaded=$(cd "$work" && "$prefix/bin/cvl" info | sed -n 's/^library: //p')
[ "$(realpath "$loaded")" = "$(realpath "$prefix"/lib/libcorvlib.so.0)" ] || { echo "cvl runs on $loaded"; exit 1; }
man -l "$prefix/share/man/man1/cvl.1" >/dev/null 2>&1 || true

# Python.
PYTHONPATH=$prefix/lib/python3/dist-packages /usr/bin/python3 - "$prefix" <<'PY'
import sys
import numpy as np
import corvlib
from corvlib import _where
assert _where.LIBRARY.startswith(sys.argv[1]), _where.LIBRARY
with corvlib.Canvas(16, 16) as c:
    c.add_layer(2)
    c.load_layer(2, np.full((16, 16, 4), 200, np.uint8))
    assert (c.layer(2) == 200).all()
print("python: corvlib", corvlib.version())
PY
echo "installed and used from C, CMake and Python"
