#!/usr/bin/env bash
# Sets up a fresh machine, builds in build/ and makes the Debian package there:
#   scripts/package.sh                      build/tressel_<version>-1_<arch>.deb
#   scripts/package.sh --revision N         the Debian revision N instead of 1
#   scripts/package.sh --output DIR         the package in DIR instead of build/
# Prints the package's path on its last line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
revision=1
output="$build"
while [ $# -gt 0 ]; do
  case $1 in
  --revision) revision=$2; shift 2 ;;
  --output) output=$2; shift 2 ;;
  *) echo "usage: scripts/package.sh [--revision N] [--output DIR]" >&2; exit 2 ;;
  esac
done

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESSEL_WERROR=ON \
  -DTRESSEL_PACKAGE_REVISION="$revision" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
mkdir -p "$output"
# cpack's staging folder goes beside the package, not into the build.
(cd "$build" && cpack -G DEB -B "$output/.cpack" >&2)
deb=$(ls "$output"/.cpack/tressel_*-"$revision"_*.deb)
mv "$deb" "$output/"
rm -rf "$output/.cpack"
echo "$output/$(basename "$deb")"
