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

Bitmap smooth_patterned(std::int32_t width, std::int32_t height, int seed) {
    Bitmap picture(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.scan_line(y) + 3 * x;
            pixel[0] = static_cast<std::uint8_t>(x * 4 + seed * 40);
            pixel[1] = static_cast<std::uint8_t>(y * 5 + seed * 20);
            pixel[2] = static_cast<std::uint8_t>((x + y) * 2 + seed * 50);
        }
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
