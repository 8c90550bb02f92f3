#!/usr/bin/env bash
# CPU and memory of the windowed program on the demo network, under Xvfb with openbox as the
# window manager (so the windows are framed, placed and painted as on a desktop).
#
# CPU: the real clock, a 3-pass and an 8-pass run (`--passes N`), ROUNDS times each; the CPU of a
# demo pass is the difference of the two runs' CPU time (user + system, the whole process)
# divided by the difference of their wall times, i.e. 5 passes' time. Start-up and ending are the
# same in both runs and drop out, but their own spread (tens of ms) stays in; so the 8-pass run's
# CPU is also taken as its passes 2 and 7 end (every thread's time, from /proc), which leaves
# start-up out exactly.
# Memory: the virtual clock, LONG passes as fast as the program runs; the resident memory
# (VmRSS) is sampled while the transcript counts the passes, and printed at passes 10, 100, 1000,
# 2000, ... (the first sample at or past each) and at the last sample before the end.
#
#   bench/windowed_usage.sh [ROUNDS [LONG]]     defaults 3 and 3000
#
# Uses build/ as it is (TRESSEL_BUILD_DIR to change it). USAGE_ARGS replaces the memory run's
# `--history FILE` (e.g. --no-history, to tell the store's caches from the windows'); ROUNDS 0
# leaves out the CPU runs. Settings, history, port lock and
# transcript go to a scratch folder. A real-clock run takes about 8 s a pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRESSEL_BUILD_DIR:-$root/build}
program="$build/app/tressel-sensor"
rounds=${1:-3}
long=${2:-3000}
[[ $rounds =~ ^[0-9]+$ && $long =~ ^[1-9][0-9]*$ && $long -gt 10 ]] || {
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
    XDG_RUNTIME_DIR="$scratch/run" TZ=UTC PID_FILE="$scratch/pid.txt" TIMES_FILE="$scratch/times.txt"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

openbox --sm-disable &
wm=$!
for _ in $(seq 40); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.25
done

# The CPU time (user + system) in milliseconds that `times` wrote into file $1: its second line,
# the children's, here the program's alone.
times_cpu_ms() {
    sed -n 2p "$1" | awk '{
        total = 0
        for (i = 1; i <= 2; ++i) {
            split($i, part, "m"); sub("s", "", part[2]); total += part[1] * 60 + part[2]
        }
        printf "%d", total * 1000 + 0.5 }'
}

# The CPU time of process $1 so far in microseconds: every thread's, from the scheduler's account.
process_cpu_us() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d", ns / 1000 }'
}

# Runs $1 passes on the real clock; sets $wall_ms and $run_cpu_ms. Meanwhile the transcript counts
# the passes, and the process's CPU time and the wall time are taken as pass 2 and pass 7 end
# ($within_percent: the CPU of those 5 passes over their wall time, when the run has 7 passes).
real_run() {
    rm -rf "$XDG_CONFIG_HOME" "$scratch/real.sqlite"* "$scratch/real.txt" "$scratch/times.txt" \
        "$scratch/pid.txt"
    local started ended shell run passes at2 cpu2 at7 cpu7
    started=$EPOCHREALTIME
    # A shell of its own waits for the program and says its CPU time: this shell's children
    # include the pass counting below.
    TRESSEL_TRANSCRIPT="$scratch/real.txt" bash -c \
        '"$@" >/dev/null 2>&1 & echo $! >"$PID_FILE"; wait $!; times >"$TIMES_FILE"' _ \
        "$program" --history "$scratch/real.sqlite" --passes "$1" &
    shell=$!
    pid=$shell
    at2= at7= within_percent= run=
    while kill -0 "$shell" 2>/dev/null; do
        if ((SECONDS > started_seconds + 300)); then
            # The program first: the shell only waits for it.
            [[ -s "$scratch/pid.txt" ]] && kill "$(<"$scratch/pid.txt")" 2>/dev/null
            kill "$shell"
            break
        fi
        [[ -z "$run" && -s "$scratch/pid.txt" ]] && run=$(<"$scratch/pid.txt")
        passes=$(grep -c '^endpass tag0$' "$scratch/real.txt" 2>/dev/null || true)
        if [[ -n "$run" && -z "$at2" && ${passes:-0} -ge 2 ]]; then
            at2=$EPOCHREALTIME cpu2=$(process_cpu_us "$run")
        elif [[ -n "$at2" && -z "$at7" && ${passes:-0} -ge 7 ]]; then
            at7=$EPOCHREALTIME cpu7=$(process_cpu_us "$run")
        fi
        sleep 0.02
    done
    wait "$shell" || true
    pid=
    ended=$EPOCHREALTIME
    run_cpu_ms=$(times_cpu_ms "$scratch/times.txt")
    wall_ms=$(awk -v s="$started" -v e="$ended" 'BEGIN { printf "%d", (e - s) * 1000 + 0.5 }')
    if [[ -n "$at7" ]]; then
        within_percent=$(awk -v a="$at2" -v b="$at7" -v c2="$cpu2" -v c7="$cpu7" \
            'BEGIN { printf "%.3f", 100 * (c7 - c2) / 1e6 / (b - a) }')
    fi
}

