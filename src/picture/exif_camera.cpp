#include "picture/exif_camera.h"

#include <cmath>
#include <numbers>

namespace plexa {

namespace {

constexpr std::uint32_t exif_directory_tag = 0x8769;
constexpr std::uint32_t focal_35mm_tag = 0xA405;
constexpr std::uint32_t short_type = 3;
constexpr std::uint32_t long_type = 4;
constexpr double film_width_mm = 36;

} // namespace

std::optional<double> jpeg_horizontal_fov(byte_span jpeg) {
    tiff_reader tiff;
    std::uint32_t first = 0;
    std::uint64_t entry = 0;
    std::uint32_t type = 0;
    std::uint32_t exif_directory = 0;
    std::uint32_t focal = 0;
    if (!open_jpeg_exif(jpeg, tiff) || !tiff.first_directory(first) || !tiff.find_tag(first, exif_directory_tag, entry) ||
        !tiff.read16(entry + 2, type) || type != long_type ||
        !tiff.read32(entry + 8, exif_directory) ||
        !tiff.find_tag(exif_directory, focal_35mm_tag, entry) || !tiff.read16(entry + 2, type) ||
        type != short_type || !tiff.read16(entry + 8, focal) || focal == 0) {
        return std::nullopt;
    }
    return 2 * std::atan(film_width_mm / 2 / focal) * 180 / std::numbers::pi;
}

} // namespace plexa
