#pragma once

#include "compose/colour_method.h"
#include "compose/glasses.h"

#include <cstddef>
#include <cstdint>

namespace plexa {

// A colour method as arithmetic: each channel of the result is a weighted sum of the channels of
// the left and the right pixel, rounded to nearest and clamped to 0..255. Weights are fixed point
// with channel_mix_shift fraction bits, indexed [result channel][source channel] in the
// pictures' byte order: blue, green, red.
struct channel_mix {
    std::int16_t left[3][3];
    std::int16_t right[3][3];
};

inline constexpr int channel_mix_shift = 14;

// The weights of `method` for `kind` of glasses. A method without weights for them (see
// method_fits_glasses) is an error.
const channel_mix& channel_mix_of(colour_method method,
                                  anaglyph_glasses kind = anaglyph_glasses::red_cyan);

// The vector instructions mix_pixels may use, the best the processor has by default. Every
// choice gives the same bytes; the others are there to compare against.
enum class mix_instructions { best, sse2_at_most, one_by_one };

// Mixes `count` pixels of `left` and `right` into `out`.
void mix_pixels(const channel_mix& mix, std::uint8_t* out, const std::uint8_t* left,
                const std::uint8_t* right, std::size_t count,
                mix_instructions allowed = mix_instructions::best);

} // namespace plexa
