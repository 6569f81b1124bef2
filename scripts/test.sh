#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs all tests (widgets offscreen, each on a fresh copy of the database),
# with a throwaway PostgreSQL server started for the tests of server plans
# and removed afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/sanitize"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELDOR_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# pg_virtualenv makes a temporary cluster (-t: in a folder of its own, so
# runs side by side do not meet), exports its address in the PG*
# variables (its password too, which libpq reads from the environment) and
# drops the cluster when ctest ends.
exec pg_virtualenv -t ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
