#pragma once

#include "picture/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plexa {

// Decodes a whole JPEG file held in memory into a 24-bit picture, straight into `picture`'s
// rows (its buffer is reused when large enough). Colour, grayscale and CMYK/YCCK files are read;
// a picture above Bitmap::max_pixels, or larger than the file's length can hold, is refused
// before anything is allocated. Data damaged after the headers is shown as far as libjpeg can
// recover it, as every common viewer does. On failure `picture` may hold a partly decoded
// picture: read_picture_file keeps the caller's picture intact.
void decode_jpeg(const std::uint8_t* bytes, std::size_t size, Bitmap& picture);

// The baseline JPEG file of `picture` (not empty) at `quality` (1 to 100), every channel at full
// resolution (4:4:4): subsampled chroma would smear the colour fringes an anaglyph is made of.
// Every row of blocks ends with a restart marker, so that horizontal strips can be encoded on up
// to `threads` threads side by side; the file is the same byte for byte however many there are.
std::vector<std::uint8_t> encode_jpeg(const Bitmap& picture, int quality, unsigned threads = 1);

} // namespace plexa
