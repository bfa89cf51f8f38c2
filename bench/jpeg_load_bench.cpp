// Loading a camera-sized JPEG, to be read against libvips loading the same file:
// bench/compare/compare.sh makes the file, names it in PLEXA_BENCH_JPEG and times both.
#include "picture/bitmap.h"
#include "picture/picture_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace plexa {
namespace {

const char* jpeg_path(benchmark::State& state) {
    const char* path = std::getenv("PLEXA_BENCH_JPEG");
    if (path == nullptr || *path == '\0') {
        state.SkipWithError("PLEXA_BENCH_JPEG names no JPEG file");
    }
    return path;
}

// As a program loading a new pair sees it: a fresh picture, whose pages are new every time.
void read_picture_file_jpeg(benchmark::State& state) {
    const char* path = jpeg_path(state);
    if (path == nullptr || *path == '\0') {
        return;
    }
    benchmark::DoNotOptimize(read_picture_file(path).data()); // the file into the page cache
    for (auto _ : state) {
        const Bitmap picture = read_picture_file(path);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(read_picture_file_jpeg)->Unit(benchmark::kMillisecond);

// Decoding alone: an emptied picture is loaded into its own buffer again.
void read_picture_file_jpeg_reused(benchmark::State& state) {
    const char* path = jpeg_path(state);
    if (path == nullptr || *path == '\0') {
        return;
    }
    Bitmap picture;
    read_picture_file(path, picture);
    for (auto _ : state) {
        picture.resize(0, 0);
        read_picture_file(path, picture);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(read_picture_file_jpeg_reused)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plexa
