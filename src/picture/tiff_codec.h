#pragma once

#include "picture/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plexa {

// Decodes the first picture of a TIFF file held in memory into a 24-bit picture. Whatever libtiff
// can show as RGB is read (any bit depth, palette, grey, CMYK, YCbCr, tiles, strips); alpha is
// dropped. A picture above Bitmap::max_pixels, or larger than the file's length can hold, is
// refused before anything is allocated. On failure `picture` may hold a partly decoded picture:
// read_picture_file keeps the caller's picture intact.
void decode_tiff(const std::uint8_t* bytes, std::size_t size, Bitmap& picture);

// The 8-bit RGB TIFF file of `picture` (not empty), compressed losslessly (LZW with horizontal
// differencing, which every TIFF reader knows).
std::vector<std::uint8_t> encode_tiff(const Bitmap& picture);

} // namespace plexa
