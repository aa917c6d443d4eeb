#!/bin/sh
# Kills dravina identify and fessolt --download with SIGKILL at random points, each run writing
# into a store of its own, and counts what every run left there:
#   bench/production/kill_records.sh [BUILD_FOLDER] [RUNS_EACH]
# A run may leave no row (killed before its start was written), one `started` row, or one
# complete row; two rows, or a success printed over a `started` row, is a fault.
set -eu

build=$(cd "${1:-build}" && pwd)
runs=${2:-200}
dravina="$build/console/shell/dravina"
fessolt="$build/flasher/fessolt"
ecusim="$build/tools/ecusim/ecusim"
here=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/kill-records.XXXXXX")
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
cd "$work"
cp "$here/console/data/English.dvl" "$here/console/data/CNS_DEMO0001\$01.DCN" .
srec_cat -generate 0 0x4000 -repeat-string "KILL-RECORDS" -o image.kpg -Motorola 2>/dev/null

# ecusim serves until its standard input ends: a pipe held open here.
mkfifo hold
exec 3<>hold
# Each prints "ready DEVICE" once it serves.
device() {
    while ! grep -q '^ready ' "$1" 2>/dev/null; do sleep 0.1; done
    sed -n 's/^ready \([^ ]*\).*/\1/p' "$1" | head -n 1
}

# One run killed after a random time in [0, limit) ms; prints what its store holds.
run() {
    name=$1 limit=$2 n=$3
    shift 3
    store="$work/$name-$n.sqlite"
    # Each run meets a freshly powered ECU on a port of its own: a download killed midway
    # leaves the ECU in its kernel, and a kill leaves the port's exclusive flag set.
    if [ "$name" = download ]; then
        "$ecusim" flash --baud-pace --flash-out flash.bin <&3 >sim.log 2>&1 &
    else
        "$ecusim" console --device 'CNS_DEMO0001$01.DCN' --codes CAL00001,DEMO0001,VER00001 \
            --baud-pace 300 <&3 >sim.log 2>&1 &
    fi
    sim=$!
    set -- "$@" --port "COM1=$(device sim.log)"
    "$@" --record-db "$store" >"$work/out" 2>&1 &
    pid=$!
    delay=$(awk -v seed="$n$$" -v limit="$limit" 'BEGIN { srand(seed); printf "%.3f", rand() * limit / 1000 }')
    sleep "$delay"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    rm -f sim.log
    if [ ! -e "$store" ]; then
        echo none
        return
    fi
    [ -n "${KILL_RECORDS_SHOW:-}" ] && cat "$work/out" >&2
    rows=$("$dravina" history --json --record-db "$store")
    count=$(printf '%s\n' "$rows" | grep -c '"uuid":' || true)
    result=$(printf '%s\n' "$rows" | sed -n 's/.*"result": *"\([a-z]*\)".*/\1/p' | head -n 1)
    if [ "$count" -gt 1 ]; then
        echo "fault:$count-rows"
    elif [ "$count" -eq 0 ]; then
        echo none
    elif [ "$result" = started ] && grep -q "Completato con successo" "$work/out"; then
        echo "fault:success-over-started"
    else
        echo "$result"
    fi
}

tally() {
    name=$1 limit=$2
    shift 2
    start=$(date +%s)
    i=0
    while [ "$i" -lt "$runs" ]; do
        run "$name" "$limit" "$i" "$@"
        i=$((i + 1))
    done | sort | uniq -c | awk -v name="$name" '{ printf "%s %s=%s", (NR == 1 ? name ":" : ""), $2, $1 } END { print "" }'
    echo "  $runs runs in $(($(date +%s) - start)) s"
}

tally identify 1500 "$dravina" identify
tally download 6000 "$fessolt" --download image.kpg
