#include "picture/exif_camera.h"

#include <cmath>
#include <numbers>

namespace plexa {

namespace {

constexpr std::uint32_t exif_directory_tag = 0x8769;
constexpr std::uint32_t focal_35mm_tag = 0xA405;
constexpr double film_width_mm = 36;

} // namespace

std::optional<double> jpeg_horizontal_fov(byte_span jpeg) {
    tiff_reader tiff;
    std::uint32_t first = 0;
    std::uint32_t exif_directory = 0;
    std::uint32_t focal = 0;
    if (!open_jpeg_exif(jpeg, tiff) || !tiff.first_directory(first) ||
        !tiff.long_value(first, exif_directory_tag, exif_directory) ||
        !tiff.short_value(exif_directory, focal_35mm_tag, focal) || focal == 0) {
        return std::nullopt;
    }
    return 2 * std::atan(film_width_mm / 2 / focal) * 180 / std::numbers::pi;
}

} // namespace plexa
