#!/bin/sh
# Runs bench_production on SQLite files and on a throwaway PostgreSQL cluster of its own:
#   bench/production/run_production.sh [BUILD_FOLDER] [WRITES] [HISTORY_RECORDS] [sqlite|postgresql|both]
# history runs beside sqlite3 / psql on the same SELECT; DRAVINA_BEFORE=PATH runs another dravina
# beside them too, HISTORY_RUNS=N takes the best of N runs of each.
# The cluster keeps fsync on (its default); initdb's --no-sync only skips syncing initdb's own
# files. As root the server runs as nobody.
set -eu

build=${1:-build}
writes=${2:-10000}
records=${3:-1000000}
stores=${4:-both}
bench="$build/bench/production/bench_production"
pgbin=${PGBIN:-/usr/lib/postgresql/15/bin}
port=54329

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-production.XXXXXX")
pg=""
cleanup() {
    if [ -n "$pg" ] && [ -f "$pg/data/postmaster.pid" ]; then
        as_server "$pgbin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$work" ${pg:+"$pg"}
}
trap cleanup EXIT INT TERM

as_server() {
    if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

# dravina history reads this station's settings and queue: keep them out of the user's.
export TMPDIR="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

if [ "$stores" != postgresql ]; then
    echo "== SQLite (files in $work, $(df -T "$work" | awk 'NR==2 {print $2}'))"
    "$bench" write "$work/write.sqlite" "$writes"
    "$bench" open "$work/write.sqlite" 1000
    "$bench" insert "$work/insert.sqlite" "$writes"
    "$bench" fill "$work/history.sqlite" "$records"
    echo "  file: $(du -h "$work/history.sqlite" | cut -f1)"
    "$bench" history "$work/history.sqlite" "$records"
fi

if [ "$stores" != sqlite ]; then
    pg=$(mktemp -d /tmp/bench-production-pg.XXXXXX)
    [ "$(id -u)" = 0 ] && chown nobody "$pg"
    as_server "$pgbin/initdb" -D "$pg/data" --auth=trust -U postgres --no-sync -E UTF8 \
        --locale=C.UTF-8 >/dev/null
    as_server "$pgbin/pg_ctl" -D "$pg/data" -l "$pg/log" -w \
        -o "-c listen_addresses='' -c unix_socket_directories='$pg' -p $port" start >/dev/null
    at="postgresql://postgres@localhost:$port"
    # The reference for history: this server's own psql, not the wrapper that picks one.
    export PSQL="$pgbin/psql"
    for db in write insert history; do
        "$pgbin/createdb" -h "$pg" -p "$port" -U postgres "bench_$db"
    done
    echo "== PostgreSQL $("$pgbin/postgres" --version | awk '{print $3}'), fsync" \
        "$("$pgbin/psql" -h "$pg" -p "$port" -U postgres -Atc 'SHOW fsync' bench_write)," \
        "synchronous_commit" \
        "$("$pgbin/psql" -h "$pg" -p "$port" -U postgres -Atc 'SHOW synchronous_commit' bench_write)"
    "$bench" write "$at/bench_write?host=$pg" "$writes"
    "$bench" open "$at/bench_write?host=$pg" 1000
    "$bench" insert "$at/bench_insert?host=$pg" "$writes"
    "$bench" fill "$at/bench_history?host=$pg" "$records"
    echo "  database: $("$pgbin/psql" -h "$pg" -p "$port" -U postgres -Atc \
        "SELECT pg_size_pretty(pg_database_size('bench_history'))" bench_history)"
    "$bench" history "$at/bench_history?host=$pg" "$records"
fi
