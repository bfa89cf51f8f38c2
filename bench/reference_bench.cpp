// Yardsticks the picture benchmarks are read against: moving the same bytes with memcpy.
#include "bench_pictures.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace plexa {
namespace {

void reference_memcpy_into_result(benchmark::State& state) {
    const Bitmap& right = bench::camera_picture(2);
    Bitmap result(right.width(), right.height());
    Bitmap scratch(right.width(), right.height());
    const Bitmap& left = bench::camera_picture(1);
    // Touch every page first: a fresh allocation's page faults are not what this measures.
    result.fill(0);
    scratch.fill(0);
    for (auto _ : state) {
        std::memcpy(result.data(), right.data(), right.byte_count());
        std::memcpy(scratch.data(), left.data(), left.byte_count());
        benchmark::DoNotOptimize(result.data());
        benchmark::DoNotOptimize(scratch.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(right.byte_count()));
}
BENCHMARK(reference_memcpy_into_result)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plexa
