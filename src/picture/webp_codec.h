#pragma once

#include "picture/bitmap.h"

#include <cstdint>
#include <vector>

namespace plexa {

// WebP keeps its sizes in 14 bits.
inline constexpr std::int32_t max_webp_side = 16383;

// The lossy WebP file of `picture` (not empty) at `quality` (1 to 100, as for JPEG). A side
// longer than max_webp_side is an error.
std::vector<std::uint8_t> encode_webp(const Bitmap& picture, int quality);

// A wiggle: the two views of a pair (of one size, not empty) shown in turn, left first, looping
// for ever, each for `frame_ms` milliseconds, as an animated WebP whose frames are lossy at
// `quality`, each encoded as encode_webp encodes a picture (on up to `threads` threads, the same
// bytes whatever their number). A side longer than max_webp_side is an error.
std::vector<std::uint8_t> encode_webp_wiggle(const Bitmap& left, const Bitmap& right, int frame_ms,
                                             int quality, unsigned threads = 1);

} // namespace plexa
