#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace plexa {

// An INI text file. Reads fall back to their default when the file, section or key is missing or
// a value is not an integer; every write reaches the file at once, replacing it atomically.
//
// The dialect:
// - "[name]" opens a section (text after the first "]" is ignored), "key=value" holds a value
//   (split at the first "="), a line whose first non-blank character is ";" is a comment.
//   Lines before the first section and lines of no known form are kept but never read.
// - Section and key names match regardless of ASCII case; blanks (spaces, tabs) around names
//   and values are trimmed. Then one pair of double quotes around the whole value is removed
//   ("\" a \"" reads as " a "); other quotes belong to the value.
// - LF and CRLF line ends are both read, and a CR that ends the file ends its last line; a UTF-8
//   byte order mark before the first line is skipped. Lines that are not written keep their
//   bytes exactly, line ends included.
// - When a section name appears twice, a key is looked up in each of them in file order and a
//   new key goes into the first one. When a key appears twice in a section, the first counts.
// - An integer is an optional "+" or "-" followed by decimal digits only, within 32 bits:
//   "12", " 12 " (trimmed), "+5", "-0", "007" are integers; "", "1x", "1 2", "0x10", "$10",
//   "2147483648" are not and give the default. A boolean is an integer, true when not 0:
//   "5" is true, "true" gives the default. Writes use plain decimal and "1" / "0".
class ini_file {
public:
    // Reads `path` if it exists; a missing or unreadable file is an empty one, and an unreadable
    // one tells why through read_failure().
    explicit ini_file(std::string path);

    // An in-memory file that is never written anywhere (tests, parsers).
    static ini_file from_text(const std::string& text);

    // The value, or nothing when the section or key is missing (or, for an integer, when the
    // value is not one).
    std::optional<std::string> find_string(const std::string& section,
                                           const std::string& key) const;
    std::optional<std::int32_t> find_integer(const std::string& section,
                                             const std::string& key) const;
    // The names of the sections as the file spells them, in file order, a name that appears
    // twice included twice.
    std::vector<std::string> section_names() const;

    std::string read_string(const std::string& section, const std::string& key,
                            const std::string& fallback) const;
    std::int32_t read_integer(const std::string& section, const std::string& key,
                              std::int32_t fallback) const;
    bool read_bool(const std::string& section, const std::string& key, bool fallback) const;

    // A new key goes at the end of its section (after its last key, before any blank lines or
    // comments that trail it), a known key keeps its place, a new section goes at the end of the
    // file. Fails with "Unable to write to %s" (full path) when the file cannot be written; the
    // file on disk and this object then keep their previous content; the error is a file_error
    // with the system's reason beside that text. A value with a blank at
    // either end, or with a double quote at both, is written in double quotes so that it reads
    // back as itself; every other value is written as it is.
    // Names and values that would not read back as written (a line break anywhere, an empty
    // name, "=" in a key or a key starting with ";" or "[", "]" in a section) fail the same way.
    void write_string(const std::string& section, const std::string& key, const std::string& value);
    void write_integer(const std::string& section, const std::string& key, std::int32_t value);
    void write_bool(const std::string& section, const std::string& key, bool value);

    // Why the file could not be read although it is there (permissions, an I/O error, a
    // folder of that name); empty when it was read or is missing.
    const std::error_code& read_failure() const { return read_failure_; }

    // The file's text as it would be written.
    std::string text() const;
    const std::string& path() const { return path_; }

private:
    struct line {
        std::string text;   // as in the file, without its line end
        std::string ending; // "\n", "\r\n", or "" for a last line without one
        bool is_entry = false;
        std::string key;   // trimmed, for entries
        std::string value; // trimmed, for entries
    };
    struct section_lines {
        std::string name;
        bool has_header = false; // false only for the lines before the first section
        std::vector<line> lines; // the header line first when there is one
    };

    ini_file() = default;
    void parse(const std::string& text);
    void index_sections();
    const std::vector<std::size_t>* sections_named(std::string_view name) const;
    void flush() const;
    const line* find(const std::string& section, const std::string& key) const;
    void store(const std::string& section, const std::string& key, const std::string& value);
    [[noreturn]] void fail_to_write(std::error_code reason = {}) const;
    std::string new_line_ending() const;

    std::string path_;
    bool on_disk_ = false;
    std::error_code read_failure_;
    std::vector<section_lines> sections_;
    // The positions in sections_ of each section name, lower case, in file order: a set of
    // thousands of pairs would otherwise walk every section for every key it reads or writes.
    std::unordered_map<std::string, std::vector<std::size_t>> sections_by_name_;
};

} // namespace plexa
