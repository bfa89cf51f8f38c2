#include "batch/pair_pipeline.h"

namespace plexa {

pair_pipeline::pair_pipeline(std::vector<pair_files> pairs, const pair_options& first)
    : pairs_(std::move(pairs)), first_(first), later_(first), release_(pairs_.size()) {
    later_.corrections = rebased_corrections(first.corrections);
    // Started last: they use every member above.
    reader_ = std::jthread([this] { read_pairs(); });
    composer_ = std::jthread([this] { compose_pairs(); });
}

pair_pipeline::~pair_pipeline() {
    stop();
    reader_.join();
    composer_.join();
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
    std::lock_guard lock(mutex_);
    // Three pictures a pair, one pair being read and one composed: more would never be used.
    if (spares_.size() < 6) {
        spares_.push_back(std::move(picture));
    }
}

void pair_pipeline::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

bool pair_pipeline::stopped() const {
    std::lock_guard lock(mutex_);
    return stop_;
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

void pair_pipeline::read_pairs() {
    for (std::size_t index = 0; index < pairs_.size() && !stopped(); ++index) {
        pipeline_result pair;
        pair.index = index;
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
        const bool failed = !pair.right_loaded;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || !loaded_; });
        if (stop_) {
            return;
        }
        loaded_ = std::move(pair);
        lock.unlock();
        changed_.notify_all();
        if (failed) {
            return;
        }
    }
}

void pair_pipeline::compose_pairs() {
    for (std::size_t index = 0; index < pairs_.size(); ++index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || loaded_; });
        if (stop_) {
            return;
        }
        pipeline_result pair = std::move(*loaded_);
        loaded_.reset();
        lock.unlock();
        changed_.notify_all();

        if (pair.right_loaded) {
            pair_options options = index == 0 ? first_ : later_;
            pair.pictures.result = spare_picture();
            try {
                compose_pair(pair.pictures.left, pair.pictures.right, options,
                             pair.pictures.result);
                pair.composed = true;
            } catch (...) {
                pair.failure = std::current_exception();
            }
            pair.corrections_after = options.corrections;

            lock.lock();
            changed_.wait(lock, [&] { return stop_ || release_[index].has_value(); });
            if (stop_) {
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
        } else {
            lock.lock();
        }
        const bool last = !pair.right_loaded || pair.failure;
        results_.push_back(std::move(pair));
        lock.unlock();
        if (last) {
            return;
        }
    }
}

} // namespace plexa
