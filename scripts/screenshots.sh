#!/usr/bin/env bash
# Makes the README's pictures under Xvfb into docs/screenshots.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pedhost_screenshots
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/pedhost_screenshots" "$root/docs/screenshots"
