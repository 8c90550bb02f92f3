#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and runs it on the built-in demo network (the
# simulated network that is the driver's default port). Local tag files TAGD.0 to TAGD.99 in the
# current directory are loaded too. Where no display can be opened, the program says how to run
# it headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target tressel-sensor -j "$(nproc)" >/dev/null
exec "$root/build/app/tressel-sensor"
