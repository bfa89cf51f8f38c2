#pragma once

#include <filesystem>
#include <string>

namespace plexa {

// Paths are UTF-8 std::string in the program; these convert to and from the file system's own.
inline std::filesystem::path to_native_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The separator the platform's paths use: a folder ends in it and paths split at it.
#ifdef _WIN32
inline constexpr char path_separator = '\\';
#else
inline constexpr char path_separator = '/';
#endif

} // namespace plexa
