#!/usr/bin/env bash
# Runs every test program of a build (not a sanitizer build) under valgrind's memcheck, five at a
# time, the command-line program they start included. Qt's own faults are suppressed by
# valgrind.supp, nothing of ours. Logs go to BUILD_DIR/memcheck/; fails when any program fails or
# memcheck reports an error or a definite or possible leak.
#   tests/hardening/memcheck.sh [BUILD_DIR]        default build
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
logs="$build/memcheck"
rm -rf "$logs" && mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen LOGS="$logs"
find "$build/tests" -maxdepth 3 -type f -executable -name '*_test*' | sort |
    xargs -P 5 -I{} sh -c 'n=$(basename {}); if valgrind --error-exitcode=1 --leak-check=full \
        --show-leak-kinds=definite,possible --errors-for-leak-kinds=definite,possible \
        --trace-children=yes --trace-children-skip="/bin/*,/usr/bin/*" \
        --suppressions=tests/hardening/valgrind.supp --num-callers=30 \
        --log-file="$LOGS/$n.%p.log" {} >"$LOGS/$n.out" 2>&1; then echo "memcheck: $n clean";
        else echo "memcheck: $n FAILED (see $LOGS/$n.*)"; fi' | tee "$logs/summary.txt"
# A program the tests start may fail on purpose, which hides memcheck's exit code: read the logs.
# (A log without a summary is a forked process that went on into a shell.)
if grep -l "ERROR SUMMARY: [1-9]" "$logs"/*.log >/dev/null; then
    echo "memcheck: errors in $(grep -l 'ERROR SUMMARY: [1-9]' "$logs"/*.log | tr '\n' ' ')"
    exit 1
fi
! grep -q FAILED "$logs/summary.txt"
