/*
 * Turns a decoded JPEG upright according to the orientation stored in its Exif data. The
 * orientation is looked up in the same bytes the picture is decoded from, and the pixels are then
 * moved into a bitmap whose sides may be exchanged. Missing or unusable orientation data counts as
 * 1, which moves nothing.
 */
#include "platform/core/exif_orientation.h"

#include "platform/core/jpeg_codec.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace plexa {

namespace {

// The length is given because the two closing zero bytes belong to the signature, and a plain
// literal would end at the first.
constexpr std::string_view exif_signature{"Exif\0\0", 6};
constexpr std::uint32_t orientation_tag = 0x0112;
constexpr std::uint32_t short_type = 3;

// Pixels are moved tile by tile, so that turning a picture by a quarter reads and writes memory
// that stays in the cache.
constexpr std::int32_t tile = 64;

} // namespace

int jpeg_orientation(byte_span jpeg) {
    const byte_span exif = find_app_segment(jpeg, 1, exif_signature);
    tiff_reader tiff;
    std::uint32_t directory = 0;
    std::uint64_t entry = 0;
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;
    // The order matters: each test uses what the one before it filled in. In a directory entry the
    // type is at byte 2, the count at 4 and the value at 8; a short fills the first two bytes of
    // the value field in either byte order, so read16 gets it.
    if (exif.empty() || !tiff.open(exif.subspan(exif_signature.size())) ||
        !tiff.first_directory(directory) || !tiff.find_tag(directory, orientation_tag, entry) ||
        !tiff.read16(entry + 2, type) || !tiff.read32(entry + 4, count) ||
        !tiff.read16(entry + 8, value) || type != short_type || count == 0 || value < 1 ||
        value > 8) {
        return 1;
    }
    return static_cast<int>(value);
}

// For a stored picture 4 wide and 2 high, orientation 6 gives one 2 wide and 4 high. Output pixel
// (0, 0) has a = 0 and b = 0, and the flipped row is 2 - 1 - 0 = 1, so it comes from the stored
// bottom left: a quarter turn clockwise.
void apply_orientation(Bitmap& picture, int orientation) {
    if (orientation < 2 || orientation > 8) {
        return;
    }
    // Output column x and row y come from stored column a and row b, swapped for 5 to 8, each
    // counted from the far side when flipped.
    const bool swap_axes = orientation >= 5;
    const bool flip_x =
        orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
    const bool flip_y =
        orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
    const std::int32_t width = picture.width();
    const std::int32_t height = picture.height();

    Bitmap stored;
    // Takes the pixels without copying them and leaves picture to receive a block of its own, so
    // no pixel is overwritten before it is read.
    stored.swap(picture);
    if (swap_axes) {
        picture.resize(height, width);
    } else {
        picture.resize(width, height);
    }
    const std::size_t stored_row = stored.row_bytes();
    const std::size_t turned_row = picture.row_bytes();
    for (std::int32_t top = 0; top < picture.height(); top += tile) {
        for (std::int32_t left = 0; left < picture.width(); left += tile) {
            const std::int32_t bottom = std::min(top + tile, picture.height());
            const std::int32_t right = std::min(left + tile, picture.width());
            for (std::int32_t y = top; y < bottom; ++y) {
                std::uint8_t* out = picture.data() + y * turned_row + left * std::size_t{3};
                for (std::int32_t x = left; x < right; ++x, out += 3) {
                    const std::int32_t a = swap_axes ? y : x;
                    const std::int32_t b = swap_axes ? x : y;
                    // width and height are the stored sides. With the axes swapped y runs up to
                    // width and x up to height, so neither subtraction goes below zero.
                    const std::size_t column = flip_x ? width - 1 - a : a;
                    const std::size_t row = flip_y ? height - 1 - b : b;
                    std::memcpy(out, stored.data() + row * stored_row + column * 3, 3);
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
