#pragma once

#include "align/point_match.h"
#include "picture/bitmap.h"

namespace plexa {

struct coarse_matching {
    // How many full-resolution pixels one pixel of the reduced copies stands for.
    int reduction = 1;
    // Distinct details paired between reduced grey copies of the two pictures, in
    // full-resolution coordinates; these are only as precise as the reduction allows, and not
    // yet checked against each other. A detail no clearer against its match than against the
    // likest one elsewhere, in either picture, is marked as one that repeats.
    point_matches matches;
};

coarse_matching match_features(const Bitmap& left, const Bitmap& right);

} // namespace plexa
