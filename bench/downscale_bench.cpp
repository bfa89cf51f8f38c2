// Shrinking a camera-sized picture for --max-side, read against OpenCV's area resize of the same
// picture to the same size (INTER_AREA, the field's usual box average), on one thread and on
// every processor; and what the shrinking buys: a wiggle of a camera pair written at full size
// and within 1920 and 1280 pixels, the shrinking included.
#include "batch/pair_step.h"
#include "bench_pictures.h"
#include "compose/area_downscale.h"
#include "compose/composer.h"
#include "platform/core/parallel.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>

namespace plexa {
namespace {

// Arguments: the longest side, and the threads (0: every processor).
unsigned threads_of(const benchmark::State& state) {
    return state.range(1) == 0 ? processor_count() : static_cast<unsigned>(state.range(1));
}

void downscale_camera_picture(benchmark::State& state) {
    const Bitmap& picture = bench::camera_picture(1);
    const picture_size size =
        size_within(picture.width(), picture.height(), static_cast<std::int32_t>(state.range(0)));
    const unsigned threads = threads_of(state);
    Bitmap result(size.width, size.height);
    result.fill(0);
    for (auto _ : state) {
        area_downscale(picture, size, result, threads);
        benchmark::DoNotOptimize(result.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.byte_count()));
}
BENCHMARK(downscale_camera_picture)
    ->ArgsProduct({{3000, 1920, 1280}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void reference_opencv_inter_area(benchmark::State& state) {
    const Bitmap& picture = bench::camera_picture(1);
    const picture_size size =
        size_within(picture.width(), picture.height(), static_cast<std::int32_t>(state.range(0)));
    const int previous = cv::getNumThreads();
    cv::setNumThreads(static_cast<int>(threads_of(state)));
    const cv::Mat source(picture.height(), picture.width(), CV_8UC3,
                         const_cast<std::uint8_t*>(picture.data()), picture.row_bytes());
    cv::Mat result(size.height, size.width, CV_8UC3, cv::Scalar::all(0));
    for (auto _ : state) {
        cv::resize(source, result, cv::Size(size.width, size.height), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(result.data);
    }
    cv::setNumThreads(previous);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.byte_count()));
}
BENCHMARK(reference_opencv_inter_area)
    ->ArgsProduct({{3000, 1920, 1280}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: the longest side (0: full size), and 0 for a GIF, 1 for a WebP. One run each: the
// full-size ones take many seconds.
void write_camera_wiggle(benchmark::State& state) {
    Bitmap views;
    layer_corrections none;
    compose_view(bench::camera_picture(1), bench::camera_picture(2), none, views,
                 {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::wiggle});
    pair_options options;
    options.layout = viewing_layout::wiggle;
    options.max_side = static_cast<std::int32_t>(state.range(0));
    options.threads = processor_count();
    const std::string path =
        (std::filesystem::temp_directory_path() /
         (state.range(1) == 0 ? "plexa-wiggle-bench.gif" : "plexa-wiggle-bench.webp"))
            .string();
    for (auto _ : state) {
        write_pair_result(views, path, options);
    }
    state.counters["bytes_written"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(write_camera_wiggle)
    ->ArgsProduct({{0, 1920, 1280}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace plexa
