#!/usr/bin/env bash
# Generates work-order plans of 20 MB and 200 MB (and 1 GB with ORVENTO_BENCH_1GB=1) in a
# temporary folder, times reading them against a bare parse, and removes them again.
# The generator is gen_workorder.py: ORVENTO_WORKORDER_GENERATOR names it, else it is looked for in
# a shared tools folder beside the checkout; without it this benchmark is skipped.
set -euo pipefail
dir=${1:-build/bench}
gen=${ORVENTO_WORKORDER_GENERATOR:-}
if [ -z "$gen" ]; then
    top=$(git rev-parse --show-toplevel 2>/dev/null || pwd)
    candidate="$top/../shared/tools/gen_workorder.py"
    [ -f "$candidate" ] && gen=$candidate
fi
if [ -z "$gen" ] || [ ! -f "$gen" ]; then
    echo "work-order bench skipped: set ORVENTO_WORKORDER_GENERATOR to gen_workorder.py"
    exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sizes="20 200"
[ -n "${ORVENTO_BENCH_1GB:-}" ] && sizes="$sizes 1000"
plans=()
for size in $sizes; do
    python3 "$gen" --size-mb "$size" --seed 1 --out "$tmp/plan-${size}mb.xml" >/dev/null
    plans+=("$tmp/plan-${size}mb.xml")
done
"$dir/bench/bench_workorder" "${plans[@]}"
