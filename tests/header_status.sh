#!/usr/bin/env bash
# The header tells a host what is built: every export marked "Not built yet"
# is missing from the library and every missing export is so marked, and the
# effect names it lists by family are the engine's, each under "built" or
# "not built yet" as the engine has it.
#   header_status.sh CVL HEADER
set -u
cvl=$1 header=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

"$cvl" info --missing >"$dir/info" || { echo "cvl info failed"; exit 1; }
"$cvl" effect --list >"$dir/list" || { echo "cvl effect --list failed"; exit 1; }

# Exports: the declaration that follows a comment opening with "Not built yet.".
awk '/^\/\*\* Not built yet\./ { mark = 1; next }
     mark && match($0, /[A-Za-z_][A-Za-z0-9_]*\(/) { print substr($0, RSTART, RLENGTH - 1) }
     { mark = 0 }' "$header" | sort >"$dir/marked"
sed -n 's/^  missing \(CVL_[A-Za-z0-9_]*\)$/\1/p; s/^  missing \(BankAdrs\)$/\1/p' "$dir/info" | sort >"$dir/missing"
if ! diff -u --label "marked Not built yet in the header" --label "missing from the library" \
        "$dir/marked" "$dir/missing"; then
    echo "FAIL: the header's \"Not built yet\" marks differ from what the library lacks"
    fail=1
fi

# Effects: the list between "Effect names by family" and the group's "@{".
# A line " * - Title:" opens a family, " *   - built:" and " *   - not built yet:"
# open its two lists, and the quoted names that follow belong to them.
awk '/Effect names by family/ { on = 1; next }
     on && /@\{/ { exit }
     !on { next }
     /^ \* - / { family = $0; sub(/^ \* - /, "", family); sub(/[:(].*$/, "", family); sub(/ +$/, "", family); status = ""; next }
     /^ \*   - built:/ { status = "built" }
     /^ \*   - not built yet:/ { status = "not built" }
     { line = $0
       while (match(line, /"[^"]+"/)) {
           printf "%s|%s|%s\n", substr(line, RSTART + 1, RLENGTH - 2), family, status
           line = substr(line, RSTART + RLENGTH)
       } }' "$header" >"$dir/header_effects"

# The family titles of the header against the families the engine names.
cat >"$dir/families" <<'EOF'
Buffer commands|buffer
The engine's own filters|own filter
Tone and colour|tone and colour
Blur, sharpen, noise and edges|blur, sharpen, noise, edges
Artistic|artistic
Distortions|distortion
Generators, textures, scripts and plug-ins|generator, texture, script
EOF
awk -F'|' 'NR == FNR { fam[$1] = $2; next }
           { f = ($2 in fam) ? fam[$2] : "unknown family \"" $2 "\""; print $1 "|" f "|" $3 }' \
    "$dir/families" "$dir/header_effects" | sort >"$dir/have"
awk '{ name = substr($0, 1, 37); sub(/ +$/, "", name)
       family = substr($0, 38, 31); sub(/ +$/, "", family)
       status = substr($0, 69); sub(/^ +/, "", status); sub(/ +$/, "", status)
       if (status == "built" || status == "not built") print name "|" family "|" status }' \
    "$dir/list" | sort >"$dir/want"
if [ "$(wc -l <"$dir/want")" -ne 218 ]; then
    echo "FAIL: cvl effect --list names $(wc -l <"$dir/want") effects, not 218"
    fail=1
fi
if ! diff -u --label "the header's effect list (name|family|status)" --label "the engine's effects" \
        "$dir/have" "$dir/want"; then
    echo "FAIL: the header's effect names differ from the engine's (see the lines above)"
    fail=1
fi
[ "$fail" -eq 0 ] && echo "header: $(wc -l <"$dir/marked") exports marked not built, $(wc -l <"$dir/have") effect names, all as built"
exit "$fail"
