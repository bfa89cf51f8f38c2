#pragma once

#include "picture/bitmap.h"

#include <cstdint>
#include <vector>

namespace plexa {

// A wiggle: the two views of a pair shown in turn, left first, looping for ever, each for
// `frame_ms` milliseconds. Both views have one size and are not empty.

// As an animated GIF. Each frame gets its own palette of up to 256 colours, chosen for it and
// dithered, so that a photograph loses as little as 8 bits a pixel allow. GIF counts time in
// hundredths of a second: `frame_ms` is rounded to them (at least one).
std::vector<std::uint8_t> encode_gif_wiggle(const Bitmap& left, const Bitmap& right, int frame_ms);

// As an animated WebP, each frame lossy at `quality` (1 to 100, as for JPEG).
std::vector<std::uint8_t> encode_webp_wiggle(const Bitmap& left, const Bitmap& right, int frame_ms,
                                             int quality);

} // namespace plexa
