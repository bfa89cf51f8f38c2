#pragma once

#include "picture/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plexa {

// Decodes a whole PNG file held in memory into a 24-bit picture, straight into `picture`'s rows
// (its buffer is reused when large enough). Every colour type and bit depth is read, interlaced
// or not; 16-bit samples are scaled to 8 bits, alpha and transparency are dropped. A picture
// above Bitmap::max_pixels, or larger than the file's length can hold, is refused before anything
// is allocated. On failure `picture` may hold a partly decoded picture: read_picture_file keeps
// the caller's picture intact.
void decode_png(const std::uint8_t* bytes, std::size_t size, Bitmap& picture);

// The 8-bit RGB PNG file of `picture`, which must not be empty.
std::vector<std::uint8_t> encode_png(const Bitmap& picture);

} // namespace plexa
