#pragma once

#include "platform/core/native_path.h"

#include <string>

namespace plexa {

// The program's own path rules, on UTF-8 text with path_separator as the only separator (a
// drive colon or the other slash is an ordinary character).

// `folder` ending in path_separator; an empty folder, which means the current one, stays empty.
std::string with_final_separator(const std::string& folder);

// `folder` ending in path_separator, an empty one included (which then names the root).
std::string with_separator_appended(const std::string& folder);

// A path cut after its last separator: the folder keeps the separator (empty when the path has
// none), the name is what follows (possibly empty).
struct path_parts {
    std::string folder;
    std::string name;
};
path_parts split_at_last_separator(const std::string& path);

// What follows the last separator: the whole path when it has none.
std::string bare_name(const std::string& path);

// `path` made absolute and normal, so that one file has one name however it was given ("a.bmp",
// "./a.bmp", "/home/me/a.bmp"); `path` itself when that fails.
std::string absolute_path(const std::string& path);

// ASCII letters in lower case; other bytes, UTF-8 sequences included, stay as they are.
char ascii_lower(char c);
std::string ascii_lower(std::string text);

} // namespace plexa
