/*
 * Reads and changes INI text while keeping what it does not understand. The text is split into
 * lines that hold their exact wording and line end, grouped by section, and joining them again
 * gives the same bytes. Lookups go through an index from lower-case section names to positions in
 * sections_, so the index must follow every change of that list. A write alters only the lines
 * concerned in memory and then, for a file on disk, replaces the whole file. A failed read is kept
 * as a reason, while a refused or failed write throws.
 */
#include "platform/core/ini_file.h"

#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "platform/core/file_io.h"
#include "platform/core/native_path.h"
#include "platform/core/paths.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace plexa {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

#ifdef _WIN32
constexpr const char* platform_line_ending = "\r\n";
#else
constexpr const char* platform_line_ending = "\n";
#endif

// A CR is not a blank, so one that stands inside a line survives trimming as part of the value.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// ASCII only: the file's 8-bit text has no code page we could know.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_quoted(std::string_view text) {
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// One pair of surrounding double quotes is taken off, as Windows' INI readers do, so that a
// value may keep blanks at its ends.
std::string_view unquote(std::string_view text) {
    return is_quoted(text) ? text.substr(1, text.size() - 2) : text;
}

// Only a value that would not read back as itself is quoted; every other one is written as is.
std::string quote_if_needed(std::string_view value) {
    const bool blank_at_an_end =
        !value.empty() && (is_blank(value.front()) || is_blank(value.back()));
    if (blank_at_an_end || is_quoted(value)) {
        std::string quoted = "\"";
        quoted.append(value);
        quoted += '"';
        return quoted;
    }
    return std::string(value);
}

// Gives the file's last line a line end before something follows it. A bare CR there is that
// line's end: adding only an LF would make it a CRLF, and text the CR ended part of the line.
void end_last_line(std::string& ending, const std::string& new_ending) {
    if (ending.empty()) {
        ending = new_ending;
    } else if (ending == "\r") {
        ending = "\r\n";
    }
}

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Accepts an optional sign and decimal digits only, and gives nothing for empty text, a sign
// alone, other characters or a number outside 32 bits.
std::optional<std::int32_t> parse_integer(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // One more than the largest value, so that "-2147483648" can pass through as a positive
    // magnitude; "2147483648" gets this far too and is refused after the loop.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        // Tested after every digit, so the next multiplication starts from at most 2147483648 and
        // cannot overflow 64 bits, however long the text is.
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// A missing file reads as an empty one; a file that is there but cannot be read gives the
// system's reason instead.
struct file_text {
    std::string text;
    std::error_code failure;
};

file_text read_file_if_any(const std::string& path) {
    const opened_file opened = open_regular_file(path);
    if (opened.stream == nullptr) {
        // A folder missing on the way to the file also means that there is no file.
        if (opened.failure == std::errc::no_such_file_or_directory ||
            opened.failure == std::errc::not_a_directory) {
            return {};
        }
        return {{}, opened.failure};
    }
    std::FILE* const stream = opened.stream.get();
    file_text file;
    char block[4096];
    while (const std::size_t count = std::fread(block, 1, sizeof block, stream)) {
        file.text.append(block, count);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart. What was read
    // before an error is dropped, so that half a file is not taken for the whole.
    if (std::ferror(stream) != 0) {
        return {{}, system_reason(errno != 0 ? errno : EIO)};
    }
    return file;
}

} // namespace

// Does not throw when the file cannot be read: the reason goes to read_failure_ and the object
// starts with no lines.
ini_file::ini_file(std::string path) : path_(std::move(path)), on_disk_(true) {
    file_text file = read_file_if_any(path_);
    read_failure_ = file.failure;
    parse(file.text);
}

ini_file ini_file::from_text(const std::string& text) {
    ini_file file;
    file.parse(text);
    return file;
}

void ini_file::parse(const std::string& text) {
    sections_.clear();
    // The first section has no header and takes the lines before the first one. It is there even
    // when empty, so sections_.back() below is valid from the start.
    sections_.push_back(section_lines{});
    std::size_t start = 0;
    bool first_line = true;
    while (start < text.size()) {
        line next;
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // Only the file's last line can end in a bare CR; a CR further in that no LF follows
            // stays in the line's text.
            const bool bare_cr = text.back() == '\r';
            next.text = text.substr(start, text.size() - start - (bare_cr ? 1 : 0));
            if (bare_cr) {
                next.ending.push_back('\r');
            }
            start = text.size();
        } else {
            const bool crlf = end > start && text[end - 1] == '\r';
            next.text = text.substr(start, end - start - (crlf ? 1 : 0));
            next.ending = crlf ? "\r\n" : "\n";
            start = end + 1;
        }

        std::string_view content = next.text;
        // The mark is skipped for recognising the line only. It stays in next.text, so text()
        // writes it back.
        if (first_line && content.starts_with(byte_order_mark)) {
            content.remove_prefix(byte_order_mark.size());
        }
        first_line = false;
        content = trim(content);
        // Whatever follows the first "]" is ignored but kept in the line. A line with "[" and no
        // "]" is no header and may still be an entry: "[x=1" has the key "[x".
        if (content.starts_with('[') && content.find(']') != std::string_view::npos) {
            section_lines opened;
            // The name is copied before the line is moved, because content is a view into
            // next.text.
            opened.name = std::string(trim(content.substr(1, content.find(']') - 1)));
            opened.has_header = true;
            opened.lines.push_back(std::move(next));
            sections_.push_back(std::move(opened));
            continue;
        }
        // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c". Comments, lines
        // without "=" and lines with nothing before it are kept as text but cannot be found as
        // entries.
        const std::size_t equals = content.find('=');
        if (!content.starts_with(';') && equals != std::string_view::npos) {
            const std::string_view key = trim(content.substr(0, equals));
            if (!key.empty()) {
                next.is_entry = true;
                next.key = std::string(key);
                next.value = std::string(unquote(trim(content.substr(equals + 1))));
            }
        }
        sections_.back().lines.push_back(std::move(next));
    }
    index_sections();
}

