/*
 * Stores the batch's records in one vector and limits the memory their pictures take. start_record
 * places an entry just past the counted ones and count_started takes it into the count, so the
 * vector's size exceeds the count by one only in between. The checked lookups and the byte totals
 * go by the count and therefore pass over an entry that is merely started. keep_within_budget
 * walks forward from the oldest record, with its position remembered between calls until clear
 * resets it.
 */
#include "batch/record_table.h"

#include "batch/output_naming.h"
#include "platform/core/error.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#elif defined(__APPLE__)
#include <sys/sysctl.h>
#else
#include <unistd.h>
#endif

namespace plexa {

// A negative capacity becomes 0, so that the first start_record already throws.
record_table::record_table(std::int32_t capacity) : capacity_(std::max(capacity, 0)) {}

image_record& record_table::start_record(const std::string& left_path,
                                         const std::string& right_path, viewing_layout layout) {
    // The count must be able to take the entry before the entry is made.
    if (record_count >= capacity_) {
        throw overflow_error();
    }
    const auto index = static_cast<std::size_t>(record_count);
    // With 3 counted entries the size becomes 4, whether the fourth is new or left over from a
    // start that was never counted.
    image_records.resize(index + 1);
    image_record& record = image_records[index];
    // Matters for a reused entry: its old pictures and flags are dropped before the names are
    // made, so they are gone even if that throws.
    record = image_record{};
    record_names names = make_record_names(left_path, right_path, layout);
    record.left_folder = std::move(names.left_folder);
    record.left_name = std::move(names.left_name);
    record.right_folder = std::move(names.right_folder);
    record.right_name = std::move(names.right_name);
    record.output_folder = std::move(names.output_folder);
    record.output_name = std::move(names.output_name);
    return record;
}

std::int32_t record_table::count_started() {
    // A second call in a row fails here, since the first one made size and count equal again.
    if (image_records.size() != static_cast<std::size_t>(record_count) + 1) {
        throw error(messages::range_check);
    }
    return record_count++;
}

std::int32_t record_table::add_names_only(const std::string& left_path,
                                          const std::string& right_path) {
    start_record(left_path, right_path);
    return count_started();
}

image_record& record_table::at(std::int32_t index) {
    // The const overload does the range check; casting its result back is sound because this
    // object is not const.
    return const_cast<image_record&>(static_cast<const record_table&>(*this).at(index));
}

const image_record& record_table::at(std::int32_t index) const {
    if (index < 0 || index >= record_count) {
        throw error(messages::range_check);
    }
    return image_records[static_cast<std::size_t>(index)];
}

void record_table::clear() {
    image_records.clear();
    record_count = 0;
    oldest_held_ = 0;
    // Raised rather than reset, so holds() refuses an index from before the clearing even once a
    // new record has taken that index.
    ++generation_;
}

namespace {

std::uint64_t bytes_of(const std::shared_ptr<Bitmap>& picture) {
    return picture ? picture->byte_count() : 0;
}

std::uint64_t bytes_of(const image_record& record) {
    return bytes_of(record.left_picture) + bytes_of(record.right_picture) +
           bytes_of(record.result_picture);
}

} // namespace

std::uint64_t record_table::held_picture_bytes() const {
    std::uint64_t held = 0;
    for (std::int32_t index = 0; index < record_count; ++index) {
        held += bytes_of(image_records[static_cast<std::size_t>(index)]);
    }
    return held;
}

void record_table::keep_within_budget(std::uint64_t reserved) {
    // The subtraction is unsigned and would wrap round: a budget of 100 with 150 reserved has to
    // allow 0.
    const std::uint64_t allowed = picture_budget_ > reserved ? picture_budget_ - reserved : 0;
    std::uint64_t held = held_picture_bytes();
    // Stops as soon as the rest fits: three records of 40 with 100 allowed hold 120, so the first
    // lets go and 80 remain.
    for (; oldest_held_ < record_count && held > allowed; ++oldest_held_) {
        image_record& record = image_records[static_cast<std::size_t>(oldest_held_)];
        const std::uint64_t before = bytes_of(record);
        record.left_picture.reset();
        record.right_picture.reset();
        if (record.result_written) {
            record.result_picture.reset();
        }
        // Only what the record gave up is subtracted; a result not yet written stays in the total.
        held -= before - bytes_of(record);
    }
}

std::uint64_t record_table::default_picture_budget() {
    // Returned as it stands, not quartered like a measured memory size.
    constexpr std::uint64_t unknown = std::uint64_t{1} << 30;
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's size is filled in beforehand.
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status) == 0) {
        return unknown;
    }
    return status.ullTotalPhys / 4;
#elif defined(__APPLE__)
    std::uint64_t memory = 0;
    std::size_t size = sizeof(memory);
    if (sysctlbyname("hw.memsize", &memory, &size, nullptr, 0) != 0) {
        return unknown;
    }
    return memory / 4;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) {
        return unknown;
    }
    // Widened before multiplying, as `long` may have 32 bits: 2097152 pages of 4096 bytes are 8
    // GiB, which gives a budget of 2 GiB.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 4;
#endif
}

} // namespace plexa
