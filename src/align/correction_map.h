#pragma once

#include "align/vertical_correction.h"

#include <opencv2/core.hpp>

namespace plexa {

// The correction of a right picture of this size as a map of pixel positions (a homography).
cv::Matx33d pixel_map(const vertical_correction& correction, int width, int height);

} // namespace plexa
