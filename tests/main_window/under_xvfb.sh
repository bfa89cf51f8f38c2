#!/bin/sh
# Runs a command on a virtual X display, under a window manager when one is installed so that
# windows get real frames. Exits with 77, which CTest counts as skipped, without xvfb-run.
set -u
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: skipped"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
    manager=""
    if command -v openbox >/dev/null 2>&1; then
        openbox >/dev/null 2>&1 &
        manager=$!
        sleep 1
    fi
    "$@"
    status=$?
    if [ -n "$manager" ]; then
        kill "$manager"
    fi
    exit $status
' sh "$@"
