#include "platform/core/text_file.h"

#include "platform/core/error.h"
#include "platform/core/native_path.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace plexa {

namespace {

[[noreturn]] void fail(const std::string& path, int reason) {
    throw file_error(file_step::open, path, system_reason(reason));
}

} // namespace

std::string read_text_file(const std::string& path) {
    const auto native = to_native_path(path);
    std::error_code ignored;
    if (std::filesystem::is_directory(native, ignored)) {
        fail(path, EISDIR);
    }
    errno = 0;
    std::ifstream stream(native, std::ios::binary);
    if (!stream) {
        fail(path, errno != 0 ? errno : ENOENT);
    }
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        fail(path, EIO);
    }
    return text;
}

} // namespace plexa
