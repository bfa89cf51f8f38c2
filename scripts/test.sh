#!/bin/sh
# Installs what Plexa needs, builds it with warnings as errors, so that none come back, and runs
# every test; ends with CTest's summary. Extra arguments go to CMake.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh -DPLEXA_WERROR=ON "$@"
cd "${PLEXA_BUILD_DIR:-build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j 2
