#!/usr/bin/env bash
# make run: starts a simulated unit on COM1 and the desktop program against it; the simulator stops
# when the program ends. Without a display it says so and runs a headless session with
# orvento-cli instead: the sample work order's planned values, identify, commissioning mode, every
# record read, commissioning mode left, and the sample work order commissioned with its report.
# Usage: scripts/run-simulated.sh BUILD_DIR
set -euo pipefail

build="${1:?usage: $0 BUILD_DIR}"
sim="$build/tools/lmu-sim/lmu-sim"
cli="$build/src/cli/orvento-cli"
gui="$build/src/gui/orvento"
examples="$(cd "$(dirname "$0")/.." && pwd)/docs/examples"
port=1

if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    folder="$XDG_RUNTIME_DIR/orvento"
else
    folder="/tmp/orvento-$(id -u)"
fi

work="$(mktemp -d)"
pid=""
stop() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        wait "$pid" || true
    fi
    rm -rf "$work"
}
trap stop EXIT

if [ -e "$folder/COM$port" ] || [ -L "$folder/COM$port" ]; then
    echo "COM$port is taken already ($folder/COM$port): is another simulated unit running?" >&2
    echo "Stop it, or remove the link when no program uses it, and try again." >&2
    exit 1
fi
"$sim" --port "$port" </dev/null >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 100); do
    grep -q "ready on" "$work/out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "ready on" "$work/out"; then
    echo "The simulated unit could not be started:" >&2
    cat "$work/err" >&2 2>/dev/null || true
    exit 1
fi
cat "$work/out"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    # A settings folder of its own, so that Local Connection goes to the simulator's COM1 and the
    # user's own settings stay as they are.
    export XDG_CONFIG_HOME="$build/run-config"
    mkdir -p "$XDG_CONFIG_HOME"
    echo "Orvento is starting: Run > Local Connection reaches the simulated unit on COM$port."
    "$gui" || true
    exit 0
fi

echo "There is no display (DISPLAY and WAYLAND_DISPLAY are not set): running a headless session"
echo "with orvento-cli against the simulated unit instead."
run() {
    echo "\$ orvento-cli $*"
    "$cli" "$@"
}
run workorder show "$examples/workorder-one-lmu.xml"
run --port "$port" identify
run --port "$port" --commissioning --yes --stay mode
for record in type version system user gps gsm rf q1 rtd clock; do
    run --port "$port" --stay read "$record"
done
run --port "$port" mode leave
# The report goes into the build folder; the sample work order stays as it is.
report="$(cd "$build" && pwd)/run-report/workorder-one-lmu-report.xml"
mkdir -p "$(dirname "$report")"
run --port "$port" --yes commission "$examples/workorder-one-lmu.xml" --report "$report" \
    --installer "make run" --comments "simulated unit"
echo "The commissioning report: $report"
