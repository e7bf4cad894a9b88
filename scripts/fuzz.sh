#!/usr/bin/env bash
# Builds the libFuzzer targets of bench/fuzz with clang (-DPED_FUZZ=ON, into build-fuzz/) and runs
# each one for a fixed time from its seeds in bench/fuzz/corpus, failing on any crash, leak or
# time-out. The input that failed is kept in build-fuzz/findings/.
#   scripts/fuzz.sh [seconds per target, default 30] [target ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
[ $# -gt 0 ] && shift
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPED_FUZZ=ON \
    ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target fuzz -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$root"/bench/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/findings"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
failed=0
for target in "${targets[@]}"; do
    mkdir -p "$work/$target"
    log="$build/findings/$target.log"
    if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        "$work/$target" "$root/bench/fuzz/corpus/$target" >"$log" 2>&1; then
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1)"
        echo "$target: ${runs:-?} runs, ${cov:-cov: ?}, no finding"
    else
        echo "$target: FAILED (see $log)"
        tail -n 40 "$log"
        failed=1
    fi
done
exit $failed
