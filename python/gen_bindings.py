#!/usr/bin/env python3
"""Writes the ctypes prototypes of every export declared in corvlib.h.

usage: gen_bindings.py corvlib.h _bindings.py

Each declaration of the header stands on one line ending in ");". The output
maps every export to its result type and its parameters (type and name), so
that the package never states a prototype a second time.
"""
import re
import sys

DECL = re.compile(r"^([A-Za-z_][A-Za-z_0-9 \*]*?)\s*\b(CVL_[A-Za-z_0-9]+|BankAdrs)\s*\((.*)\);\s*$")

# C types of the header, as the names of the ctypes the package uses.
TYPES = {
    "void": "None",
    "int32_t": "ctypes.c_int32",
    "uint32_t": "ctypes.c_uint32",
    "int16_t": "ctypes.c_int16",
    "uint16_t": "ctypes.c_uint16",
    "uint8_t": "ctypes.c_uint8",
    "int": "ctypes.c_int",
    "float": "ctypes.c_float",
    "double": "ctypes.c_double",
    "char": "ctypes.c_char",
}
POINTERS = {
    "char": "ctypes.c_char_p",
    "void": "ctypes.c_void_p",
}


def ctype(text):
    text = text.replace("const", " ").strip()
    stars = text.count("*")
    base = text.replace("*", " ").split()
    if not base:
        raise ValueError("no type in %r" % text)
    base = base[-1]
    if stars == 0:
        return TYPES[base]
    if stars == 1 and base in POINTERS:
        return POINTERS[base]
    # Other pointers (pixel buffers, planes, out-values) pass as addresses, so a
    # numpy array, a bytearray or a ctypes object can stand behind them.
    return "ctypes.c_void_p"


def parse_param(text):
    text = text.strip()
    if text in ("void", ""):
        return None
    m = re.match(r"^(.*?)([A-Za-z_][A-Za-z_0-9]*)$", text)
    if not m or not m.group(1).strip():
        return ctype(text), "arg"
    return ctype(m.group(1)), m.group(2)


def main(header, out):
    exports = []
    version = {}
    with open(header, encoding="utf-8") as f:
        for line in f:
            v = re.match(r"^#define CORVLIB_VERSION_(MAJOR|MINOR|PATCH) (\d+)", line)
            if v:
                version[v.group(1)] = int(v.group(2))
            m = DECL.match(line.strip())
            if not m:
                continue
            result = m.group(1).strip()
            params = [p for p in (parse_param(x) for x in m.group(3).split(",")) if p]
            exports.append((m.group(2), ctype(result), params))
    if len(exports) < 300:
        raise SystemExit("gen_bindings: only %d declarations found in %s" % (len(exports), header))
    with open(out, "w", encoding="utf-8") as f:
        f.write("# Generated from corvlib.h by gen_bindings.py; do not edit.\n")
        f.write("import ctypes\n\n")
        f.write("VERSION = (%d, %d, %d)\n\n" % (version["MAJOR"], version["MINOR"], version["PATCH"]))
        f.write("# name: (result type, ((parameter type, parameter name), ...))\n")
        f.write("PROTOTYPES = {\n")
        for name, result, params in exports:
            ps = "".join("(%s, %r), " % p for p in params)
            f.write("    %r: (%s, (%s)),\n" % (name, result, ps))
        f.write("}\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
