#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the program on the built-in simulated network.
# Until the windowed program is built, this lists the example tag with the tag tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" >/dev/null
exec "$root/build/tools/tressel-tag" list "$root/examples/tags/demo-cluster.tagd"
