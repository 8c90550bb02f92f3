#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libtomlplusplus-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev
  libsqlite3-dev sqlite3
  libmosquitto-dev mosquitto mosquitto-clients openssl
  libssl-dev  # which TLS check failed, for the MQTT status
  python3 python3-jinja2  # the Home Assistant discovery check renders the templates we publish
  clang libclang-rt-14-dev
  xvfb xauth
  imagemagick xdotool  # the README's screenshots: capture (import) and a double-click on a row
  openbox x11-utils    # window placement under a real window manager (tests, screenshots): xwininfo
  libxcb1-dev          # bench/first_window_bench hears of the first window mapped from the X server
  locales tzdata  # tzdata: the history tool's local-time tests name a zone
  # The Debian package (scripts/package.sh, tests/packaging): dpkg-shlibdeps and file for
  # cpack's dependencies, and the checks lintian, desktop-file-validate and man.
  dpkg-dev file lintian desktop-file-utils man-db
  # The web view: its HTTP server library and charting library; Prometheus (promtool and a
  # real server scraping /metrics) and Chromium (the dashboard, headless) for its tests.
  libmicrohttpd-dev libjs-dygraphs prometheus chromium
  # The service's readiness and watchdog pings to systemd (sd_notify).
  libsystemd-dev
  # A session bus of the tests' own (dbus-daemon) for the desktop notifications of alarms.
  dbus
  # The pushers to time-series stores: remote write's protobuf and snappy, libcurl for HTTP;
  # VictoriaMetrics and InfluxDB 1.x as the receivers of their tests (Prometheus is above).
  libprotobuf-dev protobuf-compiler libsnappy-dev libcurl4-openssl-dev
  victoria-metrics influxdb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}" >&2
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
