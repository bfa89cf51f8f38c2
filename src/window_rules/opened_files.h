#pragma once

#include "window_rules/picture_drop.h"

#include <string>
#include <vector>

namespace plexa {

// What the files named at start with --open load into the main window, apart from any widget.
// Pictures take the way a drop on the window takes them, except that one plain picture loads as
// Left; set files are listed in the browser. Whatever cannot be taken refuses the whole request
// with one of the messages below (or the drop's for a file that is no picture), and nothing
// changes.
struct opened_files {
    std::vector<std::string> set_files; // listed in this order
    dropped_pair pair;                  // an empty path leaves that side as it is

    friend bool operator==(const opened_files&, const opened_files&) = default;
};

// No file at all (a desktop entry started without one) opens nothing.
opened_files files_to_open(const std::vector<std::string>& paths);

namespace open_messages {
inline constexpr const char* empty_name = "An empty name was given to --open";
inline constexpr const char* sets_apart =
    "Set files and pictures cannot be opened together; open the set files on their own";
inline constexpr const char* one_or_two =
    "Open one picture, two pictures, a stereo file or set files";
} // namespace open_messages

} // namespace plexa
