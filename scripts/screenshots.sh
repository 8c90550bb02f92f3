#!/usr/bin/env bash
# Takes the pictures in docs/ again: the readings window beside the main window and the demo's
# tag window on a 1366x768 screen, the outdoor thermometer's plot over one simulated day, and
# three thermometers in one plot.
# Needs xvfb-run, openbox (the windows are framed and placed as on a desktop), xdotool, xprop,
# ImageMagick's import and the sqlite3 shell; uses build/ as it is
# (build tressel-sensor first). Settings and history go to a scratch folder, so the pictures
# never show a layout or readings of the user's own runs.
#
#   scripts/screenshots.sh          inside: starts itself again under xvfb-run
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/app/tressel-sensor"

if [[ -z "${TRESSEL_SCREENSHOTS_INSIDE:-}" ]]; then
    [[ -x "$program" ]] || { echo "build tressel-sensor first" >&2; exit 1; }
    export TRESSEL_SCREENSHOTS_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi

scratch=$(mktemp -d)
pid=
wm=
finish() {
    if [[ -n "$wm" ]]; then
        kill "$wm" 2>/dev/null || true
        wait "$wm" 2>/dev/null || true
    fi
    if [[ -n "$pid" ]]; then
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap finish EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"

# Waits up to $2 seconds for a visible window whose title holds $1; prints its id.
window_of() {
    local id
    for _ in $(seq "$(($2 * 4))"); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.25
    done
    echo "no window '$1'" >&2
    return 1
}

stop_program() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

# A window manager, so that the pictures show title bars and the places a desktop gives.
openbox --sm-disable &
wm=$!
for _ in $(seq 40); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.25
done

# 1. The main, readings and tag windows after a few passes on the real clock.
"$program" --history "$scratch/real.sqlite" &
pid=$!
window_of "Tressel readings" 30 >/dev/null
sleep 15
import -window root "$root/docs/readings-window.png"
stop_program

# 2. One simulated day of the outdoor thermometer. The demo's outdoor day lasts an hour of the
#    program's clock, coolest at the top of the hour; so the plot's range is the last hour, and
#    the picture is taken as that hour ends. On the virtual clock the scan runs as fast as it can
#    (an hour passes in well under a minute); the plot is opened a little before the hour is up
#    and follows the new readings until it is.
rm -rf "$XDG_CONFIG_HOME"
TRESSEL_VIRTUAL_CLOCK=1 "$program" --history "$scratch/day.sqlite" &
pid=$!
readings=$(window_of "Tressel readings" 30)
span() {
    sqlite3 "$scratch/day.sqlite" \
        "SELECT COALESCE((MAX(time_ms) - MIN(time_ms)) / 1000, 0) FROM readings;" 2>/dev/null ||
        echo 0
}
wait_for_span() {
    for _ in $(seq 1200); do
        (($(span) >= $1)) && return 0
        sleep 0.1
    done
    echo "the history did not reach $1 s" >&2
    return 1
}
wait_for_span 3300
# Only the outdoor row left by the filter (below its tag's heading), then a double-click on it.
xdotool mousemove --window "$readings" 200 41 click 1
xdotool type --delay 20 "Outdoor"
sleep 0.3
xdotool mousemove --window "$readings" 100 99 click --repeat 2 --delay 100 1
plot=$(window_of "Tressel plot" 10)
# It opens on the shortest range that holds the data (here the last hour) and follows it.
wait_for_span 3600
# Held still while the picture is taken (the server keeps what the plot last drew).
kill -STOP "$pid"
sleep 0.5
import -window "$plot" "$root/docs/plot.png"
kill -CONT "$pid"

# 3. Several sensors in one plot: the thermometers' rows left by the filter, the first three
#    selected (a click, then Shift+Down twice), and Plot from the rows' menu.
# The plot is the active window: Esc closes it.
xdotool key Escape
sleep 0.5
xdotool mousemove --window "$readings" 200 41 click 1
xdotool key ctrl+a
xdotool type --delay 20 "temperature"
sleep 0.3
xdotool mousemove --window "$readings" 100 99 click 1
xdotool key --delay 100 shift+Down shift+Down
sleep 0.3
xdotool mousemove --window "$readings" 100 99 click 3
sleep 0.5
xdotool key --delay 100 Down Return
several=$(window_of "Tressel plot: .*, .*, " 10)
sleep 1
kill -STOP "$pid"
sleep 0.5
import -window "$several" "$root/docs/plot-three-sensors.png"
kill -CONT "$pid"
stop_program
echo "docs/readings-window.png, docs/plot.png and docs/plot-three-sensors.png taken"
