#pragma once

#include "compose/composer.h"
#include "picture/bitmap.h"

namespace plexa {

// What the right picture needs, beyond whole-pixel shifts, for every detail to lie on the same
// row as in the left one: a turn and a change of size about its middle, and the keystone that
// cameras turned towards each other (or tilted against each other) give, followed by a move
// down by `row_offset` pixels. Horizontal positions keep the scene's depth.
//
// With the middle of the picture at (0, 0) and half its width as the unit, a point (u, v) of the
// right picture goes to ((b u - a v) / d, (a u + b v) / d), where a = scale sin(turn),
// b = scale cos(turn) and d = 1 + keystone_x u + keystone_y v.
struct vertical_correction {
    // Clockwise on screen.
    double rotation_degrees = 0;
    double scale = 1;
    double keystone_x = 0;
    double keystone_y = 0;
    double row_offset = 0;

    friend bool operator==(const vertical_correction&, const vertical_correction&) = default;
};

struct picture_position {
    double x = 0;
    double y = 0;
};

// Where the correction takes the point (x, y) of a right picture of the given size.
picture_position corrected_position(const vertical_correction& correction, double x, double y,
                                    int width, int height);

// True when, beyond a move up or down, the correction moves some part of a picture of this size
// by a tenth of a pixel or more: less is not worth resampling for, and a pair that needs only
// shifts keeps its pixels as they are.
bool needs_resampling(const vertical_correction& correction, int width, int height);

// The pair as it is composed once the right picture is corrected: the right picture resampled
// (bicubic), then both cut to the area they share, so that the composer's whole-pixel shifts
// act on top as they do on any pair. Pictures of different sizes are left as they are.
void apply_vertical_correction(const Bitmap& left, const Bitmap& right,
                               const vertical_correction& correction, Bitmap& left_out,
                               Bitmap& right_out);

// Composes as compose_anaglyph does, the right picture corrected first when it needs
// resampling; otherwise the pictures are composed as they are, byte for byte as without it.
void compose_corrected_anaglyph(const Bitmap& left, const Bitmap& right,
                                const vertical_correction& correction,
                                layer_corrections& corrections, Bitmap& result,
                                colour_method method = colour_method::colour);
// The same for any glasses and layout: the views of a side-by-side or a wiggle are corrected
// as the anaglyph's are.
void compose_corrected_view(const Bitmap& left, const Bitmap& right,
                            const vertical_correction& correction, layer_corrections& corrections,
                            Bitmap& result, const view_style& style);

} // namespace plexa
