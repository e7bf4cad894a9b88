#!/usr/bin/env bash
# Runs every benchmark program once, briefly, on a small scale database, and fails when any
# benchmark errors: a broken reference cannot land. The figures mean nothing at this size.
#   scripts/bench-smoke.sh [build folder, default build]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${BUILD_DIR:-$root/build}}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export PED_BENCH_CLIENTS=2000 PED_BENCH_DIR="$work" QT_QPA_PLATFORM=offscreen
cmake --build "$build" -j"$(nproc)" --target bench_client_query bench_scale bench_load bench_text bench_open bench_window
failed=0
for program in bench_text bench_client_query bench_scale bench_load bench_open bench_window; do
    log="$work/$program.log"
    start=$SECONDS
    if "$build/bin/$program" --benchmark_min_time=0.01 --benchmark_color=false >"$log" 2>&1; then
        echo "$program: every benchmark ran ($((SECONDS - start)) s)"
    else
        echo "$program: FAILED"
        cat "$log"
        failed=1
    fi
done
exit $failed
