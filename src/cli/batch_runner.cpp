#include "cli/batch_runner.h"

#include "batch/output_naming.h"
#include "batch/pair_step.h"
#include "cli/batch_messages.h"
#include "cli/command_line.h"
#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "platform/core/ini_file.h"
#include "platform/core/native_path.h"
#include "platform/core/parallel.h"
#include "platform/core/paths.h"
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

// Lists the written pairs in the set file, in the order of the pairs, as they become known.
// The set is kept in memory and the file replaced whole once a pair (rewriting it for every key
// would cost a batch of thousands of pairs more than composing them), so a run killed at any
// moment leaves a file that lists exactly the pairs done. The first failure to write is kept and
// the set is left alone from then on.
class set_listing {
public:
    set_listing(std::string path, viewing_layout layout) : path_(std::move(path)), layout_(layout) {
        attempt([&] {
            // What the file holds stays, as a run of the window leaves it.
            writer_.emplace(ini_file::from_text(ini_file(path_).text()));
        });
    }

    void add(const batch_pair& pair) {
        attempt([&] {
            if (folder_.empty()) {
                folder_ = split_path(absolute_path(pair.left)).folder;
            }
            const set_entry entry{output_name(split_path(absolute_path(pair.left)).name, layout_),
                                  name_in_set(folder_, pair.left),
                                  name_in_set(folder_, pair.right)};
            writer_->add_pair(folder_, entry);
            save();
        });
    }

    void finish() {
        attempt([&] {
            writer_->finish();
            save();
        });
    }

    const std::string& failure() const { return failure_; }

private:
    void save() { write_file_atomically(path_, writer_->file().text()); }

    // Any failure, a name the file cannot hold included, is told as the file's.
    template <typename Write> void attempt(Write&& write) {
        if (!failure_.empty()) {
            return;
        }
        try {
            write();
        } catch (const std::exception&) {
            failure_ = format_message(plexa::messages::unable_to_write, absolute_path(path_));
        }
    }

    std::string path_;
    viewing_layout layout_;
    std::optional<set_file_writer> writer_;
    std::string folder_;
    std::string failure_;
};

// The anaglyph is newer than both its pictures: made from them as they are now. A time that
// cannot be read makes the pair run again.
bool is_up_to_date(const std::string& output_path, const batch_pair& pair) {
    std::error_code failure;
    const auto output = to_native_path(output_path);
    if (!std::filesystem::is_regular_file(output, failure)) {
        return false;
    }
    const auto made = std::filesystem::last_write_time(output, failure);
    if (failure) {
        return false;
    }
    for (const std::string* picture : {&pair.left, &pair.right}) {
        const auto taken = std::filesystem::last_write_time(to_native_path(*picture), failure);
        if (failure || taken >= made) {
            return false;
        }
    }
    return true;
}

std::string numbered(std::size_t position) {
    return std::to_string(position + 1);
}

} // namespace

std::vector<std::size_t> shard_positions(std::size_t count, const batch_shard& shard) {
    std::vector<std::size_t> positions;
    for (std::size_t position = shard.number - 1; position < count; position += shard.count) {
        positions.push_back(position);
    }
    return positions;
}

std::string shard_conflict(const std::vector<batch_pair>& pairs, std::size_t shard_count) {
    if (shard_count == 1) {
        return {};
    }
    struct file_use {
        std::size_t position;
        bool writes;
    };
    std::map<std::string, std::vector<file_use>> uses;
    for (std::size_t position = 0; position < pairs.size(); ++position) {
        const batch_pair& pair = pairs[position];
        const record_names names = make_record_names(pair.left, pair.right);
        uses[absolute_path(pair.left)].push_back({position, false});
        uses[absolute_path(pair.right)].push_back({position, false});
        uses[absolute_path(names.output_folder + names.output_name)].push_back({position, true});
    }
    // A file that one pair writes is safe only when every pair that uses it is in that pair's
    // shard, which then keeps their order.
    for (const auto& [path, users] : uses) {
        const auto writer = std::find_if(users.begin(), users.end(),
                                         [](const file_use& use) { return use.writes; });
        if (writer == users.end()) {
            continue;
        }
        for (const file_use& other : users) {
            if (other.position % shard_count != writer->position % shard_count) {
                return filled(messages::batch_shard_conflict,
                              {numbered(std::min(writer->position, other.position)),
                               numbered(std::max(writer->position, other.position)), path});
            }
        }
    }
    return {};
}

batch_result run_batch(const std::vector<batch_pair>& list, const batch_settings& settings) {
    const std::vector<std::size_t> positions = shard_positions(list.size(), settings.shard);
    std::vector<batch_pair> pairs;
    for (const std::size_t position : positions) {
        pairs.push_back(list[position]);
    }
    const std::size_t count = pairs.size();
    batch_result result;
    result.outcomes.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        const record_names names =
            make_record_names(pairs[index].left, pairs[index].right, settings.layout);
        result.outcomes[index].output_path = names.output_folder + names.output_name;
    }
    std::vector<std::string> output_paths;
    for (const pair_outcome& outcome : result.outcomes) {
        output_paths.push_back(outcome.output_path);
    }
    const std::vector<std::size_t> wait_for = pairs_to_wait_for(pairs, output_paths);
    const layer_corrections later_corrections = rebased_corrections(settings.corrections);
    const std::size_t thread_count = std::min<std::size_t>(std::max(settings.jobs, 1U), count);
    // Processors that no job keeps busy help within the pairs.
    const unsigned threads_per_pair = std::max(
        1U, processor_count() / static_cast<unsigned>(std::max<std::size_t>(thread_count, 1)));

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
                if (settings.skip_existing && is_up_to_date(outcome.output_path, pairs[index])) {
                    outcome.skipped = true;
                } else {
                    pair_options make{positions[index] == 0 ? settings.corrections
                                                            : later_corrections,
                                      true,
                                      settings.auto_align,
                                      settings.method,
                                      settings.write,
                                      threads_per_pair,
                                      settings.glasses,
                                      settings.layout};
                    outcome.warning =
                        run_pair_step({pairs[index].left, pairs[index].right, outcome.output_path},
                                      make, pictures);
                }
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

    set_listing listing(settings.set_file_path, settings.layout);
    {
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
                if (outcome.skipped) {
                    ++result.skipped;
                }
                if (settings.pair_finished) {
                    settings.pair_finished(positions[index], outcome);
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
