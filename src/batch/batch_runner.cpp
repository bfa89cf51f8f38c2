#include "batch/batch_runner.h"

#include "platform/core/parallel.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <optional>
#include <limits>
#include <map>

namespace plexa {

namespace {

constexpr std::size_t no_failure = std::numeric_limits<std::size_t>::max();

// For each pair, how many of the pairs before it must be finished before it may start: those up
// to the last one it shares a file with in a way where order matters (reading what another
// writes, writing what another reads or writes).
std::vector<std::size_t> pairs_to_wait_for(const std::vector<pair_files>& pairs) {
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
        const std::string output = absolute_path(pairs[index].output);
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

} // namespace

batch_runner::batch_runner(std::vector<pair_files> pairs, batch_run_options options)
    : pairs_(std::move(pairs)), options_(std::move(options)), first_(options_.pair),
      later_(options_.pair), wait_for_(pairs_to_wait_for(pairs_)),
      states_(pairs_.size(), pair_state::waiting), release_(pairs_.size()),
      saving_(options_.saving), first_failure_(no_failure), parked_(pairs_.size()) {
    later_.corrections = rebased_corrections(first_.corrections);
    options_.jobs = std::max(1U, options_.jobs);
    // Processors that no job keeps busy help within the pairs.
    const auto workers = static_cast<unsigned>(
        std::min<std::size_t>(options_.jobs, std::max<std::size_t>(pairs_.size(), 1)));
    first_.threads = later_.threads = std::max(1U, processor_count() / workers);
}

batch_runner::~batch_runner() {
    cancel();
    for (std::jthread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void batch_runner::start() {
    const std::size_t count =
        std::min<std::size_t>(options_.jobs, std::max<std::size_t>(pairs_.size(), 1));
    if (pairs_.empty()) {
        if (options_.ended) {
            options_.ended();
        }
        std::lock_guard lock(mutex_);
        all_ended_ = true;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        running_threads_ = static_cast<unsigned>(count);
    }
    for (std::size_t started = 0; started < count; ++started) {
        threads_.emplace_back([this] {
            std::optional<sync_group::member> writing;
            if (options_.written != nullptr) {
                writing.emplace(*options_.written);
            }
            work();
        });
    }
}

void batch_runner::release(std::size_t index, bool save) {
    {
        std::lock_guard lock(mutex_);
        if (index < release_.size()) {
            release_[index] = save;
        }
    }
    changed_.notify_all();
}

void batch_runner::set_saving(bool save) {
    std::lock_guard lock(mutex_);
    saving_ = save;
}

void batch_runner::give_back(Bitmap&& picture) {
    std::lock_guard lock(mutex_);
    // Three pictures a pair for each job under way: more would never be used.
    if (spares_.size() < 3 * std::size_t{options_.jobs}) {
        spares_.push_back(std::move(picture));
    }
}

void batch_runner::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

void batch_runner::cancel_unreleased() {
    {
        std::lock_guard lock(mutex_);
        cancel_unreleased_ = true;
    }
    changed_.notify_all();
}

void batch_runner::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return all_ended_; });
}

bool batch_runner::stopped(std::size_t index) const {
    return cancelled_ || (first_failure_ != no_failure && index > first_failure_) ||
           (cancel_unreleased_ && !release_[index].has_value());
}

bool batch_runner::go_on(std::size_t index) {
    std::lock_guard lock(mutex_);
    return !stopped(index);
}

Bitmap batch_runner::spare_picture() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) {
        return Bitmap();
    }
    Bitmap picture = std::move(spares_.back());
    spares_.pop_back();
    return picture;
}

void batch_runner::work() {
    for (;;) {
        std::size_t index = 0;
        bool go = false;
        {
            std::unique_lock lock(mutex_);
            if (next_ == pairs_.size()) {
                break;
            }
            index = next_++;
            changed_.wait(lock,
                          [&] { return stopped(index) || finished_in_order_ >= wait_for_[index]; });
            go = !stopped(index);
        }
        std::optional<pair_outcome> outcome;
        if (go) {
            outcome.emplace();
            outcome->index = index;
            if (!run_pair(*outcome)) {
                outcome.reset();
            }
        }
        finish_pair(std::move(outcome), index);
    }

    bool last = false;
    {
        std::lock_guard lock(mutex_);
        last = --running_threads_ == 0;
    }
    if (last) {
        if (options_.ended) {
            options_.ended();
        }
        {
            std::lock_guard lock(mutex_);
            all_ended_ = true;
        }
        changed_.notify_all();
    }
}

