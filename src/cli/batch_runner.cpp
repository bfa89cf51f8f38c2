#include "cli/batch_runner.h"

#include "batch/output_naming.h"
#include "batch/pair_step.h"
#include "platform/core/native_path.h"
#include "sets/set_file.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace plexa::cli {

namespace {

// The same file however it was named ("a.bmp", "./a.bmp", "/home/me/a.bmp").
std::string absolute_path(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(to_native_path(path), failure);
    return failure ? path : to_utf8(absolute.lexically_normal());
}

// For each pair, how many of the pairs before it must be finished before it may start: those up
// to the last one it shares a file with in a way where order matters (reading what another
// writes, writing what another reads or writes).
std::vector<std::size_t> pairs_to_wait_for(const std::vector<batch_pair>& pairs,
                                           const std::vector<std::string>& output_paths) {
    std::map<std::string, std::size_t> last_writer;
    std::map<std::string, std::size_t> last_reader;
    std::vector<std::size_t> wait_for(pairs.size(), 0);
    const auto after = [](const std::map<std::string, std::size_t>& users, const std::string& path,
                          std::size_t& count) {
        const auto found = users.find(path);
        if (found != users.end()) {
            count = std::max(count, found->second + 1);
        }
    };
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        const std::string left = absolute_path(pairs[index].left);
        const std::string right = absolute_path(pairs[index].right);
        const std::string output = absolute_path(output_paths[index]);
        after(last_writer, left, wait_for[index]);
        after(last_writer, right, wait_for[index]);
        after(last_writer, output, wait_for[index]);
        after(last_reader, output, wait_for[index]);
        last_reader[left] = index;
        last_reader[right] = index;
        last_writer[output] = index;
    }
    return wait_for;
}

// A picture's name in a set whose folder is `folder`: its bare name when it lies there, else
// its path relative to the folder, so that loading the set (folder + name) still finds it.
std::string name_in_set(const std::string& folder, const std::string& picture) {
    const std::string absolute = absolute_path(picture);
    const split_path_result split = split_path(absolute);
    if (split.folder == folder) {
        return split.name;
    }
    const std::filesystem::path relative =
        to_native_path(absolute).lexically_relative(to_native_path(folder));
    // Nothing relative exists across drives; the full path at least names the picture.
    return relative.empty() ? absolute : to_utf8(relative);
}

// Lists the written pairs in the set file, in the order of the pairs, as they become known.
// The first failure to write is kept and the set is left alone from then on.
class set_listing {
public:
    explicit set_listing(const std::string& path) {
        try {
            writer_.emplace(path);
        } catch (const std::exception& failure) {
            failure_ = failure.what();
        }
    }

    void add(const batch_pair& pair) {
        attempt([&] {
            if (folder_.empty()) {
                folder_ = split_path(absolute_path(pair.left)).folder;
            }
            const set_entry entry{output_name(split_path(absolute_path(pair.left)).name),
                                  name_in_set(folder_, pair.left),
                                  name_in_set(folder_, pair.right)};
            writer_->add_pair(folder_, entry);
        });
    }

    void finish() {
        attempt([&] { writer_->finish(); });
    }

    const std::string& failure() const { return failure_; }

private:
    template <typename Write> void attempt(Write&& write) {
        if (!failure_.empty()) {
            return;
        }
        try {
            write();
        } catch (const std::exception& failure) {
            failure_ = failure.what();
        }
    }

    std::optional<set_file_writer> writer_;
    std::string folder_;
    std::string failure_;
};

} // namespace

batch_result run_batch(const std::vector<batch_pair>& pairs, const batch_settings& settings) {
    const std::size_t count = pairs.size();
    batch_result result;
    result.outcomes.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        const record_names names = make_record_names(pairs[index].left, pairs[index].right);
        result.outcomes[index].output_path = names.output_folder + names.output_name;
    }
    std::vector<std::string> output_paths;
    for (const pair_outcome& outcome : result.outcomes) {
        output_paths.push_back(outcome.output_path);
    }
    const std::vector<std::size_t> wait_for = pairs_to_wait_for(pairs, output_paths);
    const layer_corrections later_corrections = rebased_corrections(settings.corrections);

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next_pair = 0;
    std::vector<bool> done(count, false);
    std::size_t done_in_order = 0;
    std::vector<std::size_t> newly_done;

    const auto work = [&] {
        pair_pictures pictures;
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex);
                if (next_pair == count) {
                    return;
                }
                index = next_pair++;
                changed.wait(lock, [&] { return done_in_order >= wait_for[index]; });
            }
            pair_outcome outcome = result.outcomes[index];
            try {
                pair_options make{index == 0 ? settings.corrections : later_corrections, true,
                                  settings.auto_align, settings.method, settings.write};
                outcome.warning = run_pair_step(
                    {pairs[index].left, pairs[index].right, outcome.output_path}, make, pictures);
                outcome.written = true;
            } catch (const std::exception& failure) {
                outcome.failure = failure.what();
            }
            {
                std::lock_guard lock(mutex);
                result.outcomes[index] = std::move(outcome);
                done[index] = true;
                while (done_in_order < count && done[done_in_order]) {
                    ++done_in_order;
                }
                newly_done.push_back(index);
            }
            changed.notify_all();
        }
    };

    set_listing listing(settings.set_file_path);
    {
        const std::size_t thread_count = std::min<std::size_t>(std::max(settings.jobs, 1U), count);
        std::vector<std::jthread> threads;
        for (std::size_t started = 0; started < thread_count; ++started) {
            threads.emplace_back(work);
        }

        std::size_t reported = 0;
        std::size_t listed = 0;
        while (reported < count) {
            std::vector<std::size_t> finished;
            std::size_t finished_in_order = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !newly_done.empty(); });
                finished.swap(newly_done);
                finished_in_order = done_in_order;
            }
            for (const std::size_t index : finished) {
                const pair_outcome& outcome = result.outcomes[index];
                if (!outcome.written) {
                    ++result.failed;
                }
                if (settings.pair_finished) {
                    settings.pair_finished(index, outcome);
                }
                ++reported;
            }
            for (; listed < finished_in_order; ++listed) {
                if (result.outcomes[listed].written) {
                    listing.add(pairs[listed]);
                }
            }
        }
    }
    listing.finish();
    result.set_file_failure = listing.failure();
    return result;
}

} // namespace plexa::cli