// Each name leads to all its positions in file order, as a section may be opened more than once.
// The headerless lines at the top are left out, so no lookup reaches entries there.
void ini_file::index_sections() {
    sections_by_name_.clear();
    for (std::size_t at = 0; at < sections_.size(); ++at) {
        if (sections_[at].has_header) {
            sections_by_name_[ascii_lower(sections_[at].name)].push_back(at);
        }
    }
}

const std::vector<std::size_t>* ini_file::sections_named(std::string_view name) const {
    const auto found = sections_by_name_.find(ascii_lower(std::string(trim(name))));
    return found == sections_by_name_.end() ? nullptr : &found->second;
}

std::string ini_file::text() const {
    std::string result;
    for (const auto& section : sections_) {
        for (const auto& each : section.lines) {
            result += each.text;
            result += each.ending;
        }
    }
    return result;
}

// The first match in file order wins, through all blocks of the same section: with [a] x=1 and a
// later [a] x=2 the result is 1. The pointer is into sections_ and holds only until the lines
// change.
const ini_file::line* ini_file::find(const std::string& section, const std::string& key) const {
    const std::vector<std::size_t>* named = sections_named(section);
    if (named == nullptr) {
        return nullptr;
    }
    const std::string_view wanted_key = trim(key);
    for (const std::size_t at : *named) {
        for (const auto& each : sections_[at].lines) {
            if (each.is_entry && same_name(each.key, wanted_key)) {
                return &each;
            }
        }
    }
    return nullptr;
}

