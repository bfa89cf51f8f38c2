#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plexa {

// The pairs of a batch run given as a file instead of one by one: a text list or a set file.

struct listed_pair {
    std::string left;
    std::string right;
};

// One line of a text list, its line end taken off: nothing for a blank line or a comment (the
// line's first character is '#'), otherwise the paths as written. The paths are the pieces
// between tabs, runs of tabs counting as one, so that columns may be lined up; a line with any
// other number of paths than two fails with a message that `where` ("list.txt:7") begins.
std::optional<listed_pair> parse_pair_list_line(const std::string& line, const std::string& where);

// The pairs of a text list, read from the file `path`, in the order it lists them: relative paths
// are taken from the folder of `path`. Fails with a file_error naming the file and the line
// when a line is no pair.
std::vector<listed_pair> parse_pair_list(const std::string& text, const std::string& path);

// The pairs of `path` in the order it lists them. A name ending in ".plexa" is read as a set
// file (its folder, when it names none, is the set file's own). Anything else is a text list in
// UTF-8, one pair a line (LEFT<TAB>RIGHT), whose relative paths are taken from its own folder.
// Fails with a file_error when the file cannot be read or a line of a list is no pair.
std::vector<listed_pair> read_pair_list_file(const std::string& path);

} // namespace plexa
