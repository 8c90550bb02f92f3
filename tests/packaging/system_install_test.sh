#!/usr/bin/env bash
# Installs the Debian package on this machine for real, upgrades it and purges it:
#   - apt-get install of revision 1, then tressel-sensor --version, a headless run on the
#     installed example network and `man -w` of every page from the installed paths;
#   - data as a user and the service keep it (the service's StateDirectory /var/lib/tressel and
#     settings in /etc/tressel, a user's XDG folders), then revision 2 installed over it: the
#     data is still there, byte for byte;
#   - apt-get purge: no file of the package remains, the data does.
# Needs root and apt-get (CI runs it on a scratch machine after every other test); skips with a
# message elsewhere. Refuses to run where a tressel package is installed already, and purges
# what it installed however it ends, so the machine is left as it was found.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing the package needs root"
  exit 0
fi
if ! command -v apt-get >/dev/null; then
  echo "SKIPPED: no apt-get on this machine"
  exit 0
fi
if dpkg-query -W -f='${Status}' tressel 2>/dev/null | grep -q installed; then
  echo "SKIPPED: a tressel package is installed already; this test leaves it alone"
  exit 0
fi
for place in /var/lib/tressel /var/lib/private/tressel /etc/tressel; do
  if [ -e "$place" ]; then
    echo "SKIPPED: $place exists already; this test leaves it alone"
    exit 0
  fi
done

scratch=$(mktemp -d)
failed=0
fail() { echo "FAIL: $*"; failed=1; }
apt() { DEBIAN_FRONTEND=noninteractive apt-get "$@" -y -q >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; return 1; }; }
clean_up() {
  dpkg-query -W tressel >/dev/null 2>&1 && apt purge tressel
  rm -rf /var/lib/tressel /etc/tressel "$scratch"
}
trap clean_up EXIT

"$root/scripts/package.sh" --revision 1 --output "$scratch/1" >"$scratch/package1.log" 2>&1 ||
  { tail -20 "$scratch/package1.log"; echo "FAIL: scripts/package.sh --revision 1"; exit 1; }
"$root/scripts/package.sh" --revision 2 --output "$scratch/2" >"$scratch/package2.log" 2>&1 ||
  { tail -20 "$scratch/package2.log"; echo "FAIL: scripts/package.sh --revision 2"; exit 1; }
# Back to the build's usual revision.
"$root/scripts/package.sh" --output "$scratch/again" >/dev/null 2>&1
old=$(ls "$scratch"/1/tressel_*.deb)
new=$(ls "$scratch"/2/tressel_*.deb)

apt install "$old" || { echo "FAIL: apt-get install $(basename "$old")"; exit 1; }
dpkg -L tressel >"$scratch/files.txt"
version=$(tressel-sensor --version) || fail "tressel-sensor --version from the installed path failed"
[ "$(command -v tressel-sensor)" = /usr/bin/tressel-sensor ] || fail "tressel-sensor is not /usr/bin/tressel-sensor"
echo "installed: $version"
for page in tressel-sensor tressel-tag tressel-bus tressel-history; do
  man -w "$page" >/dev/null 2>&1 || fail "man finds no page $page"
done
systemctl is-enabled tressel-sensor.service >/dev/null 2>&1 && fail "the package enabled the service"

# A user's data: a history store from a headless run on the installed example, and settings.
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME/.config/tressel" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf '[[alarm]]\nsensor = "44454D4F01-D6000000004711A2-temperature"\nhigh = 30\n' \
  >"$HOME/.config/tressel/alarms.toml"
printf '[readings]\ncolumns=@ByteArray(kept)\n' >"$HOME/.config/tressel/tressel-sensor.conf"
tressel-sensor --headless --passes 2 --network /usr/share/tressel/examples/demo/network.toml \
  >"$scratch/readings.txt" 2>"$scratch/status.txt" ||
  { cat "$scratch/status.txt"; fail "the installed tressel-sensor --headless --passes 2 failed"; }
grep -q ' temperature 21.5 ' "$scratch/readings.txt" || fail "no office reading in the headless run"
# The service's data, where its unit keeps it.
mkdir -p /var/lib/tressel /etc/tressel
tressel-sensor --headless --passes 1 --history /var/lib/tressel/history.sqlite >/dev/null 2>&1 ||
  fail "a run with the service's history path failed"
cp "$HOME/.config/tressel/alarms.toml" /etc/tressel/alarms.toml
data=("$HOME/.local/share/tressel/history.sqlite" "$HOME/.config/tressel/alarms.toml"
  "$HOME/.config/tressel/tressel-sensor.conf" /var/lib/tressel/history.sqlite
  /etc/tressel/alarms.toml)
sha256sum "${data[@]}" >"$scratch/data.sha256" || fail "the data to keep was not made"

apt install "$new" || fail "apt-get install $(basename "$new") over the older package"
installed=$(dpkg-query -W -f='${Version}' tressel)
[ "$installed" = "$(dpkg-deb -f "$new" Version)" ] || fail "after the upgrade the version is $installed"
sha256sum --quiet -c "$scratch/data.sha256" || fail "the upgrade changed or removed the data above"
tressel-history --history /var/lib/tressel/history.sqlite sensors >/dev/null ||
  fail "the upgraded tressel-history cannot read the service's history"

apt purge tressel || fail "apt-get purge tressel"
while read -r path; do
  # Folders the package shares with others (/usr/bin, ...) stay; its own files must go.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == */tressel || $path == */tressel/* ]]; }; then
    fail "$path is still there after the purge"
  fi
done <"$scratch/files.txt"
sha256sum --quiet -c "$scratch/data.sha256" || fail "the purge removed the user's data"

[ $failed -eq 0 ] && echo "installed, upgraded with the data kept, and purged without a trace"
exit $failed
