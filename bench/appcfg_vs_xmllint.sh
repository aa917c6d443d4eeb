#!/usr/bin/env bash
# Times AppCfg's Load against `xmllint --noout` on the same generated document.
#   bench/appcfg_vs_xmllint.sh [BENCH_BINARY] [RECORDS]
# BENCH_BINARY defaults to build-config/bench/bench_appcfg, RECORDS to 100000.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary="${1:-$top/build-config/bench/bench_appcfg}"
records="${2:-100000}"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
file="$folder/large.cfg"

"$binary" --write "$records" "$file"
appcfg=$("$binary" --time-load "$file")
xmllint_best=""
for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    xmllint --noout "$file"
    end=$(date +%s%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')
    if [[ -z "$xmllint_best" ]] || awk -v t="$took" -v b="$xmllint_best" 'BEGIN { exit !(t < b) }'; then
        xmllint_best=$took
    fi
done
size=$(stat -c %s "$file")
echo "document: $records records x 8 fields, $size bytes"
echo "AppCfg Load (best of 5):       ${appcfg} s"
echo "xmllint --noout (best of 5):   ${xmllint_best} s"
awk -v a="$appcfg" -v x="$xmllint_best" 'BEGIN { printf "ratio AppCfg / xmllint:        %.2f\n", a / x }'
