#pragma once

#include "align/pair_resampling.h"
#include "compose/composer.h"
#include "picture/bitmap.h"

#include <string>

namespace plexa {

// How deep the aligned scene is: the parallax of its nearest and its farthest parts as
// composed with the corrections found (cyan position minus red position, in pixels; positive
// behind the window).
struct depth_budget {
    bool known = false;
    double nearest = 0;
    double farthest = 0;
    int width = 0;

    double nearest_percent() const;
    double farthest_percent() const;
    // Past a thirtieth of the width, the eyes of most viewers cannot fuse the nearest and the
    // farthest parts at once.
    bool too_deep() const;
};

struct alignment_result {
    // Composing the corrected pair with these puts the nearest part of the scene at the window,
    // so that everything else lies behind it. Only the cyan layer moves: that is also what the
    // composer keeps after a rebase. When the pair needs no resampling beyond shifts, they also
    // line up rows (cyan_y); otherwise `resampling` does.
    layer_corrections corrections;
    // What the right picture needs beyond shifts; the identity when shifts are enough, and
    // then the pictures are composed as they are.
    pair_resampling resampling;
    // False when nothing could be matched between the pictures; the corrections are then zero.
    bool matched = false;
    // True when the views also differ by a turn, a change of scale or a keystone, which
    // `resampling` takes out.
    bool turned_or_scaled = false;
    // The right view against the left one: clockwise turn in degrees, and size (1 when equal).
    double rotation_degrees = 0;
    double scale = 1;
    depth_budget depth;
    // How many details agree with the result.
    int supporting_details = 0;
    // For the user: why nothing matched, or that the scene is too deep to view comfortably;
    // empty otherwise.
    std::string message;
};

// Finds the corrections that align `right` to `left` (pictures of any size). Never fails on
// picture content: empty, flat or unrelated pictures give zero corrections and a message.
alignment_result align_pair(const Bitmap& left, const Bitmap& right);

// The resampling and the depth budget in a form scripts read:
// "angle=0.512 scale=1.00230 keystone_x=0.00120 keystone_y=-0.00040 row_offset=3.25
//  lens=0.0000 nearest=0.00% farthest=2.40%", with the left picture's own map after the lens
// when it has one: "left=" and the first eight numbers of its 3 x 3 matrix, row by row (the
// ninth is 1).
std::string resampling_summary(const pair_resampling& resampling);
std::string depth_summary(const depth_budget& depth);

} // namespace plexa
