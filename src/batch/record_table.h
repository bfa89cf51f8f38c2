#pragma once

#include "batch/image_record.h"
#include "compose/viewing_layout.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace plexa {

// The batch items, addressed by index only. An entry is made in two steps, started and then
// counted, and only counted entries are reached by index; an entry is never removed on its
// own, so an index given out (a browser entry keeps one) stays valid until the table is
// emptied. Entries may move whenever one is started: hold indices, never references, across
// anything that can start one.
class record_table {
public:
    // The most entries the table takes; indices are 32-bit, as the browser keeps them.
    explicit record_table(std::int32_t capacity = std::numeric_limits<std::int32_t>::max());

    // How many entries are counted: indices 0 .. count() - 1 are in use.
    std::int32_t count() const { return record_count; }

    // Starts the entry after the counted ones afresh, with the names made from the two paths.
    // It is counted only by count_started(): after an error in between the count is as it was,
    // and the next start reuses the entry, the pictures it had made going with it. A full table
    // is "Integer overflow", and nothing is started.
    image_record& start_record(const std::string& left_path, const std::string& right_path,
                               viewing_layout layout = viewing_layout::anaglyph);
    // Counts the entry that start_record began and returns its index; without one started it
    // is "Range check error".
    std::int32_t count_started();

    // Appends an entry with names only and returns its index.
    std::int32_t add_names_only(const std::string& left_path, const std::string& right_path);

    // Entry `index` in use; any other index is "Range check error".
    image_record& at(std::int32_t index);
    const image_record& at(std::int32_t index) const;

    // Empties the table, an entry started and not counted too; the records' pictures go with
    // them.
    void clear();

    // How many bytes the records' pictures may take together: a quarter of the machine's
    // memory unless set. Counted, not enforced: keep_within_budget() enforces it.
    std::uint64_t picture_budget() const { return picture_budget_; }
    void set_picture_budget(std::uint64_t bytes) { picture_budget_ = bytes; }
    // The bytes of the pictures the counted records hold.
    std::uint64_t held_picture_bytes() const;
    // While the records hold more than the budget less `reserved` (what is in memory beside
    // them), the oldest let their pictures go, to be read from disk again when wanted: their
    // two pictures always, their result only when it is written. A result that lies nowhere
    // else is kept, as the browser's Save still needs it.
    void keep_within_budget(std::uint64_t reserved = 0);

    // Raised whenever the table is emptied, so whoever holds an index across other events can
    // tell that its record is gone.
    std::uint64_t generation() const { return generation_; }
    bool holds(std::int32_t index, std::uint64_t generation) const {
        return generation == generation_ && index >= 0 && index < record_count;
    }

    // A quarter of the machine's memory; a gigabyte when the system does not tell.
    static std::uint64_t default_picture_budget();

private:
    // Entries 0 .. record_count - 1 are counted; one more, at record_count, is there while it
    // is started and not yet counted. Nothing else lies in the vector.
    std::vector<image_record> image_records;
    std::int32_t record_count = 0;
    std::int32_t capacity_;
    std::uint64_t generation_ = 0;
    std::uint64_t picture_budget_ = default_picture_budget();
    // Records before this one hold no picture that keep_within_budget() may let go.
    std::int32_t oldest_held_ = 0;
};

} // namespace plexa
