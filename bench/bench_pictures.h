#pragma once

#include "platform/core/bitmap.h"

namespace plexa::bench {

constexpr int camera_width = 6000;
constexpr int camera_height = 4000;

// A 6000 x 4000 picture with busy content, made once per seed and kept for the whole run.
const Bitmap& camera_picture(unsigned seed);
// The same picture made afresh, for a benchmark that must not hold it while it measures memory.
Bitmap new_camera_picture(unsigned seed);

} // namespace plexa::bench
