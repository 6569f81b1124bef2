#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its benchmarks need.
# Safe to run again: it installs only what is missing, and prints the package
# manager's output only when it fails.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libqt6sql6-sqlite
    qt6-image-formats-plugins sqlite3 libsqlite3-dev python3
    xvfb xauth openbox x11-utils xdotool imagemagick
    fonts-dejavu-core clang-format
    libqt6sql6-psql libpq-dev postgresql postgresql-contrib postgresql-common
    coinor-libcbc-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
    export DEBIAN_FRONTEND=noninteractive
    log=$(mktemp)
    if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends \
            "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "Installing the packages failed." >&2
        exit 1
    fi
    rm -f "$log"
fi
