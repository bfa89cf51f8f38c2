#pragma once

#include "align/point_match.h"
#include "align/vertical_correction.h"

namespace plexa {

struct row_fit {
    bool found = false;
    // Takes each matched detail of the right picture to its row in the left one.
    vertical_correction correction;
    point_matches inliers;
};

// Fits the correction to the matches robustly, by rows alone: horizontal positions differ with
// depth, rows do not, so rows show a turn, a change of size or a keystone between the views
// undisturbed by the scene's depth, however flat or deep it is. Matches farther than
// `tolerance` pixels from the best-supported correction are left out, and the correction is
// refined on the rest. `width` and `height` are the right picture's.
row_fit fit_row_model(const point_matches& matches, double tolerance, int width, int height);

// How far the correction leaves the match's right detail below its left one, in pixels.
double row_error(const vertical_correction& correction, const point_match& match, int width,
                 int height);

} // namespace plexa
