#pragma once

#include "align/pair_resampling.h"
#include "picture/bitmap.h"

namespace plexa {

// Horizontal parallax, left position minus right position in pixels of the pictures: the larger,
// the nearer.
struct parallax_range {
    bool found = false;
    // Robust extremes of the whole scene; a smooth, plain surface counts by its outline and
    // whatever detail it holds, since its plain inside matches at any parallax. `nearest` is the
    // nearer of the scene's and that of what the picture's edges cut, which the window must not
    // have in front of it; the edges are followed along their length for the latter, so that a
    // surface turned towards the cameras counts up to where the frame cuts its nearest part, and
    // a plain surface turned away from them counts by its edge where that runs into the frame,
    // found again in the pictures themselves.
    double nearest = 0;
    double farthest = 0;
    // How many of the pictures' pixels one pixel of the reduced copies stands for: the
    // estimate's parallaxes may be off by about as much.
    int reduction = 1;
    // How far `nearest` may be off: `reduction`, or a pixel where it was found again at full
    // resolution.
    int nearest_reduction = 1;
};

// Estimates the parallax of every part of the scene by dense matching on reduced copies of the
// pair, once the right picture is corrected; the parallax is looked for between `low` and `high`
// (from most matched details) widened by a margin, more on the near side, since smooth surfaces
// are often nearer than any detail found.
parallax_range estimate_parallax(const Bitmap& left, const Bitmap& right,
                                 const pair_resampling& resampling, double low, double high);

} // namespace plexa
