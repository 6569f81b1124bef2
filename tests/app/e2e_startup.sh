#!/usr/bin/env bash
# Starts the real program under a virtual X display, as a user would:
#  1. on a fresh copy of the sample database: the main window comes up and the
#     first start has moved the sample dates to today;
#  2. without a Data folder: two messages, one after the other, then the end.
set -euo pipefail
exe=$1
sample=$2
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &

wait_for_window() { # name, seconds -> window id
    local id
    for _ in $(seq $((${2} * 10))); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# 1. A fresh sample database.
mkdir -p "$work/ok/Data"
cp "$exe" "$work/ok/"
cp "$sample" "$work/ok/Data/VELDORData.mdb"
base=$(sqlite3 "$work/ok/Data/VELDORData.mdb" "SELECT FirstRunDateInteger FROM System")
min_before=$(sqlite3 "$work/ok/Data/VELDORData.mdb" "SELECT MIN(FlightGateInDate) FROM Flights")
"$work/ok/$(basename "$exe")" &
app_pid=$!
wait_for_window "Norrhaven Gate Management Software" 30 >/dev/null \
    || { echo "FAIL: the main window did not appear"; exit 1; }
today=$(python3 -c 'import datetime;print((datetime.date.today()-datetime.date(1899,12,30)).days)')
first=$(sqlite3 "$work/ok/Data/VELDORData.mdb" "SELECT FirstRunDateInteger || ' ' || FirstRun FROM System")
[ "$first" = "$today 0" ] || { echo "FAIL: System row is '$first', expected '$today 0'"; exit 1; }
min_after=$(sqlite3 "$work/ok/Data/VELDORData.mdb" "SELECT MIN(FlightGateInDate) FROM Flights")
[ "$min_after" -eq $((min_before + today - base)) ] \
    || { echo "FAIL: flights start on day $min_after, expected $((min_before + today - base))"; exit 1; }
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=

# 2. No Data folder: the missing-file message, then the shutdown message.
mkdir -p "$work/none"
cp "$exe" "$work/none/"
"$work/none/$(basename "$exe")" &
app_pid=$!
title="VELDOR Databinding Error connecting to database"
first_box=$(wait_for_window "$title" 30) || { echo "FAIL: no first message"; exit 1; }
xdotool key --window "$first_box" Return
second_box=""
for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ] && [ "$id" != "$first_box" ]; then second_box=$id; break; fi
    sleep 0.1
done
[ -n "$second_box" ] || { echo "FAIL: no second message"; exit 1; }
xdotool key --window "$second_box" Return
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: the program did not end"; exit 1; fi
set +e; wait "$app_pid"; code=$?; set -e; app_pid=
[ "$code" -ne 0 ] || { echo "FAIL: the program ended with success"; exit 1; }
[ ! -e "$work/none/Data" ] || { echo "FAIL: a Data folder was created"; exit 1; }
echo "1 passed, 0 failed"
