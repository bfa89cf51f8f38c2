#pragma once

#include <vector>

namespace plexa {

// One detail found in both pictures, in full-resolution pixel coordinates (pixel centres on
// whole numbers).
struct point_match {
    double left_x = 0;
    double left_y = 0;
    double right_x = 0;
    double right_y = 0;
    // The detail looks as much like another one elsewhere (tiles, bricks, a checkerboard), so
    // that where it lies says little by itself: it may be paired with a repeat of its match.
    bool repeats = false;

    double dx() const { return right_x - left_x; }
    double dy() const { return right_y - left_y; }
};

using point_matches = std::vector<point_match>;

} // namespace plexa
