#!/usr/bin/env bash
# Records the replay fixtures in tests/fixtures/sessions again: each session is orvento-cli run
# with --record against a fresh lmu-sim, and its golden output is what orvento-cli prints when
# lmu-sim replays that recording (for the commissioning session also the report it saves, without
# the run's date and time). Run it after a change that alters what goes over the link, then
# look at the diff before committing.
#   scripts/record-sessions.sh [BUILD_DIR]     (default build/test; needs lmu-sim and orvento-cli)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
sim="$build/tools/lmu-sim/lmu-sim"
cli="$build/src/cli/orvento-cli"
out="$root/tests/fixtures/sessions"
for program in "$sim" "$cli"; do
    if [[ ! -x $program ]]; then
        echo "record-sessions: $program is missing; build lmu-sim and orvento-cli first" >&2
        exit 1
    fi
done

# NAME and the orvento-cli command of each session (the golden output is NAME.json).
sessions=(
    "gps-status|status gps"
    "install-status|status install"
    "constellation-statistics|status constellation"
    "gsm-status|status gsm"
    "read-system|read system"
)

runtime=$(mktemp -d)
trap 'kill "${simpid:-}" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime/config

# Starts lmu-sim on port 7 with the given options and waits for its "ready" line.
start_sim() {
    : >"$runtime/sim.out"
    "$sim" --port 7 "$@" >"$runtime/sim.out" 2>"$runtime/sim.err" </dev/null &
    simpid=$!
    for _ in $(seq 200); do
        grep -q "ready on" "$runtime/sim.out" && return 0
        kill -0 "$simpid" 2>/dev/null || break
        sleep 0.1
    done
    echo "record-sessions: lmu-sim did not start:" >&2
    cat "$runtime/sim.err" >&2
    exit 1
}
stop_sim() {
    kill "$simpid" 2>/dev/null || true
    wait "$simpid" 2>/dev/null || true
    simpid=
}

for session in "${sessions[@]}"; do
    name=${session%%|*}
    read -r -a command <<<"${session#*|}"
    start_sim
    "$cli" --port 7 --yes --record "$out/$name.txt" "${command[@]}" >/dev/null
    stop_sim
    start_sim --replay "$out/$name.txt"
    "$cli" --port 7 --yes --json "${command[@]}" >"$out/$name.json"
    stop_sim
    echo "record-sessions: $name"
done

# A commissioning run: the golden outputs are the --json document and the report, both with the
# report's name relative to the folder the tool runs in, and the report without installDateTime.
commission=(commission "$root/docs/examples/workorder-one-lmu.xml" --report commission-report.xml
    --installer "A. Fitter" --comments "mast 2" --actions "cabled & sealed")
start_sim
(cd "$runtime" && "$cli" --port 7 --yes --record "$out/commission.txt" "${commission[@]}" \
    >/dev/null 2>&1)
stop_sim
rm -f "$runtime/commission-report.xml"
start_sim --replay "$out/commission.txt"
(cd "$runtime" && "$cli" --port 7 --yes --json "${commission[@]}") >"$out/commission.json"
stop_sim
sed -e 's|<p name="installDateTime">[^<]*</p>||' "$runtime/commission-report.xml" \
    >"$out/commission-report.xml"
echo "record-sessions: commission"
