#!/usr/bin/env bash
# Installs what is missing, builds, and starts the host with the dialog open on the embedded database.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pedhost
exec "$build/bin/pedhost" --open "$@"