percents=()
((rounds > 0)) && echo "CPU per demo pass, real clock (3-pass and 8-pass runs):"
withins=()
for ((round = 1; round <= rounds; ++round)); do
    started_seconds=$SECONDS
    real_run 3
    wall3=$wall_ms cpu3=$run_cpu_ms
    started_seconds=$SECONDS
    real_run 8
    wall8=$wall_ms cpu8=$run_cpu_ms
    withins+=("${within_percent:-0}")
    percent=$(awk -v c3="$cpu3" -v c8="$cpu8" -v w3="$wall3" -v w8="$wall8" \
        'BEGIN { printf "%.3f", 100 * (c8 - c3) / (w8 - w3) }')
    percents+=("$percent")
    printf "  round %d: 3 passes %d ms wall %d ms CPU; 8 passes %d ms wall %d ms CPU; %s %% of a core" \
        "$round" "$wall3" "$cpu3" "$wall8" "$cpu8" "$percent"
    printf " (passes 3 to 7 within the 8-pass run: %s %%)\n" "${within_percent:-?}"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
((rounds > 0)) && printf "  median %s %% of a core (within the run: %s %%)\n" \
    "$(median "${percents[@]}")" "$(median "${withins[@]}")"

# Resident memory on the virtual clock, sampled with the pass count the transcript shows.
rm -rf "$XDG_CONFIG_HOME" "$scratch/virtual.sqlite"*
transcript="$scratch/transcript.txt"
TRESSEL_VIRTUAL_CLOCK=1 TRESSEL_TRANSCRIPT="$transcript" "$program" \
    ${USAGE_ARGS:---history "$scratch/virtual.sqlite"} --passes "$long" >/dev/null 2>&1 &
pid=$!
deadline=$((SECONDS + 3600))
# The first sample at or past each of these passes, and the last one.
checkpoints=(10 100 1000 2000 5000 10000)
taken=()
rss_last=
pass_last=0
next=0
while kill -0 "$pid" 2>/dev/null; do
    if ((SECONDS > deadline)); then
        echo "the virtual-clock run took over an hour; ended" >&2
        kill "$pid"
        break
    fi
    # The program is held still while it is measured, so the count and the memory agree.
    kill -STOP "$pid" 2>/dev/null || break
    passes=$(grep -c '^endpass tag0$' "$transcript" 2>/dev/null || true)
    # VmRSS and its parts: heap and other private memory, mapped files, shared memory (the
    # windows' images shared with the X server).
    rss=$(awk '/^(VmRSS|RssAnon|RssFile|RssShmem):/ { v[$1] = $2 }
               END { if ("VmRSS:" in v) printf "%d KiB (anonymous %d, files %d, shared %d)",
                     v["VmRSS:"], v["RssAnon:"], v["RssFile:"], v["RssShmem:"] }' \
              "/proc/$pid/status" 2>/dev/null || true)
    kill -CONT "$pid" 2>/dev/null || break
    if [[ -n "$rss" && -n "$passes" ]]; then
        while ((next < ${#checkpoints[@]} && passes >= checkpoints[next])); do
            ((checkpoints[next] < long)) && taken+=("$passes: $rss")
            ((++next))
        done
        rss_last=$rss
        pass_last=$passes
    fi
    if ((next == 0)); then sleep 0.02; else sleep 0.2; fi
done
wait "$pid" || true
pid=
echo "Resident memory, virtual clock ($long passes):"
for sample in "${taken[@]}"; do
    echo "  at pass $sample"
done
echo "  at pass $pass_last (the last sample): ${rss_last:-?}"
