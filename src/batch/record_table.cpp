#include "batch/record_table.h"

#include "batch/output_naming.h"
#include "platform/core/checked_math.h"
#include "platform/core/error.h"

namespace plexa {

image_record& record_table::start_record(const std::string& left_path,
                                         const std::string& right_path, viewing_layout layout) {
    // The count must be able to take the entry before the entry is made.
    checked_add(record_count, 1);
    const auto index = static_cast<std::size_t>(record_count);
    image_records.resize(index + 1);
    image_record& record = image_records[index];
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
    const std::int32_t index = record_count;
    record_count = checked_add(record_count, 1);
    return index;
}

std::int32_t record_table::add_names_only(const std::string& left_path,
                                          const std::string& right_path) {
    start_record(left_path, right_path);
    return count_started();
}

image_record& record_table::at(std::int32_t index) {
    return const_cast<image_record&>(static_cast<const record_table&>(*this).at(index));
}

const image_record& record_table::at(std::int32_t index) const {
    if (index < 0 || index >= record_count ||
        static_cast<std::size_t>(index) >= image_records.size()) {
        throw error(messages::range_check);
    }
    return image_records[static_cast<std::size_t>(index)];
}

void record_table::clear() {
    image_records.clear();
    record_count = 0;
    ++generation_;
}

} // namespace plexa
