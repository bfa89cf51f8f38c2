// Reading a 24 MP spatial photo's pair, against libheif's own heif-convert decoding the same
// file's two images (to Y4M, the cheapest output it writes). The file is written once per run,
// by Plexa, from the camera-sized scene pair.
#include "bench_pictures.h"
#include "picture/picture_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace plexa {
namespace {

const std::string& spatial_photo() {
    static const std::string path = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / "plexa-bench-spatial-24mp.heic";
        if (!std::filesystem::exists(file)) {
            const bench::camera_views views = bench::camera_scene_pair(0);
            write_stereo_pair_file(views.left, views.right, file.string());
        }
        return file.string();
    }();
    return path;
}

void read_spatial_photo_pair(benchmark::State& state) {
    const std::string& path = spatial_photo();
    for (auto _ : state) {
        const stereo_file_pair pair = read_stereo_file_pair(path);
        benchmark::DoNotOptimize(pair.views.right.data());
    }
}
BENCHMARK(read_spatial_photo_pair)->Unit(benchmark::kMillisecond)->UseRealTime();

void heif_convert_spatial_photo(benchmark::State& state) {
    const std::string& path = spatial_photo();
    if (std::system("command -v heif-convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("heif-convert is not installed (libheif-examples)");
        return;
    }
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / "plexa-bench-spatial.y4m";
    const std::string command = "heif-convert '" + path + "' '" + out.string() + "' >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("heif-convert failed");
            return;
        }
    }
}
BENCHMARK(heif_convert_spatial_photo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace plexa
