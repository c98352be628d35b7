#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its kept corpus in fuzz/corpus.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [BUILD_DIR]
# New inputs found go into a scratch folder, never into the kept corpus; a crash leaves its input
# in the build folder (crash-*) and makes the script fail. Without clang++ it says so and does
# nothing (exit 0): the fuzz run is an extra, not a requirement of the build.
set -euo pipefail
seconds=${1:-10}
dir=${2:-build/fuzz}
root=$(cd "$(dirname "$0")/.." && pwd)

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed; skipping the fuzz targets"
    exit 0
fi

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DORVENTO_FUZZ=ON -DORVENTO_TESTS=OFF -DORVENTO_WERROR=OFF >/dev/null
cmake --build "$dir" -j"${JOBS:-2}" --target fuzz_targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for corpus in "$root"/fuzz/corpus/*/; do
    name=$(basename "$corpus")
    mkdir -p "$scratch/$name"
    printf 'fuzz: %-24s ' "$name"
    if (cd "$dir" && "./fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 \
            "$scratch/$name" "$corpus" >"$scratch/$name.log" 2>&1); then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$name.log")
        echo "ok, ${runs:-?} runs in ${seconds} s"
    else
        echo "FAILED"
        tail -40 "$scratch/$name.log"
        status=1
    fi
done
exit $status
