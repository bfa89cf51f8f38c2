// Working out the area a corrected camera-sized pair shares, for a pair turned a little (as rigs
// are), a few degrees (by hand) and near the largest turn Align corrects: read against
// composing the corrected pair, which works it out once more before resampling.
#include "align/pair_resampling.h"
#include "bench_pictures.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace plexa {
namespace {

pair_resampling turned_by(benchmark::State& state) {
    pair_resampling resampling;
    // Tenths of a degree, with the small keystone and change of size a rig adds.
    resampling.rotation_degrees = static_cast<double>(state.range(0)) / 10;
    resampling.scale = 1.01;
    resampling.keystone_x = 0.004;
    resampling.row_offset = -9;
    char label[32];
    std::snprintf(label, sizeof label, "%.1f degrees", resampling.rotation_degrees);
    state.SetLabel(label);
    return resampling;
}

void shared_size_of_camera_pair(benchmark::State& state) {
    const pair_resampling resampling = turned_by(state);
    const Bitmap& left = bench::camera_picture(1);
    const Bitmap& right = bench::camera_picture(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(shared_size(left, right, resampling));
    }
}
BENCHMARK(shared_size_of_camera_pair)->Arg(5)->Arg(40)->Arg(120)->Unit(benchmark::kMillisecond);

void compose_resampled_camera_pair(benchmark::State& state) {
    const pair_resampling resampling = turned_by(state);
    const Bitmap& left = bench::camera_picture(1);
    const Bitmap& right = bench::camera_picture(2);
    Bitmap result;
    for (auto _ : state) {
        layer_corrections corrections{0, 0, -20, 0};
        compose_resampled_view(left, right, resampling, corrections, result, view_style{});
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(compose_resampled_camera_pair)
    ->Arg(5)
    ->Arg(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace plexa
