#!/usr/bin/env bash
# Times the desktop program from its start to its main window on the screen: a virtual X display,
# fresh settings each run, the program started RUNS times, the moment its main window is mapped
# taken by polling the display (a poll costs a few milliseconds, so figures are good to about 5 ms).
# The same is timed for a bare Qt main window (bench_bare_window), the floor any Qt program pays.
# Prints each run, the median and best of each, and the ratio of the medians.
# Usage: bench/startup-bench.sh BUILD_DIR [RUNS]
set -euo pipefail
dir=${1:-build/bench}
runs=${2:-10}
program="$dir/src/gui/orvento"
bare="$dir/bench/bench_bare_window"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "start-up bench skipped: it needs Xvfb and xdotool (Debian packages xvfb, xdotool)"
    exit 0
fi
for built in "$program" "$bare"; do
    [ -x "$built" ] || {
        echo "start-up bench: $built is not built" >&2
        exit 1
    }
done

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
stop() {
    [ -n "$1" ] || return 0
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    stop "$program_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 2>"$work/xvfb.err" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || {
    echo "start-up bench: the virtual display did not start" >&2
    exit 1
}
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb

# True when the program shows a window larger than its splash (500 x 300): the main window.
main_window_shown() {
    local id size
    for id in $(xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null); do
        size=$(xdotool getwindowgeometry "$id" 2>/dev/null |
            sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' | awk '{print $1 * $2}')
        [ -n "$size" ] && [ "$size" -gt $((500 * 300)) ] && return 0
    done
    return 1
}

# Starts $2 RUNS times and prints the median start-up time in ms as the last line; $1 names it.
time_start_up() {
    local name="$1" binary="$2" times=() run start shown ms sorted
    for run in $(seq 1 "$runs"); do
        rm -rf "$work/config" "$work/runtime"
        mkdir -m 0700 "$work/config" "$work/runtime"
        start=$(date +%s%N)
        XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" "$binary" \
            >"$work/program.out" 2>&1 &
        program_pid=$!
        shown=""
        for _ in $(seq 1 3000); do
            if main_window_shown; then
                shown=$(date +%s%N)
                break
            fi
            kill -0 "$program_pid" 2>/dev/null || break
        done
        stop "$program_pid"
        program_pid=""
        [ -n "$shown" ] || {
            echo "start-up bench: $name run $run showed no main window" >&2
            tail -n 20 "$work/program.out" >&2
            exit 1
        }
        ms=$(((shown - start) / 1000000))
        times+=("$ms")
        echo "$name run $run: $ms ms" >&2
    done
    sorted=$(printf '%s\n' "${times[@]}" | sort -n)
    echo "$name: median $(median_of "$sorted") ms, best $(echo "$sorted" | head -n 1) ms over $runs runs" >&2
    median_of "$sorted"
}
median_of() {
    echo "$1" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2)}'
}

bare_ms=$(time_start_up "bare Qt window" "$bare")
program_ms=$(time_start_up "desktop start-up to the main window" "$program")
awk -v p="$program_ms" -v b="$bare_ms" \
    'BEGIN {printf "desktop start-up: %d ms against %d ms for a bare Qt window (%.2fx)\n", p, b, p / b}'
