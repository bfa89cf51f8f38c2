#pragma once

#include "align/pair_resampling.h"

#include <opencv2/core.hpp>

namespace plexa {

// The resampling of a right picture of this size as a map of pixel positions (a homography).
cv::Matx33d pixel_map(const pair_resampling& resampling, int width, int height);
// The same for the left picture, once its lens is straightened.
cv::Matx33d left_pixel_map(const pair_resampling& resampling);

} // namespace plexa
