#pragma once

#include "align/pair_resampling.h"

#include <opencv2/core.hpp>

namespace plexa {

// The resampling of a right picture of this size as a map of pixel positions (a homography).
cv::Matx33d pixel_map(const pair_resampling& resampling, int width, int height);

} // namespace plexa
