#!/usr/bin/env bash
# Installs the Debian packages Orvento needs to build, test and run. Idempotent: when everything is
# there it prints nothing and changes nothing. Needs root (or sudo) only when something is missing.
# While another apt or dpkg holds the package manager's lock (an unattended upgrade, say) it waits,
# saying so every 10 s, for at most ORVENTO_APT_LOCK_WAIT seconds (default 600).
set -euo pipefail

lock_wait=${ORVENTO_APT_LOCK_WAIT:-600}
lock_poll=${ORVENTO_APT_LOCK_POLL:-10}

packages=(
    cmake ninja-build g++ pkg-config ccache
    libcli11-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler openssl
    qt6-base-dev qt6-svg-dev qt6-serialport-dev nettle-dev libxml2-dev libxml2-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        sudo="sudo"
    else
        echo "These packages are missing and you are not root: ${missing[*]}" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive

# Runs apt-get with the arguments given. When it fails because another apt or dpkg holds the lock,
# it tries again until the lock is free or lock_wait seconds have passed; other failures show
# apt-get's output and end the script.
apt_get() {
    local waited=0 started took status output
    while :; do
        started=$SECONDS
        status=0
        output=$($sudo apt-get -o DPkg::Lock::Timeout="$lock_poll" "$@" 2>&1) || status=$?
        [ $status -eq 0 ] && return 0
        if ! grep -qiE "could not get lock|unable to acquire|is another process using it" \
            <<<"$output"; then
            echo "$output" >&2
            echo "apt-get $1 failed (exit $status); see its messages above." >&2
            exit 1
        fi
        took=$((SECONDS - started))
        [ $took -lt "$lock_poll" ] && sleep $((lock_poll - took)) && took=$lock_poll
        waited=$((waited + took))
        if [ $waited -ge "$lock_wait" ]; then
            echo "Another package manager (apt or dpkg) still holds the lock after $waited s." >&2
            echo "Let it finish (or close it), then run the command again." >&2
            exit 1
        fi
        echo "Waiting for another package manager (apt or dpkg) to finish: $waited s of $lock_wait s"
    done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
