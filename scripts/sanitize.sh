#!/bin/sh
# The checked builds: every test under AddressSanitizer and UndefinedBehaviorSanitizer (into
# build-asan/), then every fuzz target built with clang (into build-fuzz/) and run for a short
# while, PLEXA_FUZZ_SECONDS each (30 unless set). Ends with the first failure, or "sanitizers:
# clean". Extra arguments go to CMake for the sanitizer build.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# The fuzz targets need clang with its sanitizer and libFuzzer runtimes.
./scripts/install-packages.sh clang libclang-rt-14-dev

PLEXA_BUILD_DIR=build-asan ./scripts/build.sh -DPLEXA_SANITIZE=ON -DPLEXA_BENCH=OFF "$@"
(cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900 -j 2)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPLEXA_FUZZ=ON \
    -DPLEXA_UI=OFF -DPLEXA_TESTS=OFF -DPLEXA_BENCH=OFF
cmake --build build-fuzz
seconds="${PLEXA_FUZZ_SECONDS:-30}"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
mkdir -p "$corpus/bmp"
cp ../shared/testdata/bmpsuite/*/*.bmp "$corpus/bmp/" 2>/dev/null || true
for target in build-fuzz/fuzz/fuzz_*; do
    name="$(basename "$target")"
    mkdir -p "$corpus/$name"
    seeds="$corpus/$name"
    [ "$name" = fuzz_bmp ] && seeds="$corpus/bmp"
    echo "== $name, $seconds s"
    "$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$seeds"
done
echo "sanitizers: clean"
