#pragma once

#include "batch/pair_step.h"
#include "platform/core/atomic_file.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace plexa {

// What became of one pair in a pipeline.
struct pipeline_result {
    std::size_t index = 0;
    pair_pictures pictures; // as far as they got: a picture that failed to load is empty
    bool left_loaded = false;
    bool right_loaded = false; // not tried when the left one failed
    bool composed = false;
    bool written = false;
    layer_corrections corrections_after; // as composing left them
    std::exception_ptr load_failure;     // why a picture did not load
    std::exception_ptr failure;          // an error in composing or writing
};

// Runs the pair step over many pairs on two threads, each of which reads and composes whole
// pairs while the other does the same with the next one, as plexa-cli's jobs do. Results come
// out one at a time, in pair order.
//
// A pair is written only once its owner has released it, which it does after it has seen the
// pair before (release(0, ...) for the first): so nothing is written past a pair that stopped
// the run, and reading and composing, which leave nothing behind, are what runs ahead. The
// first pair is composed with `first`, every later one with the corrections that composing
// leaves (rebased_corrections), whatever became of the first.
class pair_pipeline {
public:
    // The anaglyphs join `written` when there is one: the owner syncs them together, before the
    // set file that lists them.
    pair_pipeline(std::vector<pair_files> pairs, const pair_options& first,
                  sync_group* written = nullptr);
    // Stops and waits for both threads: a read or write under way is finished first.
    ~pair_pipeline();
    pair_pipeline(const pair_pipeline&) = delete;
    pair_pipeline& operator=(const pair_pipeline&) = delete;

    // Lets pair `index` go on to its write, with or without one.
    void release(std::size_t index, bool save);

    // The next result when one is ready, in pair order; never blocks.
    std::optional<pipeline_result> take_result();

    // Hands back a picture that the owner does not keep, so a later pair reuses its buffer.
    void give_back(Bitmap&& picture);

    // No pair is started or delivered from now on.
    void stop();

private:
    Bitmap spare_picture();
    void run_pairs();
    void run_pair(pipeline_result& pair);

    std::vector<pair_files> pairs_;
    pair_options first_;
    pair_options later_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool ended_ = false;   // a pair failed: it is the last result
    std::size_t next_ = 0; // the next pair to start
    std::size_t results_delivered_ = 0;
    std::vector<std::optional<bool>> release_; // per pair: released, and whether to write
    std::deque<pipeline_result> results_;
    std::vector<Bitmap> spares_;

    std::jthread workers_[2];
};

} // namespace plexa
