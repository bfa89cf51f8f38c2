// What 'plexa-cli merge-sets' does with the sets of two shards of one list: read both, merge
// them, write the result. The total number of pairs is the argument; the fit tells whether the
// time grows with the pairs or with their square.
#include "sets/set_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace plexa {
namespace {

namespace fs = std::filesystem;

class shard_sets {
public:
    explicit shard_sets(std::int64_t pairs)
        : folder_(fs::temp_directory_path() / ("plexa-merge-bench-" + std::to_string(pairs))) {
        fs::create_directories(folder_);
        const std::string pictures = (folder_ / "pictures").string() + "/";
        for (int shard = 0; shard < 2; ++shard) {
            set_contents set{pictures, {}};
            for (std::int64_t pair = shard; pair < pairs; pair += 2) {
                const std::string name = "pair" + std::to_string(pair);
                set.entries.push_back({name + "_l-plexa.jpg", name + "_l.jpg", name + "_r.jpg"});
            }
            write_set_file(shard_path(shard), set);
        }
    }
    ~shard_sets() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    shard_sets(const shard_sets&) = delete;
    shard_sets& operator=(const shard_sets&) = delete;

    std::string shard_path(int shard) const {
        return (folder_ / ("shard-" + std::to_string(shard + 1) + ".plexa")).string();
    }
    std::string merged_path() const { return (folder_ / "merged.plexa").string(); }

private:
    fs::path folder_;
};

void merge_two_shard_sets(benchmark::State& state) {
    const shard_sets sets(state.range(0));
    std::size_t listed = 0;
    for (auto _ : state) {
        const set_contents merged = merge_sets(
            {read_named_set_file(sets.shard_path(0)), read_named_set_file(sets.shard_path(1))});
        write_set_file(sets.merged_path(), merged);
        listed = merged.entries.size();
    }
    if (listed != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the merged set lost pairs");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(merge_two_shard_sets)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
} // namespace plexa