// Each step looks first whether the run still wants the pair. A failure is kept with its step,
// file and cause, and ends the pair there.
bool batch_runner::run_pair(pair_outcome& pair) {
    const std::size_t index = pair.index;
    const pair_files& files = pairs_[index];
    if (options_.up_to_date) {
        try {
            pair.skipped = options_.up_to_date(files);
        } catch (...) {
            pair.skipped = false; // made again when in doubt
        }
        if (pair.skipped) {
            return true;
        }
    }
    const auto fail = [&](pair_step_kind step, const std::string& file) {
        pair.failed_step = step;
        pair.failed_file = file;
        pair.cause = std::current_exception();
    };

    pair.pictures.left = spare_picture();
    pair.pictures.right = spare_picture();
    const unsigned threads = first_.threads;
    std::exception_ptr side_failures[2];
    if (threads >= 2) {
        // Both pictures side by side; the left one's failure is told first.
        run_in_parallel(2, threads, [&](std::size_t side) {
            try {
                load_pair_picture(side == 0 ? files.left : files.right,
                                  side == 0 ? stereo_view::left : stereo_view::right,
                                  side == 0 ? pair.pictures.left : pair.pictures.right);
            } catch (...) {
                side_failures[side] = std::current_exception();
            }
        });
    } else {
        if (!go_on(index)) {
            return false;
        }
        try {
            load_pair_picture(files.left, stereo_view::left, pair.pictures.left);
        } catch (...) {
            side_failures[0] = std::current_exception();
        }
        if (!side_failures[0]) {
            if (!go_on(index)) {
                return false;
            }
            try {
                load_pair_picture(files.right, stereo_view::right, pair.pictures.right);
            } catch (...) {
                side_failures[1] = std::current_exception();
            }
        }
    }
    if (side_failures[0]) {
        pair.pictures.right.resize(0, 0);
        pair.failed_step = pair_step_kind::left_picture;
        pair.failed_file = files.left;
        pair.cause = side_failures[0];
        return true;
    }
    pair.left_loaded = true;
    if (side_failures[1]) {
        pair.failed_step = pair_step_kind::right_picture;
        pair.failed_file = files.right;
        pair.cause = side_failures[1];
        return true;
    }
    pair.right_loaded = true;
    if (!go_on(index)) {
        return false;
    }

    const std::size_t position = options_.positions.empty() ? index : options_.positions[index];
    pair_options options = position == 0 ? first_ : later_;
    pair.pictures.result = spare_picture();
    try {
        if (options.name_unequal_heights) {
            check_pair_heights(files, pair.pictures);
        }
        pair.note = compose_pair(pair.pictures.left, pair.pictures.right, options,
                                 pair.pictures.result);
        pair.composed = true;
    } catch (...) {
        fail(pair_step_kind::composing, std::string());
    }
    pair.corrections_after = options.corrections;
    if (!pair.composed) {
        return true;
    }

    bool save = false;
    {
        std::unique_lock lock(mutex_);
        if (options_.stop_at_failure) {
            // Nothing is written past a pair that ends the run.
            changed_.wait(lock, [&] { return stopped(index) || finished_in_order_ >= index; });
            if (stopped(index)) {
                return false;
            }
        }
        if (options_.writes_wait_for_release) {
            changed_.wait(lock, [&] { return stopped(index) || release_[index].has_value(); });
            if (stopped(index)) {
                return false;
            }
            save = *release_[index];
        } else {
            save = saving_;
        }
    }
    if (save) {
        try {
            write_pair_result(pair.pictures.result, files.output, options);
            pair.written = true;
        } catch (...) {
            fail(pair_step_kind::writing, files.output);
        }
    }
    return true;
}

// One thread at a time delivers, so outcomes come one by one and, when asked, in pair order.
void batch_runner::finish_pair(std::optional<pair_outcome> outcome, std::size_t index) {
    std::lock_guard delivering(delivering_);
    std::vector<pair_outcome> ready;
    {
        std::lock_guard lock(mutex_);
        states_[index] = pair_state::finished;
        while (finished_in_order_ < states_.size() &&
               states_[finished_in_order_] == pair_state::finished) {
            ++finished_in_order_;
        }
        if (outcome && outcome->failed() && options_.stop_at_failure) {
            first_failure_ = std::min(first_failure_, index);
        }
        const auto deliverable = [&](std::size_t at) {
            return !cancelled_ && (first_failure_ == no_failure || at <= first_failure_);
        };
        if (!options_.in_pair_order) {
            if (outcome && deliverable(index)) {
                ready.push_back(std::move(*outcome));
            }
        } else {
            parked_[index] = std::move(outcome);
            while (next_delivery_ < states_.size() &&
                   states_[next_delivery_] == pair_state::finished) {
                std::optional<pair_outcome>& parked = parked_[next_delivery_];
                if (parked && deliverable(next_delivery_)) {
                    ready.push_back(std::move(*parked));
                }
                parked.reset();
                ++next_delivery_;
            }
        }
    }
    changed_.notify_all();
    for (pair_outcome& each : ready) {
        if (options_.deliver) {
            options_.deliver(std::move(each));
        }
    }
}

} // namespace plexa
