// Composing a camera-sized pair, to be read against reference_memcpy_into_result; each colour
// method is read against the colour one (argument 0). Dubois's mix alone with each instruction
// set shows what processors without AVX2 (1) or without any vector loop (2) pay. The other
// glasses' methods are read against red/cyan's of the same name.
#include "bench_pictures.h"
#include "compose/channel_mix.h"
#include "compose/colour_method.h"
#include "compose/composer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace plexa {
namespace {

void compose_camera_pair_by(benchmark::State& state, colour_method method,
                            anaglyph_glasses glasses = anaglyph_glasses::red_cyan) {
    const Bitmap& left = bench::camera_picture(1);
    const Bitmap& right = bench::camera_picture(2);
    Bitmap result(left.width(), left.height());
    // Touch the buffer once so that the first run does not pay for mapping fresh pages.
    result.fill(0);
    for (auto _ : state) {
        // Red 3 against cyan -2 is never rebased, but starting afresh keeps every run alike.
        layer_corrections corrections{3, 1, -2, 0};
        compose_anaglyph(left, right, corrections, result, method, glasses);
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

// The other glasses go through the same kernel: read each against the red/cyan method of the
// same name above. Arguments: glasses (1 green/magenta, 2 amber/blue), method.
void compose_camera_pair_glasses(benchmark::State& state) {
    const anaglyph_glasses glasses = all_glasses[static_cast<std::size_t>(state.range(0))];
    const colour_method method = colour_methods[static_cast<std::size_t>(state.range(1))];
    state.SetLabel(std::string(glasses_name(glasses)) + " " +
                   std::string(colour_method_name(method)));
    compose_camera_pair_by(state, method, glasses);
}
BENCHMARK(compose_camera_pair_glasses)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 4}})
    ->Unit(benchmark::kMillisecond);

// The side-by-side picture of the same pair: two row copies a row, twice the bytes written.
void compose_camera_pair_side_by_side(benchmark::State& state) {
    const Bitmap& left = bench::camera_picture(1);
    const Bitmap& right = bench::camera_picture(2);
    Bitmap result(left.width() * 2, left.height());
    result.fill(0);
    for (auto _ : state) {
        layer_corrections corrections{3, 1, -2, 0};
        compose_view(
            left, right, corrections, result,
            {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side});
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(right.byte_count()));
}
BENCHMARK(compose_camera_pair_side_by_side)->Unit(benchmark::kMillisecond);

// The formats of 3D screens made of the same pair, read against side by side and the plain
// anaglyph: the halves average two pixels (or two rows) into one, the interleaved ones pick
// each pixel from one eye. Argument: the layout.
void compose_camera_pair_screen_layout(benchmark::State& state) {
    const auto layout = static_cast<viewing_layout>(state.range(0));
    state.SetLabel(std::string(viewing_layout_name(layout)));
    const Bitmap& left = bench::camera_picture(1);
    const Bitmap& right = bench::camera_picture(2);
    Bitmap result(left.width() + 1, left.height() + 1);
    result.fill(0);
    for (auto _ : state) {
        layer_corrections corrections{3, 1, -2, 0};
        compose_view(left, right, corrections, result,
                     {anaglyph_glasses::red_cyan, colour_method::colour, layout});
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(right.byte_count()));
}
BENCHMARK(compose_camera_pair_screen_layout)
    ->Arg(static_cast<int>(viewing_layout::half_side_by_side))
    ->Arg(static_cast<int>(viewing_layout::half_over_under))
    ->Arg(static_cast<int>(viewing_layout::rows))
    ->Arg(static_cast<int>(viewing_layout::columns))
    ->Arg(static_cast<int>(viewing_layout::checkerboard))
    ->Unit(benchmark::kMillisecond);

void mix_camera_pair_dubois(benchmark::State& state) {
    const auto allowed = static_cast<mix_instructions>(state.range(0));
    state.SetLabel(allowed == mix_instructions::best           ? "best"
                   : allowed == mix_instructions::sse2_at_most ? "sse2"
                                                               : "one by one");
    const Bitmap& left = bench::camera_picture(1);
    const Bitmap& right = bench::camera_picture(2);
    Bitmap result(left.width(), left.height());
    result.fill(0);
    const channel_mix& mix = channel_mix_of(colour_method::dubois);
    for (auto _ : state) {
        for (std::int32_t row = 0; row < result.height(); ++row) {
            mix_pixels(mix, result.scan_line(row), left.scan_line(row), right.scan_line(row),
                       static_cast<std::size_t>(result.width()), allowed);
        }
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(right.byte_count()));
}
BENCHMARK(mix_camera_pair_dubois)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plexa
