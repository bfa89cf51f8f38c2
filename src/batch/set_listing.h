#pragma once

#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "sets/set_file.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace plexa {

// The set file of a batch run, kept in memory and written whole, atomically, as pairs are
// listed: a run killed at any moment leaves a file that lists only pairs that are done, and
// rewriting it key by key would cost a batch of thousands of small pairs more than composing them.
//
// The writes are made on a thread of the listing's own, so that neither the window's event loop
// nor a job waits for the disk: syncing the anaglyphs before each write takes as long as the
// disk needs for tens of megabytes. Pairs listed while a write is under way go into the next one
// together, so a batch of thousands of small pairs writes the file far fewer times than it has
// pairs.
//
// Pairs may finish out of order (several jobs): each is listed as soon as it finishes, and
// finish() puts them in the order of the run's pairs. What the file held before stays untouched
// until the first pair is listed, so a run in which no pair is done leaves an earlier set as it was.
//
// The first failure to write is kept and the file is left alone from then on; the failure is
// told as the file's ("Unable to write to PATH"), whatever its cause.
class set_listing {
public:
    // The anaglyphs in `pictures`, when given, are synced before each write of the set, so that a
    // set on the disk never names a picture a power cut could still take back.
    explicit set_listing(std::string path, sync_group* pictures = nullptr);
    // Waits for a write under way.
    ~set_listing();
    set_listing(const set_listing&) = delete;
    set_listing& operator=(const set_listing&) = delete;

    // Lists the pair at `position` in the run; `folder` is the set's one folder, taken from the
    // first pair listed. Returns at once; the file follows.
    void add(std::size_t position, const std::string& folder, const set_entry& entry);

    // Until the file lists every pair added so far, or a write has failed.
    void flush();

    // Writes the pairs in the order of their positions with their final count. With no pair
    // listed, an existing file is not touched; a missing one is written as an empty set.
    void finish();
    // The same on the listing's own thread, which then calls `done` (on that thread), so that
    // a window need not wait for the disk; nothing may be listed after it.
    void finish_then(std::function<void()> done);

    std::size_t pairs_listed() const;
    // Empty while every write has succeeded (as far as the writes made so far tell).
    std::string failure() const;
    // The failure with the system's reason beside it, for a box's details or the command line.
    file_error failure_error() const;

private:
    struct listed_pair {
        std::size_t position;
        set_entry entry;
    };

    void write_as_listed(std::stop_token stop);
    void write_finished();
    void save(const std::string& text);
    template <typename Write> void attempt(Write&& write);

    std::string path_;
    sync_group* pictures_;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::string earlier_text_; // what the file held when the run started
    bool had_file_ = true;     // when in doubt, an earlier set is kept
    std::optional<set_file_writer> writer_;
    std::string folder_;
    std::vector<listed_pair> listed_;
    bool in_order_ = true;
    std::uint64_t pairs_written_ = 0; // of listed_, the first ones the file holds
    std::function<void()> finished_; // set when the listing's thread is to finish the file
    std::string failure_;
    std::error_code failure_reason_;

    // Last, so that it stops before the members it uses go.
    std::jthread writing_;
};

} // namespace plexa
