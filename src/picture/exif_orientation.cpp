#include "picture/exif_orientation.h"

#include "picture/jpeg_codec.h"

#include <algorithm>
#include <cstddef>

namespace plexa {

namespace {

constexpr std::uint32_t orientation_tag = 0x0112;

// Pixels are moved tile by tile, so that turning a picture by a quarter reads and writes memory
// that stays in the cache.
constexpr std::int32_t tile = 64;

void flip_in_place(Bitmap& picture, bool flip_x, bool flip_y) {
    const std::size_t row_bytes = picture.row_bytes();
    if (flip_y) {
        for (std::int32_t y = 0; y < picture.height() / 2; ++y) {
            std::uint8_t* top = picture.scan_line(y);
            std::swap_ranges(top, top + row_bytes, picture.scan_line(picture.height() - 1 - y));
        }
    }
    if (flip_x) {
        for (std::int32_t y = 0; y < picture.height(); ++y) {
            std::uint8_t* left = picture.scan_line(y);
            std::uint8_t* right = left + row_bytes - 3;
            for (; left < right; left += 3, right -= 3) {
                std::swap_ranges(left, left + 3, right);
            }
        }
    }
}

} // namespace

int jpeg_orientation(byte_span jpeg) {
    tiff_reader tiff;
    std::uint32_t directory = 0;
    std::uint32_t value = 0;
    if (!open_jpeg_exif(jpeg, tiff) || !tiff.first_directory(directory) ||
        !tiff.short_value(directory, orientation_tag, value) || value < 1 || value > 8) {
        return 1;
    }
    return static_cast<int>(value);
}

void apply_orientation(Bitmap& picture, int orientation) {
    if (orientation < 2 || orientation > 8 || picture.empty()) {
        return;
    }
    const bool flip_x =
        orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const bool flip_y =
        orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
    if (orientation < 5) {
        flip_in_place(picture, flip_x, flip_y);
        return;
    }

    // 5 to 8 swap the axes: a step along a shown row is a step down a stored column, and a
    // flipped axis is walked backwards from its far side.
    const std::int32_t width = picture.width();
    const std::int32_t height = picture.height();
    Bitmap stored;
    stored.swap(picture);
    picture.resize(height, width);
    const std::ptrdiff_t pixel = 3;
    const auto row = static_cast<std::ptrdiff_t>(stored.row_bytes());
    const std::ptrdiff_t step_x = flip_y ? -row : row;
    const std::ptrdiff_t step_y = flip_x ? -pixel : pixel;
    const std::uint8_t* origin =
        stored.data() + (flip_y ? (height - 1) * row : 0) + (flip_x ? (width - 1) * pixel : 0);

    const std::size_t shown_row = picture.row_bytes();
    for (std::int32_t top = 0; top < picture.height(); top += tile) {
        for (std::int32_t left = 0; left < picture.width(); left += tile) {
            const std::int32_t bottom = std::min(top + tile, picture.height());
            const std::int32_t right = std::min(left + tile, picture.width());
            for (std::int32_t y = top; y < bottom; ++y) {
                const std::uint8_t* from = origin + y * step_y + left * step_x;
                std::uint8_t* out = picture.data() + y * shown_row + left * pixel;
                for (std::int32_t x = left; x < right; ++x, out += 3, from += step_x) {
                    out[0] = from[0];
                    out[1] = from[1];
                    out[2] = from[2];
                }
            }
        }
    }
}

void decode_oriented_jpeg(const std::uint8_t* bytes, std::size_t size, Bitmap& picture) {
    decode_jpeg(bytes, size, picture);
    apply_orientation(picture, jpeg_orientation(byte_span(bytes, size)));
}

} // namespace plexa
