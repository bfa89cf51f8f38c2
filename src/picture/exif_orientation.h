#pragma once

#include "picture/bitmap.h"
#include "picture/jpeg_segments.h"

#include <cstddef>
#include <cstdint>

namespace plexa {

// The EXIF Orientation of a JPEG held in memory, 1 to 8: how its stored rows are to be turned
// to show the picture as it was taken. Missing, damaged or out-of-range data gives 1.
int jpeg_orientation(byte_span jpeg);

// Turns a picture stored with `orientation` into the picture as it is meant to be seen (5 to 8
// swap width and height). 1 and values outside 1 to 8 leave it as it is.
void apply_orientation(Bitmap& picture, int orientation);

// How every JPEG is read: decode_jpeg, then the file's EXIF orientation applied.
void decode_oriented_jpeg(const std::uint8_t* bytes, std::size_t size, Bitmap& picture);

} // namespace plexa
