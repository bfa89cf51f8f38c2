// Reading and writing a camera-sized 24-bit BMP, against a plain read and write of a file of the
// same size; and writing it in each format a name can ask for, against the BMP.
#include "bench_pictures.h"
#include "picture/bmp_codec.h"
#include "platform/core/parallel.h"
#include "picture/picture_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace plexa {
namespace {

// A folder of its own under the system's temporary folder, removed when the run ends.
class bench_folder {
public:
    bench_folder() {
        std::random_device random;
        path_ =
            std::filesystem::temp_directory_path() / ("plexa-bench-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~bench_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

const bench_folder& folder() {
    static const bench_folder made;
    return made;
}

// The camera picture as a BMP file on disk, written once.
const std::string& camera_bmp() {
    static const std::string path = [] {
        const std::string made = folder().file("camera.bmp");
        write_bmp_file(bench::camera_picture(1), made);
        return made;
    }();
    return path;
}

std::size_t camera_bmp_size() {
    return std::filesystem::file_size(camera_bmp());
}

void bmp_read(benchmark::State& state) {
    Bitmap picture;
    read_bmp_file(camera_bmp(), picture);
    for (auto _ : state) {
        read_bmp_file(camera_bmp(), picture);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(camera_bmp_size()));
}
BENCHMARK(bmp_read)->Unit(benchmark::kMillisecond);

void reference_plain_read(benchmark::State& state) {
    const std::size_t size = camera_bmp_size();
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]());
    for (auto _ : state) {
        std::FILE* stream = std::fopen(camera_bmp().c_str(), "rb");
        if (stream == nullptr || std::fread(buffer.get(), 1, size, stream) != size) {
            state.SkipWithError("cannot read the file");
        }
        if (stream != nullptr) {
            std::fclose(stream);
        }
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(reference_plain_read)->Unit(benchmark::kMillisecond);

void bmp_write(benchmark::State& state) {
    const Bitmap& picture = bench::camera_picture(1);
    const std::string path = folder().file("written.bmp");
    for (auto _ : state) {
        write_bmp_file(picture, path);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(camera_bmp_size()));
}
BENCHMARK(bmp_write)->Unit(benchmark::kMillisecond);

void picture_write(benchmark::State& state) {
    static const char* const names[] = {"written.bmp", "written.png", "written.jpg", "written.tif"};
    const char* name = names[state.range(0)];
    state.SetLabel(name);
    const Bitmap& picture = bench::camera_picture(1);
    const std::string path = folder().file(name);
    for (auto _ : state) {
        write_picture_file(picture, path);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.byte_count()));
}
BENCHMARK(picture_write)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The JPEG in strips on every processor: the same file as picture_write/2.
void picture_write_jpeg_every_processor(benchmark::State& state) {
    const Bitmap& picture = bench::camera_picture(1);
    const std::string path = folder().file("written.jpg");
    for (auto _ : state) {
        write_picture_file(picture, path, {}, processor_count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(picture.byte_count()));
}
BENCHMARK(picture_write_jpeg_every_processor)->Unit(benchmark::kMillisecond)->UseRealTime();

void reference_plain_write(benchmark::State& state) {
    const std::size_t size = camera_bmp_size();
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]());
    const std::string path = folder().file("plain.bin");
    for (auto _ : state) {
        std::FILE* stream = std::fopen(path.c_str(), "wb");
        if (stream == nullptr || std::fwrite(buffer.get(), 1, size, stream) != size) {
            state.SkipWithError("cannot write the file");
        }
        if (stream != nullptr) {
            std::fclose(stream);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(reference_plain_write)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plexa
