#include "platform/core/file_io.h"

#include "platform/core/native_path.h"

#ifdef _WIN32
#include <cwchar>
#include <stdio.h>
#endif

namespace plexa {

std::FILE* open_file(const std::string& utf8_path, const char* mode) {
#ifdef _WIN32
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(to_native_path(utf8_path).c_str(), wide_mode.c_str());
#else
    return std::fopen(utf8_path.c_str(), mode);
#endif
}

bool remove_file(const std::string& utf8_path) {
#ifdef _WIN32
    return _wremove(to_native_path(utf8_path).c_str()) == 0;
#else
    return std::remove(utf8_path.c_str()) == 0;
#endif
}

} // namespace plexa
