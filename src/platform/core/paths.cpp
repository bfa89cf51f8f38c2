/*
 * Cuts, joins and lower-cases UTF-8 path text directly, and uses std::filesystem only to make a
 * path absolute.
 */
#include "platform/core/paths.h"

#include <filesystem>
#include <system_error>

namespace plexa {

std::string with_final_separator(const std::string& folder) {
    return folder.empty() ? folder : with_separator_appended(folder);
}

std::string with_separator_appended(const std::string& folder) {
    // The empty test comes first because back() is undefined on an empty string.
    if (!folder.empty() && folder.back() == path_separator) {
        return folder;
    }
    return folder + path_separator;
}

path_parts split_at_last_separator(const std::string& path) {
    const auto last = path.rfind(path_separator);
    if (last == std::string::npos) {
        return {"", path};
    }
    // With '/' as separator, "a/b.bmp" has last = 1 and gives "a/" and "b.bmp"; "a/" gives an
    // empty name, since substr accepts a start equal to the size.
    return {path.substr(0, last + 1), path.substr(last + 1)};
}

std::string bare_name(const std::string& path) {
    return split_at_last_separator(path).name;
}

std::string absolute_path(const std::string& path) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(to_native_path(path), failure);
    // lexically_normal works on the text alone, so symbolic links stay unresolved.
    return failure ? path : to_utf8(absolute.lexically_normal());
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lower(std::string text) {
    for (char& c : text) {
        c = ascii_lower(c);
    }
    return text;
}

} // namespace plexa
