#!/usr/bin/env bash
# Runs the desktop tests: a virtual X server, a window manager (openbox) and real pointer and key
# input (xdotool), as a user's desktop gives them.
#   tests/desktop/run.sh BUILD_DIR/tests/desktop/desktop_test [GTEST_ARGS...]
# Exits 77 (ctest counts it as skipped) when a tool is missing: scripts/install-deps brings them.
set -euo pipefail
binary=$1
shift
for tool in xvfb-run Xvfb openbox xdotool xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "desktop tests skipped: $tool is not installed (run scripts/install-deps)"
        exit 77
    fi
done
export TESSIVANE_DESKTOP_TEST=1
# For sanitizer builds: the leak checker skips what D-Bus keeps, in the tests and the program.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
    # The window manager keeps its log and settings in a folder of its own, not in the home.
    wm_home=$(mktemp -d)
    XDG_CACHE_HOME="$wm_home/cache" XDG_CONFIG_HOME="$wm_home/config" \
        openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # The window manager is up once it has named itself on the root window.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
    done
    status=0
    QT_QPA_PLATFORM=xcb "$@" || status=$?
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    rm -rf "$wm_home"
    exit "$status"
' desktop-tests "$binary" "$@"
