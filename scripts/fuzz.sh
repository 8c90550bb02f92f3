#!/usr/bin/env bash
# Builds the fuzz targets with clang (address and undefined-behaviour sanitizers on) and runs each
# for SECONDS over a fresh copy of its checked-in seed corpus. Fails on any finding.
#   scripts/fuzz.sh SECONDS
# Work files (corpus copies, crash inputs, logs) go to fuzz/work/, which git ignores.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh SECONDS" >&2
  exit 2
fi

build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESSEL_FUZZ=ON -DTRESSEL_WERROR=ON >/dev/null
# One row per target: its corpus folder under fuzz/corpus, its binary, the longest input
# (-max_len) and its dictionary under fuzz/.
targets=(
  # Tag images are at most 1024 bytes; a tag source or a network file is text, several times longer.
  "list      tag_list_fuzz          1024  tag.dict"
  "walk      tag_walk_fuzz          1024  tag.dict"
  "source    tag_source_fuzz        8192  tag_source.dict"
  "network   network_file_fuzz      8192  network.dict"
  # tressel.toml's [mqtt] table and alarms.toml; the broker URL.
  "settings  settings_fuzz          8192  settings.dict"
  "url       mqtt_url_fuzz          512   settings.dict"
  # A request target: the server refuses one past 16 KiB. The time forms of the history tool.
  "query     web_query_fuzz         16500 web_query.dict"
  "time      time_argument_fuzz     64    time_argument.dict"
  # tressel.toml whole, as the start checks it, with its [http] and [scan] tables; the token file.
  "config    config_file_fuzz       8192  settings.dict"
  "token     token_file_fuzz        8192  token.dict"
  # A retained message on one of the monitor's own config topics (a topic line, then a payload);
  # one `tressel-bus raw` step.
  "discovery discovery_config_fuzz  4096  discovery.dict"
  "raw       raw_step_fuzz          2200  raw_step.dict"
)
binaries=()
for row in "${targets[@]}"; do
  read -r _ binary _ _ <<<"$row"
  binaries+=("$binary")
done
cmake --build "$build" --target "${binaries[@]}" -j2

status=0
for row in "${targets[@]}"; do
  read -r target binary max_len dict <<<"$row"
  dict="$root/fuzz/$dict"
  work="$root/fuzz/work/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
  echo "== ${binary} for ${seconds}s over fuzz/corpus/$target"
  if ! "$build/fuzz/${binary}" \
      -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      -dict="$dict" -print_final_stats=1 \
      -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log" 2>&1; then
    status=1
  fi
  tail -n 12 "$work/log"
  if [ -n "$(ls -A "$work/findings")" ]; then
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "${binary}: finding in $work/findings (log: $work/log)" >&2
    ls -l "$work/findings" >&2
  fi
done
exit "$status"
