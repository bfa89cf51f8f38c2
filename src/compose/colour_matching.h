#pragma once

#include "picture/bitmap.h"

#include <array>
#include <cstdint>

namespace plexa {

// For each channel, the level each level of one view is shown at so that it matches the other
// view: two cameras (or one camera between two shots) rarely agree in exposure and white
// balance, and an eye that sees a brighter picture than the other is a cause of rivalry.
struct channel_levels {
    std::array<std::array<std::uint8_t, 256>, 3> table{};

    // Each level shown as it is.
    static channel_levels unchanged();
};

// The levels that give `view` the spread of shades `reference` has, channel by channel: both
// are the same part of the scene as each eye sees it (the area both views share, lined up, of
// the same size). A level of `view` goes to the level of `reference` below which as large a
// share of its pixels lies: a difference of exposure, white balance or contrast, even a curve,
// comes out, and the few parts only one eye sees (beside near things, along the picture's
// sides) shift the shares little. The outer columns, where those parts gather, are left out.
channel_levels matched_levels(const Bitmap& reference, const Bitmap& view);

// `picture` with each of its channels' levels taken through `levels`, into `result` (resized
// in place; it may be `picture` itself).
void apply_levels(const channel_levels& levels, const Bitmap& picture, Bitmap& result);

} // namespace plexa
