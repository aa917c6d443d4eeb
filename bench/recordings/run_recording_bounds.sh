#!/bin/sh
# The recordings viewer's bounds: recordings at and past each bound, each read by
#   dravina view FILE --csv OUT
# (the viewer's own reading, without a window), with its outcome, time and peak resident set:
#   bench/recordings/run_recording_bounds.sh [BUILD_FOLDER]
# Goal: every refusal under 1 s and 64 MB; a recording within the bounds is read and written
# out whole (a day's recording at 50 frames/s of 12 quantities among them).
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
make 10 6710886 1 >"$work/v64m.tut"; row "10 columns, 6710886 lines (67108860 values)" v64m
make 10 6710887 1 >"$work/v64m1.tut"; row "10 columns, 6710887 lines" v64m1
make 1 100000000 1 >"$work/v100m.tut"; row "1 column, 100000000 lines" v100m
make 12 250000 1234.56 >"$work/s24.tut"; row "12 columns of 1234.56, 250000 lines" s24
make 12 4320000 1234.56 >"$work/day.tut"; row "12 columns of 1234.56, 4320000 lines (a day at 50 frames/s)" day
make 1 34000000 1234567890.123 >"$work/size.tut"; row "1 column of 1234567890.123, 34000000 lines" size
# One line of 2 MiB: a line longer than a device file's 511 columns can make.
awk 'BEGIN { printf "a\tb\r\n1"; for (i = 0; i < 2097152; i++) printf " "; printf "\t2\r\n" }' \
    >"$work/line.tut"; row "a line of 2 MiB" line
