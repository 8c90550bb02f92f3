#!/usr/bin/env bash
# The history store's cost inside the program: runs the headless program on the virtual clock
# (passes back to back, the hardest case for the store's log) with and without history, ROUNDS
# times each, and prints the process's CPU time (user + system) per pass for both, the store's
# share per pass, and the largest write-ahead log seen beside the store (sampled every 5 ms).
#   bench/history_in_program.sh [PASSES [ROUNDS]]     (default 20000 passes, 2 rounds)
# Uses build/app/tressel-sensor; nothing leaves a scratch folder of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/app/tressel-sensor"
passes=${1:-20000}
rounds=${2:-2}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run MODE: prints "cpu_seconds wal_peak_bytes store_bytes"
run() {
  local mode=$1 folder
  folder=$(mktemp -d "$scratch/run.XXXX")
  local history=(--no-history)
  if [ "$mode" = history ]; then
    history=(--history "$folder/h.sqlite")
  fi
  # The user's own settings (a broker, a web view) stay out of it: the run's folder is its home.
  XDG_RUNTIME_DIR="$folder" XDG_CONFIG_HOME="$folder" XDG_DATA_HOME="$folder" \
    TRESSEL_VIRTUAL_CLOCK=1 /usr/bin/time -o "$folder/time" -f "%U %S" \
    "$program" --headless --passes "$passes" "${history[@]}" >/dev/null 2>"$folder/err" &
  local pid=$! peak=0 size started=$SECONDS
  while kill -0 "$pid" 2>/dev/null; do
    # A run that hangs is ended: passes back to back take well under this.
    if ((SECONDS > started + 1800)); then
      kill "$pid"
      echo "history_in_program: a run took over 30 minutes; ended" >&2
      break
    fi
    size=$(stat -c %s "$folder/h.sqlite-wal" 2>/dev/null || echo 0)
    if [ "$size" -gt "$peak" ]; then peak=$size; fi
    sleep 0.005
  done
  wait "$pid"
  read -r user sys <"$folder/time"
  echo "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $peak" \
    "$(stat -c %s "$folder/h.sqlite" 2>/dev/null || echo 0)"
}

for round in $(seq "$rounds"); do
  read -r with peak store < <(run history)
  read -r without _ _ < <(run none)
  awk -v r="$round" -v n="$passes" -v w="$with" -v o="$without" -v p="$peak" -v s="$store" 'BEGIN {
    printf "round %d: %d passes; CPU per pass %.4f ms with history, %.4f ms without: ", r, n,
      w * 1000 / n, o * 1000 / n
    printf "the store %.4f ms a pass; log at most %.2f MB beside a %.2f MB store\n",
      (w - o) * 1000 / n, p / 1e6, s / 1e6 }'
done
