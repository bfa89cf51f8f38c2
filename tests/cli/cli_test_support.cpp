#include "cli/cli_test_support.h"

#include "platform/core/native_path.h"
#include "test_support.h"

namespace plexa::testing {

Bitmap patterned(std::int32_t width, std::int32_t height, int seed) {
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>(i * 7 + i / 5 + seed * 31);
    }
    return picture;
}

std::map<std::string, std::string> files_below(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[to_utf8(std::filesystem::relative(entry.path(), folder))] =
                read_whole_file(to_utf8(entry.path()));
        }
    }
    return files;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace plexa::testing
