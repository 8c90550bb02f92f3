#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks it with the Debian tools that are
# installed (lintian, desktop-file-validate, systemd-analyze, man), unpacks it into a scratch
# folder and runs the program and the tools from there on the installed example network.
# Arguments: the build folder, the project's version. Installs nothing on the machine.
set -uo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
skip() { echo "SKIPPED: $*"; }

# The package, made in the scratch folder so that the build's own folders stay as they are.
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack could not make the package"; exit 1; }
deb=$(ls "$scratch"/out/tressel_*.deb 2>/dev/null)
[ -f "$deb" ] || { cat "$scratch/cpack.log"; fail "no tressel_*.deb made"; exit 1; }
echo "package: $(basename "$deb")"

# The control fields: the version is the project's, the libraries' packages come from
# dpkg-shlibdeps.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tressel ] || fail "Package is '$(field Package)', not tressel"
case $(field Version) in
"$version"-[0-9]*) ;;
*) fail "Version '$(field Version)' is not the project's $version with a revision" ;;
esac
for needed in libqt6core6 libqt6widgets6 libsqlite3-0 libmosquitto1 libc6 qt6-qpa-plugins; do
  field Depends | grep -qE "(^|, )$needed( |,|$)" || fail "Depends lacks $needed: $(field Depends)"
done
[ -n "$(field Description)" ] || fail "no Description"

if command -v lintian >/dev/null; then
  # Errors fail; the warnings left are in the report.
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1 ||
    fail "lintian finds errors"
  sed 's/^/lintian: /' "$scratch/lintian.txt"
else
  skip "lintian is not installed"
fi

dpkg -x "$deb" "$scratch/root" || { fail "dpkg -x could not unpack the package"; exit 1; }
usr=$scratch/root/usr

# Every kind of file in its standard place.
for path in bin/tressel-sensor bin/tressel-tag bin/tressel-bus bin/tressel-history \
  share/applications/tressel-sensor.desktop share/icons/hicolor/scalable/apps/tressel-sensor.svg \
  share/man/man1/tressel-sensor.1.gz share/man/man1/tressel-tag.1.gz \
  share/man/man1/tressel-bus.1.gz share/man/man1/tressel-history.1.gz \
  share/bash-completion/completions/tressel-sensor share/bash-completion/completions/tressel-history \
  share/doc/tressel/copyright \
  share/doc/tressel/changelog.Debian.gz share/tressel/examples/demo/network.toml \
  share/tressel/examples/demo/plant_room.tagd share/tressel/grafana/tressel-dashboard.json \
  share/tressel/prometheus/tressel-rules.yml; do
  [ -e "$usr/$path" ] || fail "/usr/$path is not in the package"
done
unit=$scratch/root/lib/systemd/system/tressel-sensor.service
[ -f "$unit" ] || fail "/lib/systemd/system/tressel-sensor.service is not in the package"
# The service is installed, not enabled: no maintainer script may enable or start it.
dpkg-deb -e "$deb" "$scratch/control" || fail "dpkg-deb -e could not unpack the control files"
for script in "$scratch"/control/{pre,post}{inst,rm}; do
  [ -f "$script" ] && grep -nE 'enable|start' "$script" &&
    fail "$(basename "$script") enables or starts the service"
done

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$usr/share/applications/tressel-sensor.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
  grep -qx 'Exec=tressel-sensor' "$usr/share/applications/tressel-sensor.desktop" ||
    fail "the desktop entry does not start tressel-sensor"
else
  skip "desktop-file-validate is not installed (desktop-file-utils)"
fi

# The unit names the installed program and keeps the history in its state folder, as an
# unprivileged user in a sandbox; verify it with the unpacked program in its place.
for line in 'ExecStart=/usr/bin/tressel-sensor --headless --history /var/lib/tressel/.*' \
  'Type=notify' 'WatchdogSec=[0-9]*' 'DynamicUser=yes' 'StateDirectory=tressel' 'NoNewPrivileges=yes' 'PrivateTmp=yes' \
  'ProtectSystem=strict' 'ProtectHome=yes'; do
  grep -qx "$line" "$unit" || fail "the unit has no line $line"
done
if command -v systemd-analyze >/dev/null; then
  mkdir -p "$scratch/verify"
  sed "s|^ExecStart=/usr/bin/tressel-sensor|ExecStart=$usr/bin/tressel-sensor|" "$unit" \
    >"$scratch/verify/tressel-sensor.service"
  MANPATH=$usr/share/man systemd-analyze verify "$scratch/verify/tressel-sensor.service" ||
    fail "systemd-analyze verify finds faults in the unit"
  # The hardening: an exposure above this means some of it went.
  systemd-analyze security --offline=yes --threshold=25 \
    "$scratch/verify/tressel-sensor.service" >"$scratch/security.txt" 2>&1 ||
    { tail -3 "$scratch/security.txt"; fail "the unit's exposure is above 2.5"; }
  grep 'Overall exposure' "$scratch/security.txt"
else
  skip "systemd-analyze is not installed"
fi

# The installed program and tools, run from the unpacked tree.
export XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for tool in tressel-sensor tressel-tag tressel-bus tressel-history; do
  said=$("$usr/bin/$tool" --version)
  [ "$said" = "$tool $version" ] || fail "$tool --version says '$said', not '$tool $version'"
done
examples=$usr/share/tressel/examples
"$usr/bin/tressel-sensor" --headless --passes 2 --network "$examples/demo/network.toml" \
  >"$scratch/readings.txt" 2>"$scratch/status.txt" ||
  { cat "$scratch/status.txt"; fail "tressel-sensor --headless --passes 2 on the installed demo network failed"; }
# The office thermometer is on the memory device's tag, so this line shows the tag was read
# from the installed, relative path.
office=$(grep -c '44454D4F01-D6000000004711A2-temperature temperature 21.5 ' "$scratch/readings.txt")
[ "$office" = 2 ] || { cat "$scratch/readings.txt" "$scratch/status.txt"; fail "expected the office reading once per pass, got $office"; }
# The menu entry's command, with its windows on the offscreen platform, for one pass.
QT_QPA_PLATFORM=offscreen TRESSEL_AUTO_OK=1 ZOLT_NETWORK=$examples/demo/network.toml \
  TRESSEL_TRANSCRIPT=$scratch/windows.txt "$usr/bin/tressel-sensor" --passes 1 >/dev/null 2>&1 ||
  fail "tressel-sensor with its windows ended with status $?"
grep -q 'RESULT: (temperature)  21.5 Celcius' "$scratch/windows.txt" ||
  fail "the windows showed no office reading"
"$usr/bin/tressel-history" stats 44454D4F01-D6000000004711A2-temperature >/dev/null ||
  fail "tressel-history finds no readings of the run"
"$usr/bin/tressel-tag" check "$examples/demo/plant_room.tagd" --network "$examples/demo/network.toml" \
  >/dev/null || fail "tressel-tag check finds faults in the installed demo tag"

# The manual pages: each formats without a warning.
for page in "$usr"/share/man/man1/tressel-*.1.gz; do
  warnings=$(MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" 2>&1 >/dev/null)
  status=$?
  [ $status -eq 0 ] && [ -z "$warnings" ] || fail "man -l $(basename "$page"): status $status $warnings"
done

[ $failed -eq 0 ] && echo "the package is whole"
exit $failed
