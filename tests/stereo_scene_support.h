#pragma once

#include "picture/bitmap.h"

#include <cstdint>

// Stereo pairs of a made-up grey scene with known differences between the views, for the tests
// of alignment at every layer.
namespace plexa::testing {

void set_grey(Bitmap& picture, int column, int row, std::uint8_t shade);

// How the right view differs from the left one. A detail at left position (x, y) of the
// background is at (x + dx, y + dy) in the right view, turned and scaled about the middle;
// the block, when there is one, sits in front at its own dx.
struct view_change {
    int dx = 0;
    int dy = 0;
    double turn_degrees = 0;
    double scale = 1;
    bool block = false;
    int block_dx = 0;
    // Below 1, the block's shades keep only this share of their distance from mid-grey.
    double block_contrast = 1;
};

struct stereo_pair {
    Bitmap left;
    Bitmap right;
};

// The pair seen with `change`: a grey surface of overlapping rectangles of random sizes and
// shades (corners and edges everywhere, the same shade in every channel, so that where the red
// and the cyan layer show the same spot of it, red equals green), the same every time.
stereo_pair make_pair(int width, int height, const view_change& change);

// The mean distance between each pixel's red and green: zero where an anaglyph of such a pair
// shows the same spot of the grey scene in both layers, at the same level.
double mean_red_green_distance(const Bitmap& anaglyph);

} // namespace plexa::testing
