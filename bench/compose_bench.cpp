// Composing a camera-sized pair, to be read against reference_memcpy_into_result; each colour
// method is read against the colour one (argument 0).
#include "bench_pictures.h"
#include "compose/colour_method.h"
#include "compose/composer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace plexa {
namespace {

void compose_camera_pair_by(benchmark::State& state, colour_method method) {
    const Bitmap& left = bench::camera_picture(1);
    const Bitmap& right = bench::camera_picture(2);
    Bitmap result(left.width(), left.height());
    // Touch the buffer once so that the first run does not pay for mapping fresh pages.
    result.fill(0);
    for (auto _ : state) {
        // Red 3 against cyan -2 is never rebased, but starting afresh keeps every run alike.
        layer_corrections corrections{3, 1, -2, 0};
        compose_anaglyph(left, right, corrections, result, method);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(right.byte_count()));
}

void compose_camera_pair(benchmark::State& state) {
    compose_camera_pair_by(state, colour_method::colour);
}
BENCHMARK(compose_camera_pair)->Unit(benchmark::kMillisecond);

void compose_camera_pair_method(benchmark::State& state) {
    const colour_method method = colour_methods[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(colour_method_name(method)));
    compose_camera_pair_by(state, method);
}
BENCHMARK(compose_camera_pair_method)
    ->DenseRange(0, static_cast<int>(colour_methods.size()) - 1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plexa
