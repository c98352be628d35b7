#!/usr/bin/env bash
# Runs the benchmarks of a Release build folder and prints their figures.
set -euo pipefail
dir=${1:-build/bench}
"$dir/bench/bench_parser" --benchmark_min_time=0.5
"$dir/bench/bench_roundtrip" 2000
"$dir/bench/bench_remote" 500
bench/workorder-bench.sh "$dir"
"$dir/bench/bench_download"
bench/startup-bench.sh "$dir"
"$dir/bench/bench_commission"
