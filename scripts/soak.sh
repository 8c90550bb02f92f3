#!/usr/bin/env bash
# Soak: runs tressel-sensor headless on the virtual clock over examples/soak/network.toml (noise,
# devices and branch devices vanishing and returning, a shorted bus, a noisy memory device) for
# HOURS of simulated time, then prints what it saw. Not part of CI; docs/soak.md says more.
#
#   scripts/soak.sh HOURS        e.g. scripts/soak.sh 24, or 0.1 for six minutes
#
# Exit status 0 when the run held; 1 on a crash, a hang (no pass for 10 simulated minutes, or no
# output for SOAK_STALL_SECONDS of real time), memory growth over 5 % (RSS after the warm-up
# against RSS at the end), or any reading outside its device's range; 2 for bad usage.
# Settings: TRESSEL_BUILD_DIR (default build), SOAK_STALL_SECONDS (default 120),
# SOAK_KEEP=1 keeps the run's folder (readings, stderr, history) and names it,
# SOAK_CONVERT=together converts the thermometers together (default each, as --convert).
set -u

usage() {
    echo "usage: scripts/soak.sh HOURS   (simulated hours, e.g. 24 or 0.5)" >&2
    exit 2
}
[ $# -eq 1 ] || usage
hours=$1
[[ $hours =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
run_seconds=$(awk -v h="$hours" 'BEGIN { printf "%d", h * 3600 }')
[ "$run_seconds" -ge 60 ] || { echo "soak: HOURS must be at least a minute (0.017)" >&2; exit 2; }
# RSS is first taken after the warm-up: the history's page cache (SQLite's default, 2 MB) fills
# as the history file grows, which takes about three simulated hours. Half the run, between one
# minute and four hours.
warmup_seconds=$(awk -v s="$run_seconds" 'BEGIN { w = s / 2; if (w < 60) w = 60;
                                                  if (w > 14400) w = 14400; printf "%d", w }')

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRESSEL_BUILD_DIR:-$root/build}
program=$build/app/tressel-sensor
tagtool=$build/tools/tressel-tag/tressel-tag
stall_limit=${SOAK_STALL_SECONDS:-120}
convert=${SOAK_CONVERT:-each}
case $convert in
each | together) ;;
*) echo "soak: SOAK_CONVERT must be each or together" >&2; exit 2 ;;
esac
for tool in "$program" "$tagtool"; do
    [ -x "$tool" ] || { echo "soak: $tool is not built (cmake --build build)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tressel-soak-XXXXXX")
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
    fi
    if [ "${SOAK_KEEP:-0}" = 1 ]; then
        echo "soak: the run's files are in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cp "$root/examples/soak/network.toml" "$work/network.toml"
"$tagtool" build "$root/examples/soak/soak.tagsrc" -o "$work/soak.tagd" >/dev/null ||
    { echo "soak: the soak tag does not build" >&2; exit 1; }
mkdir -p "$work/run"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
# Seconds of simulated time since the start (the virtual clock starts at 2024-03-01 08:00:00).
sim_seconds() { awk -v t="$1" 'BEGIN {
    split(t, p, /[-T:Z]/); day = p[3] - 1; # one month is plenty for a soak
    printf "%d", day * 86400 + (p[4] - 8) * 3600 + p[5] * 60 + p[6] }'; }

env -i PATH="$PATH" HOME="$work/run" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/run" \
    XDG_CONFIG_HOME="$work/run" TZ=UTC LC_ALL=C TRESSEL_VIRTUAL_CLOCK=1 \
    "$program" --headless --network "$work/network.toml" --history "$work/history.sqlite" \
    --convert "$convert" >"$work/readings" 2>"$work/stderr" &
pid=$!
started=$(date +%s)

failure=
rss_start=
rss_end=
last_size=-1
last_change=$started
status=
rss_by_hour=()
next_sample=3600
while :; do
    sleep 1
    now=$(date +%s)
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        pid=
        failure="the program ended by itself after $((now - started)) s (exit status $status)"
        break
    fi
    size=$(stat -c %s "$work/readings")
    if [ "$size" != "$last_size" ]; then
        last_size=$size
        last_change=$now
    elif [ $((now - last_change)) -ge "$stall_limit" ]; then
        failure="a hang: no reading for $stall_limit s of real time"
        break
    fi
    last=$(tail -n 1 "$work/readings" | cut -d' ' -f1)
    [ -n "$last" ] || continue
    at=$(sim_seconds "$last")
    if [ "$at" -ge "$next_sample" ]; then
        rss_by_hour+=("$(rss_kb "$pid")")
        next_sample=$((next_sample + 3600))
    fi
    if [ -z "$rss_start" ] && [ "$at" -ge "$warmup_seconds" ]; then
        rss_start=$(rss_kb "$pid")
    fi
    if [ "$at" -ge "$run_seconds" ]; then
        rss_end=$(rss_kb "$pid")
        kill -TERM "$pid"
        for _ in $(seq 1 30); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 1
        done
        if kill -0 "$pid" 2>/dev/null; then
            failure="a hang: SIGTERM did not end the program"
        else
            wait "$pid"
            status=$?
            pid=
            [ "$status" -eq 0 ] || failure="the program ended with exit status $status on SIGTERM"
        fi
        break
    fi
