#!/usr/bin/env bash
# Starts the real program under a virtual X display, as a user would:
#  1. on a fresh copy of the sample database: the main window comes up and the
#     first start has moved the sample dates to today;
#  2. without a Data folder: two messages, one after the other, then the end.
set -euo pipefail
exe=$1
sample=$2
work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the file.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: no virtual display"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
unset QT_QPA_PLATFORM
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "FAIL: the virtual display does not answer"; exit 1; }

# A window mapped before the window manager runs is never shown: wait until
# it announces itself on the root window. On a busy machine that can take a
# while; a window manager that gave up is started again.
wm_running() { # the root names a window that names itself, as a running manager's does
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "# $id\$"
}
starts=0
for _ in $(seq 600); do
    wm_running && break
    if [ -z "${wm_pid:-}" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
        [ "$starts" -lt 3 ] || break
        starts=$((starts + 1))
        openbox >>"$work/openbox.log" 2>&1 &
        wm_pid=$!
    fi
    sleep 0.1
done
wm_running || { echo "FAIL: no window manager"; cat "$work/openbox.log"; exit 1; }

visible() { # name -> the ids of its visible windows
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

wait_for_window() { # name, seconds -> window id
    local id
    for _ in $(seq $((${2} * 10))); do
        id=$(visible "$1" | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Presses Return in a message box once it has the focus, and waits until it
# is gone. The key goes to the focused window, not to the box by its id: a
# key sent to a window that closes on the press stays held in the X server.
answer() { # window id, title
    for _ in $(seq 10); do
        timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
        if [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$1" ]; then
            xdotool key Return >/dev/null 2>&1 || true
        fi
        for _ in $(seq 20); do
            visible "$2" | grep -qx "$1" || return 0
            sleep 0.1
        done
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
# Answer each box as it comes; both carry the same title, so the next one is
# looked for only once the one before has gone.
answered=()
for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    id=$(visible "$title" | head -n1 || true)
    if [ -n "$id" ]; then
        answered+=("$id")
        answer "$id" "$title" || { echo "FAIL: message ${#answered[@]} was not answered"; exit 1; }
    fi
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then echo "FAIL: the program did not end"; exit 1; fi
[ "${#answered[@]}" -eq 2 ] \
    || { echo "FAIL: ${#answered[@]} messages were shown, expected 2"; exit 1; }
set +e; wait "$app_pid"; code=$?; set -e; app_pid=
[ "$code" -ne 0 ] || { echo "FAIL: the program ended with success"; exit 1; }
[ ! -e "$work/none/Data" ] || { echo "FAIL: a Data folder was created"; exit 1; }
echo "1 passed, 0 failed"
