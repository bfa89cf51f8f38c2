#pragma once

#include "compose/colour_method.h"
#include "compose/glasses.h"
#include "compose/viewing_layout.h"
#include "picture/bitmap.h"
#include "picture/picture_size.h"
#include "picture/stereo_codec.h"
#include "platform/core/error.h"

#include <cstdint>

namespace plexa {

// Whole-pixel shifts of the two layers: red comes from the left picture, cyan (green and blue)
// from the right one. A larger x moves a layer right, a larger y moves it down.
struct layer_corrections {
    std::int32_t red_x_correction = 0;
    std::int32_t red_y_correction = 0;
    std::int32_t cyan_x_correction = 0;
    std::int32_t cyan_y_correction = 0;

    friend bool operator==(const layer_corrections&, const layer_corrections&) = default;
};

// Corrections of one axis too far apart for the composer's 32-bit arithmetic. The message is
// "Integer overflow", as for any other overflow; a caller that shows more can name them.
class corrections_overflow : public overflow_error {};

// What is made of a pair: the glasses and the colour method of an anaglyph, and the layout.
struct view_style {
    anaglyph_glasses glasses = anaglyph_glasses::red_cyan;
    colour_method method = colour_method::colour;
    viewing_layout layout = viewing_layout::anaglyph;

    friend bool operator==(const view_style&, const view_style&) = default;
};

// Composes into `result` (resized in place) by `method` for `glasses`, rebasing `corrections` as
// it goes. A method without weights for the glasses is an error before anything changes.
//
// When both corrections of an axis lie on the same side of zero with cyan the farther one, the
// red correction is taken off both, so the stored values keep their difference (and thus the
// alignment) but stop growing the crop; that composition comes out narrower than the next.
// Pixels beyond the narrower picture's last column count as black; pictures of different heights
// fail with "Scan line index out of range" on the first row the shorter one lacks. Corrections
// that crop everything give the empty picture; corrections too far apart fail with
// corrections_overflow. On an error, what was done stays done: the
// rebased corrections, the result's new width (and height) and the rows composed so far.
void compose_anaglyph(const Bitmap& left, const Bitmap& right, layer_corrections& corrections,
                      Bitmap& result, colour_method method = colour_method::colour,
                      anaglyph_glasses glasses = anaglyph_glasses::red_cyan);

// The rows of a picture as the composer reads them, top to bottom: a picture's own, or rows made
// only as they are read (a resampled picture), so that no full copy need be made first.
class picture_rows {
public:
    virtual ~picture_rows() = default;
    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    // Row `row` from the top, good until the next call; fails with "Scan line index out of
    // range" outside 0 .. height-1, as a picture's own rows do.
    virtual const std::uint8_t* row(std::int32_t row) = 0;
};

// A picture's rows as they are.
class bitmap_rows : public picture_rows {
public:
    explicit bitmap_rows(const Bitmap& picture) : picture_(picture) {}
    std::int32_t width() const override { return picture_.width(); }
    std::int32_t height() const override { return picture_.height(); }
    const std::uint8_t* row(std::int32_t row) override { return picture_.scan_line(row); }

private:
    const Bitmap& picture_;
};

// Composes what `style` shows. The anaglyph is compose_anaglyph's; every other layout places
// the two lined-up views, each of them exactly the anaglyph's crop of its own picture (black
// where the anaglyph counts a pixel black), in one picture: next to each other, left eye on the
// left (side by side, and wiggle, whose halves are its frames) or on the right (cross-eyed), or
// the left eye's on top (over and under); squeezed to half their width or height first (half
// side by side, half over and under); or the left eye's rows, columns or pixels (on a
// checkerboard) taking turns with the right eye's, the left one first (see screen_rows.h for
// the sizes and the rounding). Corrections are rebased as compose_anaglyph does.
void compose_view(const Bitmap& left, const Bitmap& right, layer_corrections& corrections,
                  Bitmap& result, const view_style& style);
// The same from rows read one after the other; `result` must not be where they come from.
void compose_view(picture_rows& left, picture_rows& right, layer_corrections& corrections,
                  Bitmap& result, const view_style& style);

// The left and right halves of a side-by-side picture (of an even width): the frames of a
// wiggle, the views of a stereo file.
stereo_views split_side_by_side(const Bitmap& side_by_side);

// Lays out the two views of `side_by_side` (composed so: left eye on the left, an even width),
// each shrunk by area_downscale to `view` first, in `layout` into `result`. An interleaved
// picture held to a size is made this way: shrinking it whole would average one eye's rows into
// the other's.
void lay_out_shrunk_views(const Bitmap& side_by_side, picture_size view, viewing_layout layout,
                          Bitmap& result, unsigned threads = 1);

// The corrections compose_anaglyph leaves behind when it starts from `corrections`, whatever
// the pictures (unless an overflow on the x axis stops it before it reaches the y axis, which
// then fails every composition alike). Composing with them changes them no further, so every
// composition after a first one uses these.
layer_corrections rebased_corrections(layer_corrections corrections);

} // namespace plexa