done
elapsed=$(($(date +%s) - started))

# The readings: passes (a pass ends where a sensor comes round again), failed readings by cause,
# the longest stretch without a reading, and readings outside their device's range.
report=$(awk -v outside_file="$work/outside" '
function seconds(t,    p) {
    split(t, p, /[-T:Z]/)
    return (p[3] - 1) * 86400 + (p[4] - 8) * 3600 + p[5] * 60 + p[6]
}
function outside(reason) {
    ++out_of_range
    if (out_of_range <= 10) print "  " $0 " (" reason ")" > outside_file
}
$3 == "alarm" { next }
{
    ++readings
    at = seconds($1)
    if (readings > 1 && at - previous > gap) gap = at - previous
    previous = at
    if ($2 in seen_in_pass) { ++passes; delete seen_in_pass }
    seen_in_pass[$2] = 1
    if ($6 == "failed") {
        ++failed
        # The reason (the last pair of the line), its ROMs made general: one cause counts once.
        reason = ""
        if (match($0, / reason=".*"$/)) reason = substr($0, RSTART + 9, RLENGTH - 10)
        else if (match($0, / reason=[^ "]*$/)) reason = substr($0, RSTART + 8)
        gsub(/\\"/, "\"", reason)
        n = split(reason, words, " ")
        cause = ""
        for (i = 1; i <= n; ++i) {
            word = words[i]
            if (length(word) == 16 && word ~ /^[0-9A-F]+$/) word = "<rom>"
            cause = cause (i > 1 ? " " : "") word
        }
        ++causes[cause]
        next
    }
    if ($6 != "ok") { outside("status " $6); next }
    v = $4
    if ($3 == "temperature") {
        if (v !~ /^-?[0-9]+(\.[0-9]+)?$/ || v + 0 < -55 || v + 0 > 125) outside("-55 to 125 °C")
    } else if ($3 == "level" || $3 == "activity") {
        if (v !~ /^channel0=[01](,channel1=[01])?$/) outside("channel levels 0 or 1")
    } else if ($3 == "on-list") {
        if (v !~ /^[0-9]+$/ || v + 0 > 256) outside("0 to 256 devices")
    } else if ($3 == "velocity" || $3 == "count") {
        if (v !~ /^[0-9]+(\.[0-9]+)?$/) outside("a count is never negative")
    } else outside("unknown kind")
}
END {
    if (readings > 0) ++passes
    printf "passes %d\nreadings %d\nfailed %d\nout_of_range %d\nlongest_gap %d\n",
           passes, readings, failed, out_of_range, gap
    for (c in causes) printf "cause %d %s\n", causes[c], c
}' "$work/readings")

value() { printf '%s\n' "$report" | awk -v k="$1" '$1 == k { print $2 }'; }
passes=$(value passes)
gap=$(value longest_gap)
out_of_range=$(value out_of_range)

echo "soak: $hours simulated hours in $elapsed s of real time"
echo "passes:   $passes"
echo "readings: $(value readings) ($(value failed) failed)"
echo "aborts by cause:"
printf '%s\n' "$report" | awk '$1 == "cause" { $1 = ""; sub(/^ /, ""); printf "  %s\n", $0 }' |
    sort -k1,1nr
echo "longest time without a reading: $gap s (simulated)"
echo "RSS: ${rss_start:-?} kB after the warm-up, ${rss_end:-?} kB at the end"
[ ${#rss_by_hour[@]} -eq 0 ] || echo "RSS at each simulated hour (kB): ${rss_by_hour[*]}"

failures=()
[ -z "$failure" ] || failures+=("$failure")
[ "${passes:-0}" -gt 0 ] || failures+=("no pass at all")
[ "${gap:-0}" -le 600 ] || failures+=("a hang: $gap s of simulated time without a reading")
if [ "${out_of_range:-0}" -gt 0 ]; then
    failures+=("$out_of_range readings outside their device's range, the first:")
    failures+=("$(cat "$work/outside")")
fi
if [ -z "$rss_start" ] || [ -z "$rss_end" ]; then
    [ -n "$failure" ] || failures+=("the memory could not be read")
elif [ "$rss_end" -gt $((rss_start + rss_start / 20)) ]; then
    failures+=("memory grew by more than 5 %")
fi
if [ ${#failures[@]} -gt 0 ]; then
    echo "soak FAILED:"
    printf '%s\n' "${failures[@]}" | sed 's/^/  /'
    echo "the program's last words on stderr:"
    tail -n 5 "$work/stderr" | sed 's/^/  /'
    exit 1
fi
echo "soak passed"
