// Turning a camera-sized picture as its EXIF orientation says, beside a plain copy of the same
// picture: every turned load pays one such turn on top of decoding.
#include "bench_pictures.h"
#include "picture/exif_orientation.h"

#include <benchmark/benchmark.h>

namespace plexa {
namespace {

// The copy that every iteration below makes first, alone.
void copy_camera_picture(benchmark::State& state) {
    Bitmap picture;
    for (auto _ : state) {
        picture.assign(bench::camera_picture(1));
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(copy_camera_picture)->Unit(benchmark::kMillisecond);

void copy_and_turn_camera_picture(benchmark::State& state) {
    const int orientation = static_cast<int>(state.range(0));
    Bitmap picture;
    for (auto _ : state) {
        picture.assign(bench::camera_picture(1));
        apply_orientation(picture, orientation);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(copy_and_turn_camera_picture)
    ->Arg(2)
    ->Arg(3)
    ->Arg(6)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plexa
