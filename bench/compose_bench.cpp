// Composing a camera-sized pair, to be read against reference_memcpy_into_result.
#include "bench_pictures.h"
#include "compose/composer.h"

#include <benchmark/benchmark.h>

namespace plexa {
namespace {

void compose_camera_pair(benchmark::State& state) {
    const Bitmap& left = bench::camera_picture(1);
    const Bitmap& right = bench::camera_picture(2);
    Bitmap result(left.width(), left.height());
    // Touch the buffer once so that the first run does not pay for mapping fresh pages.
    result.fill(0);
    for (auto _ : state) {
        // Red 3 against cyan -2 is never rebased, but starting afresh keeps every run alike.
        layer_corrections corrections{3, 1, -2, 0};
        compose_anaglyph(left, right, corrections, result);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(right.byte_count()));
}
BENCHMARK(compose_camera_pair)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plexa
