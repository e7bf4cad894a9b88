#!/usr/bin/env bash
# Checks that the tracked C++ files follow .clang-format; names each file that does not.
#   scripts/check-format.sh            check
#   scripts/check-format.sh --fix      reformat those files in place
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || scripts/install-deps.sh
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
bad=0
for f in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f"
        bad=1
    fi
done
[ $bad -eq 0 ] || echo "Run scripts/check-format.sh --fix, or clang-format -i on the files named."
exit $bad
