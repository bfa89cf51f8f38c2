#pragma once

#include "picture/bitmap.h"

#include <opencv2/core.hpp>

namespace plexa {

// The picture's pixels as a three-channel OpenCV image, shared, not copied: the image is only
// read from, and lives no longer than the picture.
inline cv::Mat opencv_view(const Bitmap& picture) {
    return cv::Mat(picture.height(), picture.width(), CV_8UC3,
                   const_cast<std::uint8_t*>(picture.data()), picture.row_bytes());
}

} // namespace plexa
