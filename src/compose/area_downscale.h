#pragma once

#include "picture/bitmap.h"
#include "picture/picture_size.h"

#include <cstdint>

namespace plexa {

// The size of a width x height picture whose longer side is held to `max_side`: both sides scaled
// by one factor, the longer one to max_side exactly, the shorter one to the nearest pixel (a half
// up, at least one). A picture within max_side, and any picture when max_side is 0 or less, keeps
// its size.
picture_size size_within(std::int32_t width, std::int32_t height, std::int32_t max_side);

// Shrinks `source` into `result` (resized in place) of `size`, no side larger than the source's
// nor 0: each pixel of the result is the mean of the area of the source it covers, a source pixel
// partly covered counting by the part it covers, rounded to the nearest value (a half up). So a
// whole factor averages whole blocks, and a side kept as it is is averaged along the other alone.
// Rows of the result are shared among up to `threads` threads, with the same result.
void area_downscale(const Bitmap& source, picture_size size, Bitmap& result, unsigned threads = 1);

} // namespace plexa
