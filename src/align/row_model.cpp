#include "align/row_model.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <cmath>
#include <numbers>

namespace plexa {

double row_model::rotation_degrees() const {
    return std::atan2(x_slope, y_slope) * 180.0 / std::numbers::pi;
}

double row_model::scale() const {
    return std::hypot(x_slope, y_slope);
}

row_fit fit_row_model(const point_matches& matches, double tolerance) {
    row_fit fit;
    if (matches.size() < 3) {
        return fit;
    }
    // OpenCV fits whole affine maps; the right column is replaced by the left one, so the
    // column half of the map fits exactly and only rows decide which matches agree.
    std::vector<cv::Point2f> from;
    std::vector<cv::Point2f> to;
    from.reserve(matches.size());
    to.reserve(matches.size());
    for (const point_match& match : matches) {
        from.emplace_back(static_cast<float>(match.left_x), static_cast<float>(match.left_y));
        to.emplace_back(static_cast<float>(match.left_x), static_cast<float>(match.right_y));
    }
    cv::Mat agreeing;
    const cv::Mat map =
        cv::estimateAffine2D(from, to, agreeing, cv::RANSAC, tolerance, 4000, 0.999);
    if (map.empty()) {
        return fit;
    }
    fit.found = true;
    fit.model = {map.at<double>(1, 0), map.at<double>(1, 1), map.at<double>(1, 2)};
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (agreeing.at<std::uint8_t>(static_cast<int>(i)) != 0) {
            fit.inliers.push_back(matches[i]);
        }
    }
    return fit;
}

} // namespace plexa
