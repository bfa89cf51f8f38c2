#!/bin/sh
# Configures and builds into build/ (or $PLEXA_BUILD_DIR); extra arguments go to CMake.
set -eu
cd "$(dirname "$0")/.."
build_dir="${PLEXA_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir"
