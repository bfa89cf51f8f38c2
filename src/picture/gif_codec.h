#pragma once

#include "picture/bitmap.h"

#include <cstdint>
#include <vector>

namespace plexa {

// GIF keeps its sizes in 16 bits.
inline constexpr std::int32_t max_gif_side = 65535;

// The GIF file of `picture` (not empty): one palette of up to 256 colours chosen for it and
// dithered, so that a photograph loses as little as 8 bits a pixel allow. A side longer than
// max_gif_side is an error.
std::vector<std::uint8_t> encode_gif(const Bitmap& picture);

// A wiggle: the two views of a pair (of one size, not empty) shown in turn, left first, looping
// for ever, each for `frame_ms` milliseconds, as an animated GIF. Each frame gets a palette of
// its own, made as for encode_gif. GIF counts time in hundredths of a second: `frame_ms` is
// rounded to them (at least one). A side longer than max_gif_side is an error.
std::vector<std::uint8_t> encode_gif_wiggle(const Bitmap& left, const Bitmap& right, int frame_ms);

} // namespace plexa
