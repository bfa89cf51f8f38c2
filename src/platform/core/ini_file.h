#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

// An INI text file. Reads fall back to their default when the file, section or key is missing or
// a value is not an integer; every write reaches the file at once, replacing it atomically.
// Section and key names match regardless of case; blanks around names and values are trimmed.
class ini_file {
public:
    // Reads `path` if it exists; a missing or unreadable file is an empty one.
    explicit ini_file(std::string path);

    // An in-memory file that is never written anywhere (tests, parsers).
    static ini_file from_text(const std::string& text);

    std::string read_string(const std::string& section, const std::string& key,
                            const std::string& fallback) const;
    std::int32_t read_integer(const std::string& section, const std::string& key,
                              std::int32_t fallback) const;
    bool read_bool(const std::string& section, const std::string& key, bool fallback) const;

    // A new key goes at the end of its section, a known key keeps its place, a new section goes
    // at the end of the file. Fails with "Unable to write to %s" (full path) when the file cannot
    // be written; the file on disk then keeps its previous content.
    void write_string(const std::string& section, const std::string& key, const std::string& value);
    void write_integer(const std::string& section, const std::string& key, std::int32_t value);
    void write_bool(const std::string& section, const std::string& key, bool value);

    // The file's text as it would be written.
    std::string text() const;
    const std::string& path() const { return path_; }

private:
    struct entry {
        std::string key;
        std::string value;
    };
    struct section_lines {
        std::string name;
        std::vector<entry> entries;
    };

    ini_file() = default;
    void parse(const std::string& text);
    void flush() const;
    const std::string* find(const std::string& section, const std::string& key) const;

    std::string path_;
    std::vector<section_lines> sections_;
};

} // namespace plexa
