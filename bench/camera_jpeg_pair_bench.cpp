// A camera-sized JPEG pair. Made into a JPEG anaglyph as a batch makes each pair, on one thread
// and on every processor. Aligned, read against loading and composing the same pair: the command
// that aligns first must cost at most half again as much as the one that does not.
#include "align/pair_alignment.h"
#include "batch/pair_step.h"
#include "bench_pictures.h"
#include "compose/composer.h"
#include "picture/picture_file.h"
#include "platform/core/parallel.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace plexa {
namespace {

void write_jpeg(const Bitmap& picture, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info); // 4:2:0, as cameras write
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(picture.scan_line(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// camera_scene_pair's views as JPEG files, made once and removed at the end of the run.
class camera_pair_files {
public:
    explicit camera_pair_files(double turn_degrees) {
        folder_ = std::filesystem::temp_directory_path() /
                  (turn_degrees == 0 ? "plexa-align-bench" : "plexa-align-bench-turned");
        std::filesystem::create_directories(folder_);
        const bench::camera_views views = bench::camera_scene_pair(turn_degrees);
        write_jpeg(views.left, left_path());
        write_jpeg(views.right, right_path());
    }
    ~camera_pair_files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string left_path() const { return (folder_ / "left.jpg").string(); }
    std::string right_path() const { return (folder_ / "right.jpg").string(); }
    std::string anaglyph_path() const { return (folder_ / "left-plexa.jpg").string(); }

private:
    std::filesystem::path folder_;
};

const camera_pair_files& camera_pair() {
    static const camera_pair_files files(0);
    return files;
}

const camera_pair_files& turned_camera_pair() {
    static const camera_pair_files files(0.8);
    return files;
}

const camera_pair_files& pair_for(const benchmark::State& state) {
    return state.range(0) == 0 ? camera_pair() : turned_camera_pair();
}

// JPEG in, JPEG out, as plexa-cli's batch makes each pair with the pictures of the pair before
// reused; argument 0 is one thread, 1 every processor (as `batch --jobs 1` gives a pair).
void jpeg_pair_step(benchmark::State& state) {
    const camera_pair_files& files = camera_pair();
    pair_options options;
    options.threads = state.range(0) == 0 ? 1 : processor_count();
    state.SetLabel(std::to_string(options.threads) + " thread(s)");
    pair_pictures pictures;
    for (auto _ : state) {
        pair_options each = options;
        run_pair_step({files.left_path(), files.right_path(), files.anaglyph_path()}, each,
                      pictures);
    }
}
BENCHMARK(jpeg_pair_step)
    ->ArgName("every_processor")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Plain composition, as `compose` does it: both files loaded afresh, then composed. Argument 0
// is the pair that needs only shifts, 1 the one whose right view is turned.
void load_and_compose_jpeg_pair(benchmark::State& state) {
    const camera_pair_files& files = pair_for(state);
    for (auto _ : state) {
        const Bitmap left = read_picture_file(files.left_path());
        const Bitmap right = read_picture_file(files.right_path());
        layer_corrections corrections;
        Bitmap result;
        compose_anaglyph(left, right, corrections, result);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(load_and_compose_jpeg_pair)
    ->ArgName("turned")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// What aligning adds to it.
void align_jpeg_pair(benchmark::State& state) {
    const camera_pair_files& files = pair_for(state);
    const Bitmap left = read_picture_file(files.left_path());
    const Bitmap right = read_picture_file(files.right_path());
    alignment_result result;
    for (auto _ : state) {
        result = align_pair(left, right);
        benchmark::DoNotOptimize(result.corrections);
    }
    const bool turned = state.range(0) != 0;
    const bool found = turned ? result.turned_or_scaled &&
                                    std::abs(result.rotation_degrees - 0.8) < 0.02 &&
                                    std::abs(result.corrections.cyan_x_correction - 40) <= 1
                              : result.corrections == layer_corrections{0, 0, 40, 7};
    if (!found) {
        state.SkipWithError("the alignment found is not the pair's");
    }
}
BENCHMARK(align_jpeg_pair)
    ->ArgName("turned")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Aligned composition, as `compose --auto` does it: the turned pair is resampled as well.
void load_align_and_compose_jpeg_pair(benchmark::State& state) {
    const camera_pair_files& files = pair_for(state);
    for (auto _ : state) {
        const Bitmap left = read_picture_file(files.left_path());
        const Bitmap right = read_picture_file(files.right_path());
        pair_options options;
        options.auto_align = true;
        Bitmap result;
        compose_pair(left, right, options, result);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(load_align_and_compose_jpeg_pair)
    ->ArgName("turned")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
} // namespace plexa
