#!/usr/bin/env bash
# Builds the program and runs it on its sample database. An existing database
# is never replaced: the user's schedule lives in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVELDOR_BUILD_TESTS=OFF -DVELDOR_BUILD_BENCH=OFF >/dev/null
# One job a core: ninja's own default runs more jobs than cores and starves
# a small machine. The command-line tool is built too, so the README's
# veldor-admin examples work right after this script.
cmake --build "$build" -j"$(nproc)" --target VELDORDatabinding veldor-admin sample_database

bin="$build/app"
mkdir -p "$bin/Data" "$bin/Help"
if [ ! -e "$bin/Data/VELDORData.mdb" ]; then
    cp "$build/sample/VELDORData.mdb" "$bin/Data/VELDORData.mdb"
    echo "Created the sample database $bin/Data/VELDORData.mdb"
fi
cp "$root"/help/*.htm "$bin/Help/"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display is available (DISPLAY is not set), so the window cannot be shown." >&2
    echo "Run this command from a desktop session, or on a server start one first" >&2
    echo "(this script has installed Xvfb and openbox by now; see the README):" >&2
    echo "  Xvfb :1 -screen 0 1600x1000x24 &" >&2
    echo "  DISPLAY=:1 openbox &" >&2
    echo "  until DISPLAY=:1 xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do sleep 0.2; done" >&2
    echo "  DISPLAY=:1 $0" >&2
    exit 1
fi
# A desktop session provides a private runtime folder; a bare X server does not.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
fi
exec "$bin/VELDORDatabinding" "$@"
