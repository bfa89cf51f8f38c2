#include "sets/set_file.h"

#include "platform/core/atomic_file.h"
#include "platform/core/checked_math.h"
#include "platform/core/paths.h"
#include "platform/core/text_file.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace plexa {

namespace {

namespace set_messages {
// Followed by the reason.
constexpr const char* cannot_read = "Cannot read file \"%s\". ";
constexpr const char* no_count = "Not a set file: its [main] section gives no pair count";
constexpr const char* cut_short =
    "The set is cut short or damaged: pair %s is missing or incomplete";
constexpr const char* conflict =
    "The anaglyph \"%s\" is listed with different pictures in two sets";
} // namespace set_messages

constexpr const char* main_section = "main";
constexpr std::string_view image_prefix = "image";
constexpr std::string_view set_extension = ".plexa";

std::string image_section(std::int32_t number) {
    return std::string(image_prefix) + std::to_string(number);
}

// The pair number of an "image" section, or 0 for any other section and for numbers outside
// 1 .. count. Walking 1 to count instead would take minutes for a count near 2^31 in a file of
// a few bytes.
std::int32_t image_number(const std::string& section, std::int32_t count) {
    const std::string name = ascii_lower(section);
    if (!name.starts_with(image_prefix) || name.size() == image_prefix.size()) {
        return 0;
    }
    std::int64_t number = 0;
    for (std::size_t digit = image_prefix.size(); digit < name.size(); ++digit) {
        if (name[digit] < '0' || name[digit] > '9') {
            return 0;
        }
        number = std::min<std::int64_t>(number * 10 + (name[digit] - '0'), count + 1LL);
    }
    if (number < 1 || number > count || name != image_section(static_cast<std::int32_t>(number))) {
        return 0;
    }
    return static_cast<std::int32_t>(number);
}

std::vector<std::int32_t> image_numbers_in(const ini_file& file, std::int32_t count) {
    std::vector<std::int32_t> numbers;
    for (const std::string& section : file.section_names()) {
        if (const std::int32_t number = image_number(section, count); number != 0) {
            numbers.push_back(number);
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

// A run may be killed at any write, so the file lists exactly the pairs done at every moment:
// the count follows each pair's section, and an earlier set's count, which would list that
// set's pairs with this run's folder, goes to 0 before the folder changes. A count already in
// the file keeps its place, so the finished file is the same as one whose count came last.
void set_file_writer::add_pair(const std::string& folder, const set_entry& entry) {
    const std::int32_t number = checked_add(pairs_written_, 1);
    if (pairs_written_ == 0) {
        if (file_.find_string(main_section, "count")) {
            file_.write_integer(main_section, "count", 0);
        }
        file_.write_string(main_section, "path", folder);
    }
    const std::string section = image_section(number);
    file_.write_string(section, "main", entry.main);
    file_.write_string(section, "left", entry.left);
    file_.write_string(section, "right", entry.right);
    file_.write_integer(main_section, "count", number);
    pairs_written_ = number;
}

void set_file_writer::finish() {
    file_.write_integer(main_section, "count", pairs_written_);
}

set_contents read_set_file(const ini_file& file, const std::string& program_folder) {
    set_contents set;
    set.folder = with_separator_appended(file.read_string(main_section, "path", program_folder));
    const std::int32_t count = file.read_integer(main_section, "count", 0);
    if (count <= 0) {
        return set;
    }
    for (const std::int32_t number : image_numbers_in(file, count)) {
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

// The writer puts each pair's three keys in before the count that lists it, so a set that
// lacks any of them for a pair it counts was cut or damaged after it was written.
void check_set_is_whole(const ini_file& file, const std::string& path) {
    const auto fail = [&path](const std::string& why) {
        throw file_error(path, format_message(set_messages::cannot_read, path) + why);
    };
    const std::optional<std::int32_t> count = file.find_integer(main_section, "count");
    if (!count || *count < 0) {
        fail(set_messages::no_count);
    }
    for (std::int32_t number = 1; number <= *count; ++number) {
        const std::string section = image_section(number);
        for (const char* key : {"main", "left", "right"}) {
            if (!file.find_string(section, key)) {
                fail(format_message(set_messages::cut_short,
                                    std::to_string(number) + " of " + std::to_string(*count)));
            }
        }
    }
}

set_contents read_named_set_file(const std::string& path) {
    const ini_file file = ini_file::from_text(read_text_file(path));
    check_set_is_whole(file, path);
    return read_set_file(file, split_at_last_separator(absolute_path(path)).folder);
}

set_conflict::set_conflict(std::string anaglyph, std::size_t first_set, std::size_t second_set)
    : error(format_message(set_messages::conflict, anaglyph)), anaglyph_(std::move(anaglyph)),
      first_set_(first_set), second_set_(second_set) {}

std::string name_in_set(const std::string& folder, const std::string& picture) {
    const std::string absolute = absolute_path(picture);
    const path_parts split = split_at_last_separator(absolute);
    if (split.folder == folder) {
        return split.name;
    }
    const std::filesystem::path relative =
        to_native_path(absolute).lexically_relative(to_native_path(folder));
    return relative.empty() ? absolute : to_utf8(relative);
}

set_contents merge_sets(const std::vector<set_contents>& sets) {
    set_contents merged;
    struct anaglyph_source {
        std::string pictures;
        std::size_t set;
    };
    std::unordered_map<std::string, anaglyph_source> anaglyphs;
    std::unordered_set<std::string> listed;
    for (std::size_t set_index = 0; set_index < sets.size(); ++set_index) {
        const set_contents& set = sets[set_index];
        for (const set_entry& entry : set.entries) {
            const std::string left = absolute_path(set.folder + entry.left);
            const std::string right = absolute_path(set.folder + entry.right);
            // No path holds a NUL, so the two cannot run into one another.
            const std::string pictures = left + '\0' + right;
            // A batch writes the anaglyph beside its left picture.
            const std::string anaglyph = split_at_last_separator(left).folder + entry.main;
            const auto [known, added] =
                anaglyphs.try_emplace(anaglyph, anaglyph_source{pictures, set_index});
            if (!added && known->second.pictures != pictures) {
                throw set_conflict(anaglyph, known->second.set, set_index);
            }
            if (!listed.insert(pictures).second) {
                continue;
            }
            if (merged.entries.empty()) {
                merged.folder = with_separator_appended(absolute_path(set.folder));
            }
            merged.entries.push_back(
                {entry.main, name_in_set(merged.folder, left), name_in_set(merged.folder, right)});
        }
    }
    return merged;
}

void write_set_file(const std::string& path, const set_contents& set) {
    set_file_writer writer(ini_file::from_text(""));
    for (const set_entry& entry : set.entries) {
        writer.add_pair(set.folder, entry);
    }
    writer.finish();
    write_file_atomically(path, writer.file().text());
}

} // namespace plexa
