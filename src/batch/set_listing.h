#pragma once

#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "sets/set_file.h"

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace plexa {

// The set file of a batch run, kept in memory and written whole, atomically, once for each pair
// listed: a run killed at any moment leaves a file that lists exactly the pairs done, and rewriting
// it key by key would cost a batch of thousands of small pairs more than composing them.
//
// Pairs may finish out of order (several jobs): each is listed as soon as it finishes, so none
// that is done is ever missing from the file, and finish() puts them in the order of the run's
// pairs. What the file held before stays untouched until the first pair is listed, so a run in
// which no pair is done leaves an earlier set as it was.
//
// The first failure to write is kept and the file is left alone from then on; the failure is
// told as the file's ("Unable to write to PATH"), whatever its cause.
class set_listing {
public:
    // The anaglyphs in `pictures`, when given, are synced before each write of the set, so that a
    // set on the disk never names a picture a power cut could still take back.
    explicit set_listing(std::string path, sync_group* pictures = nullptr);

    // Lists the pair at `position` in the run; `folder` is the set's one folder, taken from the
    // first pair listed.
    void add(std::size_t position, const std::string& folder, const set_entry& entry);

    // Writes the pairs in the order of their positions with their final count. With no pair
    // listed, an existing file is not touched; a missing one is written as an empty set.
    void finish();

    std::size_t pairs_listed() const { return listed_.size(); }
    // Empty while every write has succeeded.
    const std::string& failure() const { return failure_; }
    // The failure with the system's reason beside it, for a box's details or the command line.
    file_error failure_error() const;

private:
    struct listed_pair {
        std::size_t position;
        set_entry entry;
    };

    void save(const set_file_writer& writer);
    template <typename Write> void attempt(Write&& write);

    std::string path_;
    sync_group* pictures_;
    std::string earlier_text_; // what the file held when the run started
    bool had_file_ = true;     // when in doubt, an earlier set is kept
    std::optional<set_file_writer> writer_;
    std::string folder_;
    std::vector<listed_pair> listed_;
    bool in_order_ = true;
    std::string failure_;
    std::error_code failure_reason_;
};

} // namespace plexa
