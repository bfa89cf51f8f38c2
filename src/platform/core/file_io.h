#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace plexa {

// Every file the program opens or removes by name goes through these: paths are UTF-8 in the
// program, which Windows' narrow calls would read in the local code page.

// std::fopen on a UTF-8 path; nullptr with errno set on failure.
std::FILE* open_file(const std::string& utf8_path, const char* mode);

// std::remove on a UTF-8 path; false with errno set on failure.
bool remove_file(const std::string& utf8_path);

struct file_closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

} // namespace plexa
