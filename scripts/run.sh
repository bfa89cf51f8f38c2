#!/bin/sh
# Installs what Plexa needs, builds it and starts the program.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
exec "./${PLEXA_BUILD_DIR:-build}/plexa" "$@"
