#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plexa {

namespace bmp_messages {
// Followed by the system's reason.
inline constexpr const char* cannot_open = "Cannot open file \"%s\". ";
inline constexpr const char* cannot_read = "Cannot read file \"%s\". ";
inline constexpr const char* unexpected_end = "Unexpected end of file";

inline constexpr const char* no_signature = "Not a bitmap file: no \"BM\" signature";
inline constexpr const char* header_cut_short = "Not a bitmap file: the header is cut short";
inline constexpr const char* unknown_header = "Not a bitmap file: unknown header size";
inline constexpr const char* bad_width = "Not a bitmap file: the width is not above 0";
inline constexpr const char* bad_height = "Not a bitmap file: the height is 0 or out of range";
inline constexpr const char* bad_planes = "Not a bitmap file: the number of planes is not 1";
inline constexpr const char* bad_bit_count =
    "Not a bitmap file: bits per pixel not 1, 2, 4, 8, 16, 24 or 32";
inline constexpr const char* bad_compression =
    "Not a bitmap file: the compression does not fit the bits per pixel";
inline constexpr const char* unsupported_compression = "Unsupported bitmap: compression %d";
inline constexpr const char* too_large = "Unsupported bitmap: more than 268435456 pixels";
inline constexpr const char* bad_masks = "Not a bitmap file: invalid colour masks";
inline constexpr const char* bad_palette = "Not a bitmap file: the palette size is out of range";
inline constexpr const char* bad_palette_index =
    "Not a bitmap file: a pixel refers to a colour beyond the palette";
inline constexpr const char* bad_pixel_offset =
    "Not a bitmap file: the pixel data offset is out of range";
inline constexpr const char* pixels_cut_short = "Not a bitmap file: the pixel data is cut short";
inline constexpr const char* rle_top_down =
    "Not a bitmap file: a compressed picture cannot be top-down";
inline constexpr const char* rle_too_sparse =
    "Not a bitmap file: too little compressed data for the picture's size";
inline constexpr const char* rle_cut_short = "Not a bitmap file: the compressed data is cut short";
} // namespace bmp_messages

// Everything needed to decode the pixels of a BMP file, taken from headers that passed every
// check: the pixel data lies inside the file and the picture within Bitmap::max_pixels.
struct bmp_layout {
    enum class encoding { plain, rle8, rle4 };

    std::int32_t width = 0;
    std::int32_t height = 0;
    bool top_down = false;
    int bit_count = 0;
    encoding pixel_encoding = encoding::plain;
    // Red, green, blue; filled for 16 and 32 bits, the defaults when the file has none.
    std::array<std::uint32_t, 3> masks{};
    // Blue, green, red per entry; filled for 1 to 8 bits.
    std::array<std::uint8_t, 256 * 3> palette{};
    int palette_count = 0;
    std::uint64_t pixel_offset = 0;
    // Distance between rows of plain pixels; 0 when compressed.
    std::uint64_t row_stride = 0;
    // Bytes from pixel_offset on that the pixels need (plain) or may use (compressed).
    std::uint64_t pixel_bytes = 0;
};

// No header, colour masks or palette reach beyond this many bytes from the start of a file.
inline constexpr std::size_t bmp_header_bytes_max = 14 + 124 + 16 + 256 * 4;

// Checks the headers of a BMP file whose first `available` bytes are at `bytes` (all of them, or
// at least bmp_header_bytes_max) and whose whole length is `file_size`. Fails with one of
// bmp_messages; allocates nothing.
bmp_layout parse_bmp_header(const std::uint8_t* bytes, std::size_t available,
                            std::uint64_t file_size);

} // namespace plexa
