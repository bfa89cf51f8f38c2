#include "align/match_refinement.h"

#include "align/opencv_view.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace plexa {

namespace {

constexpr int patch_radius = 12;
// Enough matches for a steady median and a trustworthy nearest cluster; more only cost time.
constexpr std::size_t most_refined = 300;
constexpr double least_likeness = 0.8;
// A patch darker or brighter than its mean by less than this on average carries no detail.
constexpr double least_contrast = 4.0;
// Likenesses this close are the same but for rounding.
constexpr double same_likeness = 1e-4;

cv::Rect square_around(int x, int y, int radius) {
    return {x - radius, y - radius, 2 * radius + 1, 2 * radius + 1};
}

bool inside(const cv::Rect& area, const Bitmap& picture) {
    return area.x >= 0 && area.y >= 0 && area.x + area.width <= picture.width() &&
           area.y + area.height <= picture.height();
}

cv::Mat grey_area(const Bitmap& picture, const cv::Rect& area) {
    cv::Mat grey;
    cv::cvtColor(opencv_view(picture)(area), grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// True when the likeness matrix holds another peak as high as the one at `at`, away from it: a
// pattern that repeats exactly (a fine checkerboard, a long straight edge) matches as well at
// every repeat, and which of them rounding happens to rank first says nothing about where the
// detail lies.
bool repeats_elsewhere(const cv::Mat& likeness, double best, cv::Point at) {
    for (int y = 0; y < likeness.rows; ++y) {
        const float* row = likeness.ptr<float>(y);
        for (int x = 0; x < likeness.cols; ++x) {
            if (std::max(std::abs(x - at.x), std::abs(y - at.y)) > 1 &&
                row[x] >= best - same_likeness) {
                return true;
            }
        }
    }
    return false;
}

// Where between its neighbours a peak of three samples really lies, within half a pixel.
double peak_offset(float before, float at, float after) {
    const double curvature = before - 2.0 * at + after;
    if (curvature >= 0) {
        return 0;
    }
    return std::clamp((before - after) / (2.0 * curvature), -0.5, 0.5);
}

std::optional<point_match> refine(const Bitmap& left, const Bitmap& right,
                                  const point_match& coarse, int search_radius) {
    const int left_x = static_cast<int>(std::lround(coarse.left_x));
    const int left_y = static_cast<int>(std::lround(coarse.left_y));
    const int right_x = static_cast<int>(std::lround(coarse.right_x));
    const int right_y = static_cast<int>(std::lround(coarse.right_y));
    const cv::Rect patch_area = square_around(left_x, left_y, patch_radius);
    const cv::Rect search_area = square_around(right_x, right_y, patch_radius + search_radius);
    if (!inside(patch_area, left) || !inside(search_area, right)) {
        return std::nullopt;
    }
    const cv::Mat patch = grey_area(left, patch_area);
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(patch, mean, deviation);
    if (deviation[0] < least_contrast) {
        return std::nullopt;
    }
    cv::Mat likeness;
    cv::matchTemplate(grey_area(right, search_area), patch, likeness, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(likeness, nullptr, &best, nullptr, &at);
    // A best place on the rim of the search may only be the slope up to a peak outside it.
    if (best < least_likeness || at.x == 0 || at.y == 0 || at.x == likeness.cols - 1 ||
        at.y == likeness.rows - 1 || repeats_elsewhere(likeness, best, at)) {
        return std::nullopt;
    }
    const double x_offset =
        peak_offset(likeness.at<float>(at.y, at.x - 1), likeness.at<float>(at.y, at.x),
                    likeness.at<float>(at.y, at.x + 1));
    const double y_offset =
        peak_offset(likeness.at<float>(at.y - 1, at.x), likeness.at<float>(at.y, at.x),
                    likeness.at<float>(at.y + 1, at.x));
    // The coarse fit has already chosen among a pattern's repeats, and this search, a few
    // pixels about its choice, drops a detail that matches as well at another place: what is
    // left is unique where it can land, and counts as much as any detail in the fine fit.
    return point_match{static_cast<double>(left_x), static_cast<double>(left_y),
                       right_x - search_radius + at.x + x_offset,
                       right_y - search_radius + at.y + y_offset, false};
}

} // namespace

point_matches refine_matches(const Bitmap& left, const Bitmap& right, const point_matches& coarse,
                             int search_radius) {
    // An even spread over the matches keeps every part of the scene represented.
    const std::size_t step =
        std::max<std::size_t>(1, (coarse.size() + most_refined - 1) / most_refined);
    std::vector<point_match> chosen;
    for (std::size_t i = 0; i < coarse.size(); i += step) {
        chosen.push_back(coarse[i]);
    }
    std::vector<std::optional<point_match>> refined(chosen.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(chosen.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            refined[i] = refine(left, right, chosen[i], search_radius);
        }
    });
    point_matches found;
    for (const std::optional<point_match>& match : refined) {
        if (match) {
            found.push_back(*match);
        }
    }
    return found;
}

} // namespace plexa
