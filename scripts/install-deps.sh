#!/bin/sh
# Installs the Debian/Ubuntu packages that building and testing TALV need.
# ardour-lv2-plugins puts other LV2 plug-ins into the system's LV2 folder, so
# that the host tests always load TALV among others, as on a studio machine.
set -eu

packages="cmake g++ make pkg-config juce-modules-source nlohmann-json3-dev
          libgtest-dev libbenchmark-dev
          xvfb xauth x11-utils openbox jalv jackd2 lilv-utils procps
          ardour-lv2-plugins
          clang libclang-rt-14-dev llvm"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
