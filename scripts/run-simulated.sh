#!/usr/bin/env bash
# make run: starts a simulated unit on a free port, identifies it with orvento-cli and stops it.
# Usage: scripts/run-simulated.sh BUILD_DIR
set -euo pipefail

build="${1:?usage: $0 BUILD_DIR}"
sim="$build/tools/lmu-sim/lmu-sim"
cli="$build/src/cli/orvento-cli"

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

# The first port with no link on it; a simulator that started there meanwhile makes us go on.
port=""
for n in $(seq 1 32); do
    [ -e "$folder/COM$n" ] || [ -L "$folder/COM$n" ] && continue
    "$sim" --port "$n" </dev/null >"$work/out" 2>"$work/err" &
    pid=$!
    for _ in $(seq 1 100); do
        grep -q "ready on" "$work/out" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q "ready on" "$work/out"; then
        port=$n
        break
    fi
    wait "$pid" || true
    pid=""
done
if [ -z "$port" ]; then
    echo "No simulated unit could be started:" >&2
    cat "$work/err" >&2 2>/dev/null || true
    exit 1
fi

cat "$work/out"
echo "\$ orvento-cli --port $port identify"
"$cli" --port "$port" identify