std::optional<std::string> ini_file::find_string(const std::string& section,
                                                 const std::string& key) const {
    const line* entry = find(section, key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return entry->value;
}

// Nothing is returned both for a missing key and for a value that is no 32-bit integer, so
// read_integer() uses its fallback in either case.
std::optional<std::int32_t> ini_file::find_integer(const std::string& section,
                                                   const std::string& key) const {
    const line* entry = find(section, key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return parse_integer(entry->value);
}

// Names come in file order and as spelled there; a section opened twice is listed twice.
std::vector<std::string> ini_file::section_names() const {
    std::vector<std::string> names;
    for (const section_lines& each : sections_) {
        if (each.has_header) {
            names.push_back(each.name);
        }
    }
    return names;
}

// The fallback stands in for a missing key only; a key with an empty value gives the empty text.
std::string ini_file::read_string(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
    return find_string(section, key).value_or(fallback);
}

std::int32_t ini_file::read_integer(const std::string& section, const std::string& key,
                                    std::int32_t fallback) const {
    return find_integer(section, key).value_or(fallback);
}

// Goes through the integer: 2 or -1 is true and 0 false, while a word such as "yes" is no integer
// and gives the fallback.
bool ini_file::read_bool(const std::string& section, const std::string& key, bool fallback) const {
    return read_integer(section, key, fallback ? 1 : 0) != 0;
}

void ini_file::write_string(const std::string& section, const std::string& key,
                            const std::string& value) {
    // Copied so that a failed write leaves this object agreeing with the file on disk; a file
    // kept in memory has nothing to agree with, and a set of many pairs would copy itself for
    // every key.
    if (!on_disk_) {
        store(section, key, value);
        return;
    }
    auto previous = sections_;
    // Stands outside the try block because store() refuses bad names and values before it changes
    // anything.
    store(section, key, value);
    try {
        flush();
    } catch (...) {
        sections_ = std::move(previous);
        // store() may have added a section to the index that the restored list does not have; left
        // there, its position would point past the end.
        index_sections();
        throw;
    }
}

void ini_file::write_integer(const std::string& section, const std::string& key,
                             std::int32_t value) {
    write_string(section, key, std::to_string(value));
}

void ini_file::write_bool(const std::string& section, const std::string& key, bool value) {
    write_string(section, key, value ? "1" : "0");
}

// New lines follow the file's first line, so a CRLF file stays one on any system. Without lines,
// or when the first has no end or a bare CR, the platform's own is used.
std::string ini_file::new_line_ending() const {
    for (const auto& section : sections_) {
        if (!section.lines.empty()) {
            const std::string& first = section.lines.front().ending;
            return first.empty() || first == "\r" ? platform_line_ending : first;
        }
    }
    return platform_line_ending;
}

// Changes the first matching entry where it stands, else adds the entry to the first block of the
// section, else opens the section at the end of the file.
void ini_file::store(const std::string& section, const std::string& key, const std::string& value) {
    const std::string_view section_name = trim(section);
    const std::string_view key_name = trim(key);
    const std::string_view stored_value = value;
    // Anything here would be read back as something else, or break the lines around it.
    if (section_name.empty() || has_line_break(section_name) ||
        section_name.find(']') != std::string_view::npos || key_name.empty() ||
        has_line_break(key_name) || key_name.find('=') != std::string_view::npos ||
        key_name.starts_with(';') || key_name.starts_with('[') || has_line_break(stored_value)) {
        fail_to_write();
    }

    const std::string ending = new_line_ending();
    const std::string written_value = quote_if_needed(stored_value);
    if (const line* found = find(section, key); found != nullptr) {
        line& known = const_cast<line&>(*found);
        known.value = std::string(stored_value);
        // The line is written anew, so blanks around the "=" or before the key go, while the key's
        // spelling in the file and the line's ending stay.
        known.text = known.key + "=" + written_value;
        return;
    }

    line added;
    added.text = std::string(key_name) + "=" + written_value;
    added.ending = ending;
    added.is_entry = true;
    added.key = std::string(key_name);
    added.value = std::string(stored_value);

    if (const std::vector<std::size_t>* named = sections_named(section_name)) {
        section_lines& candidate = sections_[named->front()];
        std::size_t after = 0;
        for (std::size_t i = 0; i < candidate.lines.size(); ++i) {
            if (candidate.lines[i].is_entry) {
                after = i;
            }
        }
        // Has an effect only when that line is the last of the file, the one place where an ending
        // can be missing or a bare CR.
        end_last_line(candidate.lines[after].ending, ending);
        candidate.lines.insert(candidate.lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
                               std::move(added));
        return;
    }

    // Looks backwards for the file's last line, passing over a first section that has no lines.
    // Without a line end there, "a=1" and a new "[b]" would run together as "a=1[b]".
    for (auto section_it = sections_.rbegin(); section_it != sections_.rend(); ++section_it) {
        if (!section_it->lines.empty()) {
            end_last_line(section_it->lines.back().ending, ending);
            break;
        }
    }
    section_lines opened;
    opened.name = std::string(section_name);
    opened.has_header = true;
    opened.lines.push_back(line{"[" + opened.name + "]", ending, false, {}, {}});
    opened.lines.push_back(std::move(added));
    // Must come before the push_back: the size of the list now is the position the new section is
    // about to take.
    sections_by_name_[ascii_lower(opened.name)].push_back(sections_.size());
    sections_.push_back(std::move(opened));
}

void ini_file::flush() const {
    if (!on_disk_) {
        return;
    }
    try {
        write_file_atomically(path_, text());
    } catch (const error& failure) {
        fail_to_write(reason_of(failure));
    }
}

void ini_file::fail_to_write(std::error_code reason) const {
    std::error_code failure;
    // The message shows the full path, so that a relative one can be found; if it cannot be worked
    // out, the path is shown as given.
    const auto full_path = std::filesystem::absolute(to_native_path(path_), failure);
    throw unable_to_write_error(failure ? path_ : to_utf8(full_path), reason);
}

} // namespace plexa
