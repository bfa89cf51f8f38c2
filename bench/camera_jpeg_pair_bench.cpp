// A camera-sized JPEG pair. Made into a JPEG anaglyph as a batch makes each pair, on one thread
// and on every processor. Aligned, read against loading and composing the same pair: the command
// that aligns first must cost at most half again as much as the one that does not.
#include "align/pair_alignment.h"
#include "batch/pair_step.h"
#include "bench_pictures.h"
#include "compose/composer.h"
#include "platform/core/parallel.h"
#include "picture/picture_file.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace plexa {
namespace {

// A photograph's worth of detail: overlapping shaded rectangles of many sizes with sensor-like
// noise, so that the files are as large, and decode as slowly, as a camera's.
class scene {
public:
    scene(int width, int height, std::uint32_t seed) : width_(width), height_(height) {
        shades_.assign(static_cast<std::size_t>(width) * height * 3, 128);
        state_ = seed;
        for (int count = width * height / 6000; count > 0; --count) {
            const int w = 10 + next() % 250;
            const int h = 10 + next() % 250;
            const int x = static_cast<int>(next() % (width + w)) - w;
            const int y = static_cast<int>(next() % (height + h)) - h;
            const std::uint8_t colour[3] = {static_cast<std::uint8_t>(next()),
                                            static_cast<std::uint8_t>(next()),
                                            static_cast<std::uint8_t>(next())};
            for (int row = std::max(0, y); row < std::min(height, y + h); ++row) {
                for (int column = std::max(0, x); column < std::min(width, x + w); ++column) {
                    std::uint8_t* pixel =
                        &shades_[(static_cast<std::size_t>(row) * width + column) * 3];
                    for (int c = 0; c < 3; ++c) {
                        // A gentle gradient across each rectangle, as light falls on a surface.
                        pixel[c] = static_cast<std::uint8_t>(
                            std::clamp(colour[c] + (column - x) / 8 - (row - y) / 8, 0, 255));
                    }
                }
            }
        }
    }

    const std::uint8_t* pixel(int x, int y) const {
        x = std::clamp(x, 0, width_ - 1);
        y = std::clamp(y, 0, height_ - 1);
        return &shades_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    }

    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    int width_;
    int height_;
    std::uint32_t state_;
    std::vector<std::uint8_t> shades_;
};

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

// Two 6000 x 4000 JPEG views of one scene: the background 20 pixels apart and 7 rows, a nearer
// block 40 pixels apart the other way. Made once and removed at the end of the run.
class camera_pair_files {
public:
    camera_pair_files() {
        folder_ = std::filesystem::temp_directory_path() / "plexa-align-bench";
        std::filesystem::create_directories(folder_);
        const int width = bench::camera_width;
        const int height = bench::camera_height;
        scene background(width + 200, height + 200, 1);
        scene front(width / 3, height / 3, 2);
        Bitmap left(width, height);
        Bitmap right(width, height);
        for (int row = 0; row < height; ++row) {
            std::uint8_t* to_left = left.scan_line(row);
            std::uint8_t* to_right = right.scan_line(row);
            for (int column = 0; column < width; ++column) {
                const bool in_front_left = column >= width / 3 && column < 2 * width / 3 &&
                                           row >= height / 3 && row < 2 * height / 3;
                const bool in_front_right = column >= width / 3 - 40 &&
                                            column < 2 * width / 3 - 40 && row >= height / 3 - 7 &&
                                            row < 2 * height / 3 - 7;
                const std::uint8_t* seen_left =
                    in_front_left ? front.pixel(column - width / 3, row - height / 3)
                                  : background.pixel(column + 100, row + 100);
                const std::uint8_t* seen_right =
                    in_front_right ? front.pixel(column + 40 - width / 3, row + 7 - height / 3)
                                   : background.pixel(column + 100 - 20, row + 100 + 7);
                for (int c = 0; c < 3; ++c) {
                    to_left[column * 3 + c] = noisy(seen_left[c], background);
                    to_right[column * 3 + c] = noisy(seen_right[c], background);
                }
            }
        }
        write_jpeg(left, left_path());
        write_jpeg(right, right_path());
    }
    ~camera_pair_files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string left_path() const { return (folder_ / "left.jpg").string(); }
    std::string right_path() const { return (folder_ / "right.jpg").string(); }
    std::string anaglyph_path() const { return (folder_ / "left-plexa.jpg").string(); }

private:
    static std::uint8_t noisy(std::uint8_t shade, scene& random) {
        const int noise = static_cast<int>(random.next() % 9) - 4;
        return static_cast<std::uint8_t>(std::clamp(shade + noise, 0, 255));
    }

    std::filesystem::path folder_;
};

const camera_pair_files& camera_pair() {
    static const camera_pair_files files;
    return files;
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

// Plain composition, as `compose` does it: both files loaded afresh, then composed.
void load_and_compose_jpeg_pair(benchmark::State& state) {
    const camera_pair_files& files = camera_pair();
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
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// What aligning adds to it.
void align_jpeg_pair(benchmark::State& state) {
    const camera_pair_files& files = camera_pair();
    const Bitmap left = read_picture_file(files.left_path());
    const Bitmap right = read_picture_file(files.right_path());
    alignment_result result;
    for (auto _ : state) {
        result = align_pair(left, right);
        benchmark::DoNotOptimize(result.corrections);
    }
    const layer_corrections& found = result.corrections;
    if (found != layer_corrections{0, 0, 40, 7}) {
        state.SkipWithError("the alignment found is not the pair's");
    }
}
BENCHMARK(align_jpeg_pair)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Aligned composition, as `compose --auto` does it.
void load_align_and_compose_jpeg_pair(benchmark::State& state) {
    const camera_pair_files& files = camera_pair();
    for (auto _ : state) {
        const Bitmap left = read_picture_file(files.left_path());
        const Bitmap right = read_picture_file(files.right_path());
        layer_corrections corrections = align_pair(left, right).corrections;
        Bitmap result;
        compose_anaglyph(left, right, corrections, result);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(load_align_and_compose_jpeg_pair)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
} // namespace plexa
