#include "align/pair_alignment.h"

#include "align/feature_matching.h"
#include "align/match_refinement.h"
#include "align/row_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace plexa {

namespace {

namespace texts {
constexpr const char* nothing_matched =
    "No detail could be matched between the two pictures; the corrections are left at zero";
constexpr const char* turned_or_scaled =
    "The right picture is turned by %.2f\u00b0 and scaled to %.2f %% against the left one; "
    "shifts line up its rows only around the middle";
} // namespace texts

// Fewer agreeing details than this is taken for chance.
constexpr std::size_t least_support = 8;
// The nearest part of the scene must be seen by at least this many details and this share of
// all, so that a few stray matches cannot pull the window forward.
constexpr std::size_t least_nearest_support = 4;
constexpr double nearest_share = 0.02;
// Beyond these a turn or a change of scale moves the corners of a camera picture by several
// pixels against its middle, which no shift can take out.
constexpr double turn_limit_degrees = 0.2;
constexpr double scale_limit = 0.002;
// Coarse details are only as precise as the reduction; refined ones to a fraction of a pixel.
constexpr double coarse_tolerance = 2.0;
constexpr double fine_tolerance = 1.0;

alignment_result nothing_matched() {
    alignment_result result;
    result.message = texts::nothing_matched;
    return result;
}

double median_dy(const point_matches& matches) {
    std::vector<double> values;
    for (const point_match& match : matches) {
        values.push_back(match.dy());
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The horizontal offset of the nearest part of the scene: nearer details lie farther left in
// the right view than in the left one, so it is a low rank of right minus left, not the very
// lowest.
double nearest_dx(const point_matches& matches) {
    std::vector<double> values;
    for (const point_match& match : matches) {
        values.push_back(match.dx());
    }
    const std::size_t rank =
        std::min(values.size() - 1,
                 std::max(least_nearest_support,
                          static_cast<std::size_t>(std::ceil(nearest_share * values.size()))) -
                     1);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank),
                     values.end());
    return values[rank];
}

std::int32_t whole_pixels(double value) {
    return static_cast<std::int32_t>(std::lround(value));
}

std::string turned_or_scaled_message(double rotation_degrees, double scale) {
    char text[256];
    std::snprintf(text, sizeof text, texts::turned_or_scaled, rotation_degrees, scale * 100.0);
    return text;
}

} // namespace

alignment_result align_pair(const Bitmap& left, const Bitmap& right) {
    const coarse_matching coarse = match_features(left, right);
    const row_fit coarse_fit = fit_row_model(coarse.matches, coarse_tolerance * coarse.reduction);
    if (!coarse_fit.found || coarse_fit.inliers.size() < least_support) {
        return nothing_matched();
    }
    // The search covers what a coarse position may be off by: about a pixel of the reduced
    // copy, a little more on the detector's second pyramid level.
    const int search_radius = coarse.reduction + 3;
    const point_matches fine = refine_matches(left, right, coarse_fit.inliers, search_radius);
    const row_fit fine_fit = fit_row_model(fine, fine_tolerance);
    if (!fine_fit.found || fine_fit.inliers.size() < least_support) {
        return nothing_matched();
    }

    alignment_result result;
    result.matched = true;
    result.supporting_details = static_cast<int>(fine_fit.inliers.size());
    // A detail at left position p lies at p + red in its layer and at p + dx + cyan in the
    // other, so cyan - red = -dx makes the two coincide.
    result.corrections.cyan_x_correction = -whole_pixels(nearest_dx(fine_fit.inliers));
    result.corrections.cyan_y_correction = -whole_pixels(median_dy(fine_fit.inliers));
    result.rotation_degrees = fine_fit.model.rotation_degrees();
    result.scale = fine_fit.model.scale();
    result.turned_or_scaled = std::abs(result.rotation_degrees) > turn_limit_degrees ||
                              std::abs(result.scale - 1.0) > scale_limit;
    if (result.turned_or_scaled) {
        result.message = turned_or_scaled_message(result.rotation_degrees, result.scale);
    }
    return result;
}

} // namespace plexa
