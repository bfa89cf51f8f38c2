#pragma once

#include "picture/bitmap.h"

namespace plexa::bench {

constexpr int camera_width = 6000;
constexpr int camera_height = 4000;

// A 6000 x 4000 picture with busy content, made once per seed and kept for the whole run.
const Bitmap& camera_picture(unsigned seed);
// Lets go of the pictures made so far, for a benchmark that measures memory.
void forget_camera_pictures();

} // namespace plexa::bench
