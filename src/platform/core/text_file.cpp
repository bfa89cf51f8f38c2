#include "platform/core/text_file.h"

#include "platform/core/error.h"
#include "platform/core/file_io.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace plexa {

namespace {

[[noreturn]] void fail(const std::string& path, std::error_code reason) {
    throw file_error(file_step::open, path, reason);
}

} // namespace

std::string read_text_file(const std::string& path) {
    const opened_file file = open_regular_file(path);
    if (file.stream == nullptr) {
        fail(path, file.failure);
    }
    std::string text;
    char block[4096];
    while (const std::size_t count = std::fread(block, 1, sizeof block, file.stream.get())) {
        text.append(block, count);
    }
    if (std::ferror(file.stream.get()) != 0) {
        fail(path, system_reason(errno != 0 ? errno : EIO));
    }
    return text;
}

} // namespace plexa
