#!/usr/bin/env bash
# CPU and memory of the windowed program on the demo network, under Xvfb with openbox as the
# window manager (so the windows are framed, placed and painted as on a desktop).
#
# CPU: the real clock, a 3-pass and an 8-pass run (`--passes N`), ROUNDS times each; the CPU of a
# demo pass is the difference of the two runs' CPU time (user + system, the whole process)
# divided by the difference of their wall times, i.e. 5 passes' time. Start-up and ending are the
# same in both runs and drop out.
# Memory: the virtual clock, LONG passes as fast as the program runs; the resident memory
# (VmRSS) is sampled while the transcript counts the passes, and printed at pass 10 and at the
# last sample before the end.
#
#   bench/windowed_usage.sh [ROUNDS [LONG]]     defaults 3 and 3000
#
# Uses build/ as it is (TRESSEL_BUILD_DIR to change it). Settings, history, port lock and
# transcript go to a scratch folder. A real-clock run takes about 8 s a pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRESSEL_BUILD_DIR:-$root/build}
program="$build/app/tressel-sensor"
rounds=${1:-3}
long=${2:-3000}
[[ $rounds =~ ^[1-9][0-9]*$ && $long =~ ^[1-9][0-9]*$ && $long -gt 10 ]] || {
    echo "usage: bench/windowed_usage.sh [ROUNDS [LONG]]   (LONG over 10)" >&2
    exit 2
}

if [[ -z "${TRESSEL_USAGE_INSIDE:-}" ]]; then
    [[ -x "$program" ]] || { echo "build tressel-sensor first" >&2; exit 2; }
    export TRESSEL_USAGE_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$@"
fi

scratch=$(mktemp -d)
wm=
pid=
finish() {
    [[ -n "$pid" ]] && { kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; }
    [[ -n "$wm" ]] && { kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; }
    rm -rf "$scratch"
}
trap finish EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_RUNTIME_DIR="$scratch/run" TZ=UTC
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

openbox --sm-disable &
wm=$!
for _ in $(seq 40); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.25
done

# The children's CPU time so far in milliseconds (user + system), from bash's `times`, into
# $cpu_ms. Run in this shell (not in a command substitution, whose children would be its own).
children_cpu() {
    times >"$scratch/times.txt"
    cpu_ms=$(sed -n 2p "$scratch/times.txt" | awk '{
        total = 0
        for (i = 1; i <= 2; ++i) {
            split($i, part, "m"); sub("s", "", part[2]); total += part[1] * 60 + part[2]
        }
        printf "%d", total * 1000 + 0.5 }')
}

# Runs $1 passes on the real clock; sets $wall_ms and $run_cpu_ms.
real_run() {
    rm -rf "$XDG_CONFIG_HOME" "$scratch/real.sqlite"*
    local cpu_before started ended
    children_cpu
    cpu_before=$cpu_ms
    started=$EPOCHREALTIME
    timeout 300 "$program" --history "$scratch/real.sqlite" --passes "$1" >/dev/null 2>&1
    ended=$EPOCHREALTIME
    children_cpu
    run_cpu_ms=$((cpu_ms - cpu_before))
    wall_ms=$(awk -v s="$started" -v e="$ended" 'BEGIN { printf "%d", (e - s) * 1000 + 0.5 }')
}

echo "CPU per demo pass, real clock (3-pass and 8-pass runs):"
percents=()
for round in $(seq "$rounds"); do
    real_run 3
    wall3=$wall_ms cpu3=$run_cpu_ms
    real_run 8
    wall8=$wall_ms cpu8=$run_cpu_ms
    percent=$(awk -v c3="$cpu3" -v c8="$cpu8" -v w3="$wall3" -v w8="$wall8" \
        'BEGIN { printf "%.3f", 100 * (c8 - c3) / (w8 - w3) }')
    percents+=("$percent")
    printf "  round %d: 3 passes %d ms wall %d ms CPU; 8 passes %d ms wall %d ms CPU; %s %% of a core\n" \
        "$round" "$wall3" "$cpu3" "$wall8" "$cpu8" "$percent"
done
printf "  median %s %% of a core\n" \
    "$(printf '%s\n' "${percents[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"

# Resident memory on the virtual clock, sampled with the pass count the transcript shows.
rm -rf "$XDG_CONFIG_HOME" "$scratch/virtual.sqlite"*
transcript="$scratch/transcript.txt"
TRESSEL_VIRTUAL_CLOCK=1 TRESSEL_TRANSCRIPT="$transcript" "$program" \
    --history "$scratch/virtual.sqlite" --passes "$long" >/dev/null 2>&1 &
pid=$!
deadline=$((SECONDS + 3600))
rss_at10=
rss_last=
pass_last=0
while kill -0 "$pid" 2>/dev/null; do
    if ((SECONDS > deadline)); then
        echo "the virtual-clock run took over an hour; ended" >&2
        kill "$pid"
        break
    fi
    # The program is held still while it is measured, so the count and the memory agree.
    kill -STOP "$pid" 2>/dev/null || break
    passes=$(grep -c '^endpass tag0$' "$transcript" 2>/dev/null || true)
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    kill -CONT "$pid" 2>/dev/null || break
    if [[ -n "$rss" && -n "$passes" ]]; then
        if [[ -z "$rss_at10" && $passes -ge 10 ]]; then
            rss_at10=$rss
            pass10=$passes
        fi
        rss_last=$rss
        pass_last=$passes
    fi
    if [[ -z "$rss_at10" ]]; then sleep 0.02; else sleep 0.5; fi
done
wait "$pid" || true
pid=
echo "Resident memory, virtual clock ($long passes):"
echo "  at pass ${pass10:-?}: ${rss_at10:-?} KiB"
echo "  at pass $pass_last: ${rss_last:-?} KiB"
