#pragma once

#include "platform/core/geometry.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace plexa {

// Failures show a rectangle as its numbers, not its bytes.
inline void PrintTo(const screen_rect& rect, std::ostream* out) {
    *out << rect.left << ", " << rect.top << ", " << rect.width << " x " << rect.height;
}

} // namespace plexa

namespace plexa::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class temporary_folder {
public:
    temporary_folder();
    ~temporary_folder();
    temporary_folder(const temporary_folder&) = delete;
    temporary_folder& operator=(const temporary_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Full path of `name` inside the folder, as a UTF-8 string with the native separator.
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

std::string read_whole_file(const std::string& path);

// A path written with '\\' or '/' as separators, with the platform's separator instead, so one
// table of cases serves every platform.
std::string native(std::string path);

// The lines of a text file without line ends and without blank lines, to compare the order of
// what a writer wrote without depending on its spacing.
std::vector<std::string> non_empty_lines(const std::string& text);
void write_whole_file(const std::string& path, const std::string& contents);

} // namespace plexa::testing
