#!/bin/sh
# The recordings viewer's bounds: recordings at and past each bound, each read by
#   dravina view FILE --csv OUT
# (the viewer's own reading, without a window), with its outcome, time and peak resident set:
#   bench/recordings/run_recording_bounds.sh [BUILD_FOLDER]
# Goal: every refusal under 1 s and 64 MB; a recording within the bounds is read and written
# out whole.
set -eu

build=${1:-build}
dravina="$build/console/shell/dravina"
[ -x "$dravina" ] || dravina="$build/dravina"
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-recordings.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# columns LINES FIELD: a header of COLUMNS names, then LINES lines of COLUMNS copies of FIELD.
make() {
    awk -v c="$1" -v n="$2" -v f="$3" 'BEGIN {
        h = ""; for (i = 0; i < c; i++) h = h "q" i "\t"; printf "%s\r\n", h;
        l = f; for (i = 1; i < c; i++) l = l "\t" f; l = l "\r\n";
        for (i = 0; i < n; i++) printf "%s", l }'
}

row() {
    file="$work/$2.tut"
    size=$(stat -c %s "$file")
    status=0
    /usr/bin/time -o "$work/time" -f '%e %M' \
        "$dravina" view "$file" --csv "$work/out.csv" 2>"$work/err" || status=$?
    name=$1
    # A failed run's first line says so; the figures are on the last.
    set -- $(tail -n 1 "$work/time")
    seconds=$1
    kb=$2
    said=$(head -n 1 "$work/err" | sed 's/^dravina: //')
    [ -n "$said" ] || said="read, CSV written"
    printf '| %s | %s MB | %s | %s | %s s | %s MB |\n' "$name" \
        "$(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1e6 }')" "$status" "$said" "$seconds" \
        "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')"
    rm -f "$work/out.csv" "$file"
}

echo '| recording | size | status | outcome | time | peak RSS |'
echo '|---|---|---|---|---|---|'
make 511 1000 12.5 >"$work/c511.tut"; row "511 columns, 1000 lines" c511
make 512 1 12.5 >"$work/c512.tut"; row "512 columns" c512
make 5000 1000 12.5 >"$work/c5000.tut"; row "5000 columns, 1000 lines" c5000
make 10 419430 1 >"$work/v4m.tut"; row "10 columns, 419430 lines (4194300 values)" v4m
make 10 419431 1 >"$work/v4m1.tut"; row "10 columns, 419431 lines" v4m1
make 1 8000000 1 >"$work/v8m.tut"; row "1 column, 8000000 lines" v8m
make 12 250000 1234.56 >"$work/s24.tut"; row "12 columns of 1234.56, 250000 lines" s24
make 12 1500000 1234.56 >"$work/s100.tut"; row "12 columns of 1234.56, 1500000 lines" s100
