#pragma once

#include "compose/viewing_layout.h"
#include "picture/picture_size.h"

#include <cstdint>

namespace plexa {

// The rows of the frame formats 3D screens take, made from the rows of the two views as the
// composer reads them. A view's row is `count` pixels from `pixels`, black after them up to the
// view's width, as the anaglyph counts them.
struct view_row {
    const std::uint8_t* pixels;
    std::int32_t count;
};

// The size of `layout`'s picture of two views of `view` size, for the squeezed and the
// interleaved layouts. A squeezed side is half the view's, rounded up: an odd view's last column
// (or row) has no neighbour to be averaged with and is kept as it is, so the picture is one
// pixel wider (or higher) than the view. An interleaved picture is the size of one view.
picture_size screen_layout_size(viewing_layout layout, picture_size view);

// `view`'s row of `width` pixels squeezed to (width + 1) / 2: each pixel the mean of two
// neighbours, a half rounded up; an odd width's last pixel as it is.
void squeeze_row(std::uint8_t* out, view_row view, std::int32_t width);

// Averages `view`'s row of `width` pixels into `out`, which holds the row above it, a half
// rounded up: the squeezing of two rows into one.
void average_row_into(std::uint8_t* out, view_row view, std::int32_t width);

// A row of `width` pixels taking its even pixels from `even` and its odd ones from `odd`, each
// as it is.
void alternate_pixels(std::uint8_t* out, view_row even, view_row odd, std::int32_t width);

} // namespace plexa
