#pragma once

#include "platform/core/atomic_file.h"

#include "batch/pair_step.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plexa {

// The step of a pair that failed.
enum class pair_step_kind { none, left_picture, right_picture, composing, writing };

// What became of one pair of a run: how far it got, and when a step failed, which step, on
// which file and why. Text is made from it by the client, at its edge.
struct pair_outcome {
    std::size_t index = 0; // in the run's list
    bool skipped = false;  // up to date already: neither read nor written again
    bool left_loaded = false;
    bool right_loaded = false; // not tried when the left one failed
    bool composed = false;
    bool written = false;
    pair_step_kind failed_step = pair_step_kind::none;
    std::string failed_file; // the picture or anaglyph the failed step was about
    std::exception_ptr cause;
    std::string note;                    // what aligning the pair had to say
    layer_corrections corrections_after; // as composing left them, also when it failed
    pair_pictures pictures;              // as far as they got; the owner's from now on

    bool failed() const { return failed_step != pair_step_kind::none; }
};

struct batch_run_options {
    // How every pair is made. The list's first pair composes with pair.corrections as given,
    // every later one with them rebased, whatever became of the first: what composing pair
    // after pair with shared corrections gives, on any number of jobs.
    pair_options pair;
    // The position of each pair in the whole list, when the run does a part of it (a shard);
    // empty for 0, 1, 2, ...
    std::vector<std::size_t> positions;
    // Pairs made at once, each on a thread of its own; processors left over help within pairs.
    unsigned jobs = 2;
    // A pair that fails ends the run: nothing after it is written or delivered. Otherwise the
    // other pairs go on.
    bool stop_at_failure = false;
    // Each pair's write waits for release(), which says whether to write: its owner gives it
    // once it has seen the pairs before. Otherwise each pair is written as saving says when it
    // gets there.
    bool writes_wait_for_release = false;
    bool saving = true;
    // Outcomes are delivered in pair order, or else as pairs finish.
    bool in_pair_order = true;
    // A pair for which this says true is skipped (left as it is on disk).
    std::function<bool(const pair_files&)> up_to_date;
    // The anaglyphs written join this group when there is one: their owner syncs them together,
    // before the set file that lists them.
    sync_group* written = nullptr;
    // Called on a worker thread, one outcome at a time.
    std::function<void(pair_outcome&&)> deliver;
    // Called once, on a worker thread, after the last delivery, when no thread has anything
    // left to do: the runner can then be destroyed at once.
    std::function<void()> ended;
};

// Runs the pair step over a list of pairs on worker threads: the one batch runner of the window
// and of plexa-cli. Pairs whose files overlap (one's output is another's picture or output) are
// made one after the other in list order, so what is written never depends on the jobs. Picture
// buffers handed back are reused by later pairs; an owner that keeps its pictures costs fresh
// memory, never waiting. A cancelled pair stops at its next step and is not delivered.
class batch_runner {
public:
    batch_runner(std::vector<pair_files> pairs, batch_run_options options);
    // Cancels and waits for the threads; a read or write under way is finished first.
    ~batch_runner();
    batch_runner(const batch_runner&) = delete;
    batch_runner& operator=(const batch_runner&) = delete;

    // Starts the threads; deliver may be called from then on.
    void start();

    // With writes_wait_for_release: lets pair `index` go on to its write, with or without one.
    void release(std::size_t index, bool save);
    // Without it: whether pairs that get to their write from now on are written.
    void set_saving(bool save);

    // A picture its owner does not keep: a later pair reuses its buffer.
    void give_back(Bitmap&& picture);

    // Every pair not yet delivered stops at its next step.
    void cancel();
    // Only the pairs not yet released stop; the released ones are finished and delivered.
    void cancel_unreleased();

    // Until every thread has run out of work by itself (every pair delivered, the run ended by a
    // failure, or cancelled) and `ended` has been called.
    void wait();

private:
    enum class pair_state { waiting, finished };

    void work();
    bool stopped(std::size_t index) const; // with mutex_ held
    bool go_on(std::size_t index);
    // False when the pair was cancelled on the way.
    bool run_pair(pair_outcome& pair);
    Bitmap spare_picture();
    void finish_pair(std::optional<pair_outcome> outcome, std::size_t index);

    std::vector<pair_files> pairs_;
    batch_run_options options_;
    pair_options first_;
    pair_options later_;
    std::vector<std::size_t> wait_for_; // pairs to be finished before each may start

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::vector<pair_state> states_;
    std::size_t finished_in_order_ = 0;
    std::vector<std::optional<bool>> release_;
    bool saving_ = true;
    bool cancelled_ = false;
    bool cancel_unreleased_ = false;
    std::size_t first_failure_; // the first pair that failed, with stop_at_failure
    std::vector<Bitmap> spares_;
    unsigned running_threads_ = 0;
    bool all_ended_ = false;

    // Held while outcomes are delivered, so that they come one at a time and in order.
    std::mutex delivering_;
    std::vector<std::optional<pair_outcome>> parked_; // finished, waiting for those before
    std::size_t next_delivery_ = 0;

    std::vector<std::jthread> threads_;
};

} // namespace plexa
