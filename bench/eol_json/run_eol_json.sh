#!/bin/sh
# Time and peak RSS of `dravina eol write` refusing hostile change files, none of which may cost
# more than 1 s or 64 MB; the ECU is never reached, so no port is needed.
#   bench/eol_json/run_eol_json.sh [BUILD_FOLDER]
set -eu

build=${1:-build}
dravina="$build/console/shell/dravina"
messages="$(dirname "$0")/../../console/data/English.dvl"
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-eol-json.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

mb100=104857600
# 100 MB of blanks inside one valid object.
{ printf '{"map_id": 1'; head -c $mb100 /dev/zero | tr '\0' ' '; printf '}'; } >"$work/blanks.json"
# 100 MB in one string value.
{ printf '{"frame_number": "'; head -c $mb100 /dev/zero | tr '\0' 'A'; printf '"}'; } >"$work/string.json"
# 100 MB of new lines: the line of the refusal is counted only up to the bound.
head -c $mb100 /dev/zero | tr '\0' '\n' >"$work/lines.json"
# Just under the bound: 5 000 keys given twice, and objects nested as deep as it allows.
awk 'BEGIN { printf "{"; for (i = 0; i < 5000; i++) printf "\"k%d\": 1, ", i % 2500; print "\"x\": 1}" }' \
    >"$work/duplicates.json"
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "["; for (i = 0; i < 30000; i++) printf "]" }' \
    >"$work/nested.json"

printf '%-16s %8s %10s %6s  %s\n' file seconds "peak RSS" status "first line of the refusal"
for f in blanks string lines duplicates nested /dev/zero; do
    case $f in /*) file=$f ;; *) file="$work/$f.json" ;; esac
    set +e
    /usr/bin/time -f '%e %M' -o "$work/time" "$dravina" eol write "$file" --messages "$messages" \
        >/dev/null 2>"$work/err"
    status=$?
    set -e
    # time writes "Command exited with non-zero status N" first.
    read -r seconds kb <<EOT
$(tail -n 1 "$work/time")
EOT
    printf '%-16s %8s %7s MB %6s  %s\n' "$(basename "$file")" "$seconds" \
        "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')" "$status" "$(head -n 1 "$work/err" | cut -c 1-90)"
done
