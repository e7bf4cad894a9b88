#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
set -euo pipefail
packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-ibase libqt6sql6-sqlite firebird3.0-server
          firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev xvfb xauth libgtest-dev
          libbenchmark-dev qt6-tools-dev poppler-utils fonts-dejavu-core fonts-liberation qt6-translations-l10n
          clang libclang-rt-14-dev clang-format libxlsxwriter-dev python3-openpyxl
          cups cups-client cups-bsd printer-driver-cups-pdf desktop-file-utils man-db dpkg-dev file
          python3-pyatspi at-spi2-core dbus-x11 openbox xdotool libcups2-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
# The Firebird server package would start a system service: the tests start a server of their own.
policy=/usr/sbin/policy-rc.d
own_policy=""
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null && $sudo chmod +x "$policy" && own_policy=1
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" || status=$?
[ -n "$own_policy" ] && $sudo rm -f "$policy"
exit "${status:-0}"
