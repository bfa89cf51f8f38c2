#include "sets/set_file.h"

#include "platform/core/checked_math.h"
#include "platform/core/native_path.h"

#include <algorithm>
#include <string_view>

namespace plexa {

namespace {

constexpr const char* main_section = "main";
constexpr std::string_view image_prefix = "image";
constexpr std::string_view set_extension = ".plexa";

std::string image_section(std::int32_t number) {
    return std::string(image_prefix) + std::to_string(number);
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The numbers from 1 to count that an "image" section of this text could carry. Walking 1 to
// count itself would take minutes for a count near 2^31 in a file of a few bytes; a section
// can only be found under a name that stands in the text, so the numbers written after
// "image" there (a few more than needed, never fewer) are all that can list a pair.
std::vector<std::int32_t> image_numbers_in(const std::string& text, std::int32_t count) {
    std::string lower(text.size(), '\0');
    std::transform(text.begin(), text.end(), lower.begin(), lower_ascii);
    std::vector<std::int32_t> numbers;
    for (auto at = lower.find(image_prefix); at != std::string::npos;
         at = lower.find(image_prefix, at + image_prefix.size())) {
        std::size_t digit = at + image_prefix.size();
        std::int64_t number = 0;
        bool any_digit = false;
        for (; digit < lower.size() && lower[digit] >= '0' && lower[digit] <= '9'; ++digit) {
            any_digit = true;
            number = std::min<std::int64_t>(number * 10 + (lower[digit] - '0'), count + 1LL);
        }
        if (any_digit && number >= 1 && number <= count) {
            numbers.push_back(static_cast<std::int32_t>(number));
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace

bool has_set_extension(const std::string& file_name) {
    return std::string_view(file_name).ends_with(set_extension);
}

set_file_writer::set_file_writer(std::string path) : file_(std::move(path)) {}

void set_file_writer::add_pair(const std::string& folder, const set_entry& entry) {
    const std::int32_t number = checked_add(pairs_written_, 1);
    if (pairs_written_ == 0) {
        file_.write_string(main_section, "path", folder);
    }
    const std::string section = image_section(number);
    file_.write_string(section, "main", entry.main);
    file_.write_string(section, "left", entry.left);
    file_.write_string(section, "right", entry.right);
    pairs_written_ = number;
}

void set_file_writer::finish() {
    file_.write_integer(main_section, "count", pairs_written_);
}

set_contents read_set_file(const ini_file& file, const std::string& program_folder) {
    set_contents set;
    set.folder = file.read_string(main_section, "path", program_folder);
    if (set.folder.empty() || set.folder.back() != path_separator) {
        set.folder += path_separator;
    }
    const std::int32_t count = file.read_integer(main_section, "count", 0);
    if (count <= 0) {
        return set;
    }
    for (const std::int32_t number : image_numbers_in(file.text(), count)) {
        const std::string section = image_section(number);
        set_entry entry;
        entry.left = file.read_string(section, "left", "");
        entry.right = file.read_string(section, "right", "");
        entry.main = file.read_string(section, "main", "");
        if (!entry.left.empty() && !entry.right.empty() && !entry.main.empty()) {
            set.entries.push_back(std::move(entry));
        }
    }
    return set;
}

set_contents read_set_file(const std::string& path, const std::string& program_folder) {
    return read_set_file(ini_file(path), program_folder);
}

} // namespace plexa
