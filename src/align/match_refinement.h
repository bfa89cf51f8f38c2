#pragma once

#include "align/point_match.h"
#include "picture/bitmap.h"

namespace plexa {

// Finds each coarse match again at full resolution: a patch around its left position is
// looked for near its right position, up to `search_radius` pixels away, by normalised
// cross-correlation, which neither a brighter nor a more contrasted view disturbs. Matches
// whose patch is flat, that fall near an edge, that find no clear and close enough likeness, or
// that find it as well at another place (a pattern that repeats exactly) are dropped; the rest
// come back with sub-pixel right positions, none of them marked as repeating any more.
point_matches refine_matches(const Bitmap& left, const Bitmap& right, const point_matches& coarse,
                             int search_radius);

} // namespace plexa
