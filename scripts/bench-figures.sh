#!/usr/bin/env bash
# The figures of bench/README.md: each target's ratio against its reference, measured in the same
# process, three interleaved rounds, on a quiet machine and under a load of six busy processes.
#   scripts/bench-figures.sh [quiet|load|both, default both]
# A Release build in build-bench/; the scale databases in PED_BENCH_DIR (made on the first run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-both}"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
export PED_BENCH_DIR="${PED_BENCH_DIR:-$HOME/.cache/ped03400/bench}" QT_QPA_PLATFORM=offscreen
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_scale bench_window bench_load >/dev/null
out="$build/figures"
mkdir -p "$out"

busy=()
load_on() { for _ in 1 2 3 4 5 6; do (while :; do :; done) & busy+=($!); done; }
load_off() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; busy=(); }
trap load_off EXIT

scale_filter='BranchCheck$|BranchRawPrepared|ReportClientList/(0|100000)/|ReportPdfTwelveMonths|PlainPdfTwelveMonths'
failed=0
run() { # label round kind program flags...
    local label=$1 round=$2 kind=$3 program=$4
    shift 4
    if ! "$build/bin/$program" "$@" --benchmark_out="$out/$label-$kind-$round.json" --benchmark_out_format=json \
        >"$out/$label-$kind-$round.log" 2>&1; then
        echo "$program ($label, round $round) failed: see $out/$label-$kind-$round.log"
        failed=1
    fi
}
run_round() { # label round
    run "$1" "$2" scale bench_scale --benchmark_filter="$scale_filter"
    run "$1" "$2" window bench_window
    run "$1" "$2" load bench_load --benchmark_filter='/16/'
}
for label in quiet load; do
    [ "$mode" = both ] || [ "$mode" = "$label" ] || continue
    [ "$label" = load ] && load_on
    for round in 1 2 3; do run_round "$label" "$round"; done
    load_off
done
python3 "$root/scripts/bench-ratios.py" "$out"
exit $failed
