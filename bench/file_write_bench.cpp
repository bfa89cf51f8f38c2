// The price of durable files: a small file (the size of a set file or a small anaglyph) written
// the way Plexa writes every file (new file, synced, renamed over the target, folder synced),
// against the same steps without the two syncs. The ratio is what syncing costs a batch of
// small pairs, which writes one anaglyph and rewrites its set file for every pair.
#include "platform/core/atomic_file.h"
#include "platform/core/file_io.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace plexa {
namespace {

class bench_folder {
public:
    bench_folder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("plexa-write-bench-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~bench_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    bench_folder(const bench_folder&) = delete;
    bench_folder& operator=(const bench_folder&) = delete;

    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void BM_write_small_file_durably(benchmark::State& state) {
    const bench_folder folder;
    const std::string target = folder.file("set.plexa");
    const std::string contents(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        write_file_atomically(target, contents);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_write_small_file_durably)->Arg(4 << 10)->Arg(64 << 10)->UseRealTime();

// The baseline: a named new file, written and renamed over the target, nothing synced.
void BM_write_small_file_unsynced(benchmark::State& state) {
    const bench_folder folder;
    const std::string target = folder.file("set.plexa");
    const std::string temporary = folder.file(".plexa-bench");
    const std::string contents(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        const file_handle stream(open_file(temporary, "wb"));
        std::fwrite(contents.data(), 1, contents.size(), stream.get());
        std::fflush(stream.get());
        std::filesystem::rename(temporary, target);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_write_small_file_unsynced)->Arg(4 << 10)->Arg(64 << 10)->UseRealTime();

} // namespace
} // namespace plexa
