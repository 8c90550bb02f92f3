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
cmake --build "$build" --target tag_list_fuzz tag_walk_fuzz tag_source_fuzz network_file_fuzz \
  settings_fuzz mqtt_url_fuzz web_query_fuzz time_argument_fuzz config_file_fuzz token_file_fuzz \
  discovery_config_fuzz raw_step_fuzz -j2

status=0
for target in list walk source network settings url query time config token discovery raw; do
  # Tag images are at most 1024 bytes; a tag source or a network file is text, and several times
  # longer.
  binary="tag_${target}_fuzz"
  max_len=1024
  dict="$root/fuzz/tag.dict"
  if [ "$target" = source ]; then
    max_len=8192
    dict="$root/fuzz/tag_source.dict"
  elif [ "$target" = network ]; then
    binary=network_file_fuzz
    max_len=8192
    dict="$root/fuzz/network.dict"
  elif [ "$target" = settings ]; then
    # tressel.toml's [mqtt] table and alarms.toml.
    binary=settings_fuzz
    max_len=8192
    dict="$root/fuzz/settings.dict"
  elif [ "$target" = config ]; then
    # tressel.toml whole, as the start checks it, and its [http] and [scan] tables.
    binary=config_file_fuzz
    max_len=8192
    dict="$root/fuzz/settings.dict"
  elif [ "$target" = token ]; then
    # The web view's token file.
    binary=token_file_fuzz
    max_len=8192
    dict="$root/fuzz/token.dict"
  elif [ "$target" = url ]; then
    binary=mqtt_url_fuzz
    max_len=512
    dict="$root/fuzz/settings.dict"
  elif [ "$target" = query ]; then
    # A request target: the server refuses one past 16 KiB.
    binary=web_query_fuzz
    max_len=16500
    dict="$root/fuzz/web_query.dict"
  elif [ "$target" = discovery ]; then
    # A retained message on one of the monitor's own config topics: a topic line, then a payload.
    binary=discovery_config_fuzz
    max_len=4096
    dict="$root/fuzz/discovery.dict"
  elif [ "$target" = raw ]; then
    # One `tressel-bus raw` step.
    binary=raw_step_fuzz
    max_len=2200
    dict="$root/fuzz/raw_step.dict"
  elif [ "$target" = time ]; then
    binary=time_argument_fuzz
    max_len=64
    dict="$root/fuzz/time_argument.dict"
  fi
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
