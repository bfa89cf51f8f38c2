#include "batch/pair_pipeline.h"

#include "platform/core/parallel.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace plexa {

pair_pipeline::pair_pipeline(std::vector<pair_files> pairs, const pair_options& first,
                             sync_group* written)
    : pairs_(std::move(pairs)), first_(first), later_(first), release_(pairs_.size()) {
    later_.corrections = rebased_corrections(first.corrections);
    // Each of the threads has a whole pair to itself; more would only take turns.
    first_.threads = later_.threads =
        std::max(1U, processor_count() / static_cast<unsigned>(std::size(workers_)));
    // Started last: they use every member above.
    for (std::jthread& worker : workers_) {
        worker = std::jthread([this, written] {
            std::optional<sync_group::member> writing;
            if (written != nullptr) {
                writing.emplace(*written);
            }
            run_pairs();
        });
    }
}

pair_pipeline::~pair_pipeline() {
    stop();
    for (std::jthread& worker : workers_) {
        worker.join();
    }
}

void pair_pipeline::release(std::size_t index, bool save) {
    {
        std::lock_guard lock(mutex_);
        if (index < release_.size()) {
            release_[index] = save;
        }
    }
    changed_.notify_all();
}

std::optional<pipeline_result> pair_pipeline::take_result() {
    std::lock_guard lock(mutex_);
    if (results_.empty()) {
        return std::nullopt;
    }
    pipeline_result result = std::move(results_.front());
    results_.pop_front();
    return result;
}

void pair_pipeline::give_back(Bitmap&& picture) {
    {
        std::lock_guard lock(mutex_);
        // Three pictures a pair, two pairs under way: more would never be used.
        if (spares_.size() >= 6) {
            return;
        }
        spares_.push_back(std::move(picture));
    }
    changed_.notify_all();
}

void pair_pipeline::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

Bitmap pair_pipeline::spare_picture() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) {
        return Bitmap();
    }
    Bitmap picture = std::move(spares_.back());
    spares_.pop_back();
    return picture;
}

// Reading and composing run ahead as far as each thread's pair; a write waits for the pair's
// release, which comes only once every pair before it has been taken, so results are delivered
// in pair order and nothing is written after a pair that ended the run.
void pair_pipeline::run_pairs() {
    for (;;) {
        pipeline_result pair;
        {
            std::lock_guard lock(mutex_);
            if (stop_ || ended_ || next_ == pairs_.size()) {
                return;
            }
            pair.index = next_++;
        }
        run_pair(pair);
    }
}

void pair_pipeline::run_pair(pipeline_result& pair) {
    const std::size_t index = pair.index;
    if (index >= std::size(workers_)) {
        // The pictures of the pairs before come back while the owner takes them: waiting for
        // them, until this pair's release at the latest, saves fresh memory, which is slow to
        // come by and slows every other thread while it is handed out.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return stop_ || ended_ || spares_.size() >= 3 || release_[index].has_value();
        });
    }
    pair.pictures.left = spare_picture();
    pair.pictures.right = spare_picture();
    try {
        load_pair_picture(pairs_[index].left, stereo_view::left, pair.pictures.left);
        pair.left_loaded = true;
        load_pair_picture(pairs_[index].right, stereo_view::right, pair.pictures.right);
        pair.right_loaded = true;
    } catch (...) {
        // The owner reports a failed load its own way; it ends the run.
        pair.load_failure = std::current_exception();
    }
    pair_options options = index == 0 ? first_ : later_;
    if (pair.right_loaded) {
        pair.pictures.result = spare_picture();
        try {
            compose_pair(pair.pictures.left, pair.pictures.right, options, pair.pictures.result);
            pair.composed = true;
        } catch (...) {
            pair.failure = std::current_exception();
        }
        pair.corrections_after = options.corrections;
    }

    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return stop_ || ended_ || (release_[index].has_value() && results_delivered_ == index);
    });
    if (stop_ || ended_) {
        return;
    }
    const bool save = *release_[index];
    lock.unlock();
    if (pair.composed && save) {
        try {
            write_pair_result(pair.pictures.result, pairs_[index].output, options);
            pair.written = true;
        } catch (...) {
            pair.failure = std::current_exception();
        }
    }
    lock.lock();
    ended_ = !pair.composed || pair.failure;
    ++results_delivered_;
    results_.push_back(std::move(pair));
    lock.unlock();
    changed_.notify_all();
}

} // namespace plexa
