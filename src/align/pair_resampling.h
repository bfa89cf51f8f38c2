#pragma once

#include "compose/composer.h"
#include "picture/bitmap.h"
#include "picture/picture_size.h"

#include <array>

namespace plexa {

// What the pair needs, beyond whole-pixel shifts, for every detail to lie on the same row in both
// pictures: the right picture turned and resized about its middle, with the keystone that
// cameras turned towards each other (or tilted against each other) give taken out, then moved
// down by `row_offset` pixels. Horizontal positions keep the scene's depth.
//
// With the middle of the picture at (0, 0) and half its width as the unit, a point (u, v) of the
// right picture goes to ((b u - a v) / d, (a u + b v) / d), where a = scale sin(turn),
// b = scale cos(turn) and d = 1 + keystone_x u + keystone_y v.
//
// Before that, the lenses' radial distortion is taken out of both pictures: what a lens shows at
// distance r from the middle (in the same unit) lies at r / (1 - lens_distortion r^2). Near and
// far things lie at different places in the two views, so a lens that bends rows bends them
// differently in each, which no turn or keystone can undo.
struct pair_resampling {
    // Clockwise on screen.
    double rotation_degrees = 0;
    double scale = 1;
    double keystone_x = 0;
    double keystone_y = 0;
    double row_offset = 0;
    // Positive for barrel distortion (the rim squeezed in), negative for pincushion; the same for
    // both lenses.
    double lens_distortion = 0;
    // Where one camera also rose, dropped or stepped forward between two shots, near and far
    // things lie on rows apart by different amounts, which no map of the right picture alone
    // undoes: the left picture is then mapped too, once its lens is straightened, by this
    // projective map of its pixels (row by row, the identity unless then).
    std::array<double, 9> left_homography{1, 0, 0, 0, 1, 0, 0, 0, 1};

    friend bool operator==(const pair_resampling&, const pair_resampling&) = default;
};

struct picture_position {
    double x = 0;
    double y = 0;
};

// How far the left picture's own map turns a picture of this size at its middle, clockwise on
// screen, in degrees: zero unless the camera stepped between the shots.
double left_turn_degrees(const pair_resampling& resampling, int width, int height);
bool turns_left_picture(const pair_resampling& resampling);

// Where the resampling takes the point (x, y) of a right picture of the given size.
picture_position resampled_position(const pair_resampling& resampling, double x, double y,
                                    int width, int height);
// The same for the left picture, which only the lens resampling and its own map move.
picture_position resampled_left_position(const pair_resampling& resampling, double x, double y,
                                         int width, int height);

// True when, beyond a move up or down, the resampling moves some part of a picture of this size
// (left or right) by a tenth of a pixel or more: less is not worth resampling for, and a pair that
// needs only shifts keeps its pixels as they are.
bool needs_resampling(const pair_resampling& resampling, int width, int height);

// The pair as it is composed once corrected: the right picture resampled (bicubic), and the left
// one too when the lenses are corrected or it is mapped, then both cut to the area they share
// (an upright rectangle of the left picture's pixels that both cover, however far the right one
// is turned), so that the composer's whole-pixel shifts act on top as they do on any pair.
// Pictures of different sizes are left as they are.
void apply_resampling(const Bitmap& left, const Bitmap& right,
                               const pair_resampling& resampling, Bitmap& left_out,
                               Bitmap& right_out);

// The size apply_resampling gives both pictures, found without resampling anything.
picture_size shared_size(const Bitmap& left, const Bitmap& right,
                         const pair_resampling& resampling);

// Composes as compose_view does, the pictures resampled first when they need it (the views of a
// side-by-side or a wiggle as the anaglyph's are); otherwise the pictures are composed as they
// are, byte for byte as without it.
void compose_resampled_view(const Bitmap& left, const Bitmap& right,
                            const pair_resampling& resampling, layer_corrections& corrections,
                            Bitmap& result, const view_style& style);

} // namespace plexa
