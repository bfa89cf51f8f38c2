#pragma once

#include "align/point_match.h"

#include <cstddef>

namespace plexa {

// Where a detail's row lands in the right picture, as a plane over its left position:
// right_y = x_slope * left_x + y_slope * left_y + offset. Horizontal positions are left free,
// since they differ with depth; rows do not, so they show a turn or a change of scale between
// the two views undisturbed by the scene's depth.
struct row_model {
    double x_slope = 0;
    double y_slope = 1;
    double offset = 0;

    // How far the right view is turned against the left one, clockwise on screen.
    double rotation_degrees() const;
    // The right view's size against the left one's (1 when equal).
    double scale() const;
};

struct row_fit {
    bool found = false;
    row_model model;
    point_matches inliers;
};

// Fits the model to the matches robustly: matches farther than `tolerance` pixels from the
// best-supported plane are left out, and the model is refined on the rest.
row_fit fit_row_model(const point_matches& matches, double tolerance);

} // namespace plexa
