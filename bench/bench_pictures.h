#pragma once

#include "picture/bitmap.h"

namespace plexa::bench {

constexpr int camera_width = 6000;
constexpr int camera_height = 4000;

// A 6000 x 4000 picture with busy content, made once per seed and kept for the whole run.
const Bitmap& camera_picture(unsigned seed);
// Lets go of the pictures made so far, for a benchmark that measures memory.
void forget_camera_pictures();

// Two 6000 x 4000 views of one scene, with a photograph's worth of detail and sensor-like noise:
// the background 20 pixels apart and 7 rows, a nearer block 40 pixels apart the other way; the
// right view turned by `turn_degrees` about its middle when asked, as a camera of a rig held a
// little askew sees it. Align finds this pair's shifts and turn.
struct camera_views {
    Bitmap left;
    Bitmap right;
};
camera_views camera_scene_pair(double turn_degrees);

} // namespace plexa::bench
