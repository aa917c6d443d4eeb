#!/bin/sh
# Each bounded input at its worst, through the program that reads it: its wall time and peak
# RSS (GNU time), and the first line of what the program says.
#   bench/bounds/run_bounds.sh [BUILD_FOLDER]
set -eu

build=${1:-build}
dravina="$build/console/shell/dravina"
bench="$build/bench/bounds/bench_bounds"
data=$(dirname "$0")/../../console/data

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-bounds.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME/dravina" "$XDG_DATA_HOME"

# "| what | seconds | peak RSS MB | first line said |"
measure() {
    what=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || true
    read -r seconds kb <<EOT
$(tail -n 1 "$work/time")
EOT
    said=$(cat "$work/out" "$work/err" | head -n 1 | cut -c1-150)
    echo "| $what | $seconds s | $((kb / 1024)).$((kb % 1024 * 10 / 1024)) MB | $said |"
}

# Zeros as many bytes of one letter: a long value without a line end.
letters() {
    head -c "$1" /dev/zero | tr '\0' "$2"
}

conf="$XDG_CONFIG_HOME/dravina/production.conf"
{ printf 'STATION='; letters 104857600 s; printf '\n'; } >"$conf"
measure "production.conf, 100 MB STATION" "$dravina" history
printf 'PRODUCTION_DB=/tmp/kept.sqlite\000.evil\n' >"$conf"
measure "production.conf, NUL in PRODUCTION_DB" "$dravina" history
rm -f "$conf"

# A start folder whose settings name the port, as the console writes them.
start="$work/start"
mkdir -p "$start"
cp "$data/English.dvl" "$start/"
settings() {
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE DOCCNSCFGTABLE [\n'
        printf '<!ELEMENT DOCCNSCFGTABLE (CNSCFGTABLE)>\n'
        printf '<!ELEMENT CNSCFGTABLE (CNSCFGTABLE_REC*)>\n<!ATTLIST CNSCFGTABLE NRECORDS CDATA #REQUIRED>\n'
        printf '<!ELEMENT CNSCFGTABLE_REC (CODICE_OGGETTO,FILE_NAME,NUMERO_POS)>\n'
        printf '<!ATTLIST CNSCFGTABLE_REC POS CDATA #REQUIRED>\n'
        printf '<!ELEMENT CODICE_OGGETTO (#PCDATA)>\n<!ELEMENT FILE_NAME (#PCDATA)>\n<!ELEMENT NUMERO_POS (#PCDATA)>\n'
        printf ']>\n<DOCCNSCFGTABLE>\n<CNSCFGTABLE NRECORDS="1">\n<CNSCFGTABLE_REC POS="0">\n'
        printf '<CODICE_OGGETTO><![CDATA[1]]></CODICE_OGGETTO>\n<FILE_NAME><![CDATA['
        printf '%s' "$1"
        [ -n "${3:-}" ] && letters "$3" x
        printf ']]></FILE_NAME>\n<NUMERO_POS><![CDATA[%s]]></NUMERO_POS>\n' "$2"
        printf '</CNSCFGTABLE_REC>\n</CNSCFGTABLE>\n</DOCCNSCFGTABLE>\n'
    } >"$start/C_Cns.cfg"
}
settings /dev/ 38400 10485760
measure "C_Cns.cfg, 10 MB port name" "$dravina" identify --start-folder "$start" \
    --messages "$start/English.dvl"
settings COM1 -5
measure "C_Cns.cfg, baud rate -5" "$dravina" identify --start-folder "$start" \
    --messages "$start/English.dvl"

trend="$work/trend"
mkdir -p "$trend"
letters 104857600 n >"$trend/Trend.lst"
measure "Trend.lst, 100 MB of one line" "$bench" "$trend"
yes "Engine speed [rpm]" | head -c 524000 >"$trend/Trend.lst"
measure "Trend.lst, 27 578 names in 512 KB" "$bench" "$trend"
{ letters 1000 a; printf '\n'; letters 2000 b; printf '\n'; } >"$trend/Trend.lst"
measure "Trend.lst, a line of 2 000 bytes" "$bench" "$trend"
