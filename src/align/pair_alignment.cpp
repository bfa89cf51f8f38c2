#include "align/pair_alignment.h"

#include "align/dense_parallax.h"
#include "align/feature_matching.h"
#include "align/match_refinement.h"
#include "align/row_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace plexa {

namespace {

namespace texts {
constexpr const char* nothing_matched =
    "No detail could be matched between the two pictures; the corrections are left at zero";
constexpr const char* turned_too_far =
    "The right picture is turned %.1f degrees %s against the left one, too far for the two to "
    "be a stereo pair (their views differ by %.0f degrees at most); the corrections are left at "
    "zero";
constexpr const char* too_far_apart =
    "The two pictures show the same scene (%zu details agree), but taken from places too far "
    "apart for a stereo pair: the camera moved towards the scene, or turned towards it, about as "
    "much as it moved across; the corrections are left at zero";
constexpr const char* depth_unknown =
    "The scene's depth could not be measured; the window is set from the matched details alone";
constexpr const char* little_kept =
    "The corrections keep only %d × %d of the pictures' %d × %d pixels";
constexpr const char* too_deep =
    "The scene's depth spans %.1f %% of the picture's width, more than the 3.3 %% most viewers "
    "can fuse comfortably";
constexpr const char* resampling = "angle=%.3f scale=%.5f keystone_x=%.5f keystone_y=%.5f "
                                   "row_offset=%.2f lens=%.4f";
constexpr const char* left_map = " left=%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g";
constexpr const char* depth = "nearest=%.2f%% farthest=%.2f%%";
} // namespace texts

// Fewer agreeing details than this is taken for chance, and so is agreement not clearly above
// what the same details paired at random give.
constexpr std::size_t least_support = 8;
constexpr double least_over_chance = 1.5;
// Random pairings agree with some resampling in a few per cent of the details at most; when
// this share agrees, they need not be tried.
constexpr double surely_not_chance = 0.2;
// Without a dense estimate, the nearest part of the scene must be seen by at least this many
// details and this share of all, so that a few stray matches cannot pull the window forward.
constexpr std::size_t least_nearest_support = 4;
constexpr double nearest_share = 0.02;
// Coarse details are only as precise as the reduction; refined ones to a fraction of a pixel,
// though lenses bend rows a little differently at different depths.
constexpr double coarse_tolerance = 2.0;
constexpr double fine_tolerance = 1.0;
constexpr double comfortable_depth = 1.0 / 30.0;

// Whether the fit gathers enough of the matches, and clearly more than the same matches paired
// at random do.
bool fits_beyond_chance(const row_fit& fit, const point_matches& matches, double tolerance,
                        const picture_size& size) {
    if (!fit.found || fit.inliers.size() < least_support) {
        return false;
    }
    const double support = static_cast<double>(fit.inliers.size());
    return support >= surely_not_chance * static_cast<double>(matches.size()) ||
           support >= least_over_chance *
                          static_cast<double>(chance_support(matches, tolerance, size.width,
                                                             size.height, fit.step));
}

alignment_result nothing_matched() {
    alignment_result result;
    result.message = texts::nothing_matched;
    return result;
}

std::string formatted(const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Several things worth saying are said one after the other.
void add_message(std::string& message, const std::string& more) {
    message += message.empty() ? more : ". " + more;
}

// Where rows alone fit nothing, two shots taken by hand may still show one scene, the camera
// having moved more than across between them: where each picture sees the other camera says how
// it stepped. Either `fit` becomes the fit for that step, or the outcome to give instead comes
// back: nothing matched, or one scene seen from places too far apart.
std::optional<alignment_result> fit_from_epipole(const point_matches& matches, double tolerance,
                                                 const picture_size& left,
                                                 const picture_size& right, row_fit& fit) {
    const epipolar_fit seen = fit_row_model_from_epipole(matches, tolerance, left, right);
    if (seen.agreeing < least_support ||
        static_cast<double>(seen.agreeing) <
            least_over_chance * static_cast<double>(chance_epipolar_support(matches, tolerance))) {
        return nothing_matched();
    }
    if (!fits_beyond_chance(seen.fit, matches, tolerance, right)) {
        alignment_result result;
        result.matched = true;
        result.supporting_details = static_cast<int>(seen.agreeing);
        result.message = formatted(texts::too_far_apart, seen.agreeing);
        return result;
    }
    fit = seen.fit;
    return std::nullopt;
}

// How far the resampling turns the right picture against the left one, which it may turn too.
double relative_turn_degrees(const pair_resampling& resampling, const picture_size& size) {
    return resampling.rotation_degrees - left_turn_degrees(resampling, size.width, size.height);
}

bool turned_too_far(const row_fit& fit, const picture_size& size) {
    return std::abs(relative_turn_degrees(fit.resampling, size)) > largest_turn_degrees;
}

// The right view against the left one, as the views are, not as the resampling undoes it.
void describe_views(const pair_resampling& resampling, const picture_size& size,
                    alignment_result& result) {
    result.rotation_degrees = -relative_turn_degrees(resampling, size);
    result.scale = 1.0 / resampling.scale;
}

alignment_result refused_as_turned(const row_fit& fit, const picture_size& size) {
    alignment_result result;
    result.matched = true;
    result.supporting_details = static_cast<int>(fit.inliers.size());
    describe_views(fit.resampling, size, result);
    result.message = formatted(texts::turned_too_far, std::abs(result.rotation_degrees),
                               result.rotation_degrees > 0 ? "clockwise" : "anticlockwise",
                               largest_turn_degrees);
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

// Left position minus corrected right position of each detail: the larger, the nearer.
std::vector<double> parallaxes(const point_matches& matches, const pair_resampling& resampling,
                               const Bitmap& left, const Bitmap& right) {
    std::vector<double> values;
    for (const point_match& match : matches) {
        values.push_back(resampled_left_position(resampling, match.left_x, match.left_y,
                                                 left.width(), left.height())
                             .x -
                         resampled_position(resampling, match.right_x, match.right_y, right.width(),
                                            right.height())
                             .x);
    }
    std::sort(values.begin(), values.end());
    return values;
}

// The nearest part of the scene among sparse details: a high rank, not the very highest.
double nearest_of_details(const std::vector<double>& sorted) {
    const std::size_t from_top = std::max(
        least_nearest_support, static_cast<std::size_t>(std::ceil(nearest_share * sorted.size())));
    return sorted[sorted.size() - std::min(sorted.size(), from_top)];
}

// The dense estimate is only as precise as its reduced copies; details matched at full
// resolution on the same surface, when there are some, say more exactly where it lies.
double sharpened(double estimate, int reduction, const std::vector<double>& sorted_details) {
    const auto first =
        std::lower_bound(sorted_details.begin(), sorted_details.end(), estimate - reduction);
    const auto last = std::upper_bound(first, sorted_details.end(), estimate + reduction);
    if (static_cast<std::size_t>(last - first) < least_nearest_support) {
        return estimate;
    }
    return *(first + (last - first) / 2);
}

std::int32_t whole_pixels(double value) {
    return static_cast<std::int32_t>(std::lround(value));
}

// How many pixels of an axis both layers show once shifted: each picture's stretch, moved by
// its layer's shift, where they overlap.
std::int64_t shown_by_both(std::int32_t red_shift, int left_size, std::int32_t cyan_shift,
                           int right_size) {
    const std::int64_t from = std::max<std::int64_t>(red_shift, cyan_shift);
    const std::int64_t to =
        std::min(std::int64_t{red_shift} + left_size, std::int64_t{cyan_shift} + right_size);
    return std::max<std::int64_t>(0, to - from);
}

// Less than this share of what the pair could show at most is no anaglyph of the scene but a
// strip of it.
constexpr double least_kept_share = 0.5;

// Says so when the composed pair would keep too little: what both layers show, as the pair is
// composed with these corrections, against the most two pictures of these sizes can share.
void check_what_is_kept(const Bitmap& left, const Bitmap& right, alignment_result& result) {
    picture_size left_size{left.width(), left.height()};
    picture_size right_size{right.width(), right.height()};
    if (result.turned_or_scaled) {
        left_size = right_size = shared_size(left, right, result.resampling);
    }
    const layer_corrections& shifts = result.corrections;
    const std::int64_t width = shown_by_both(shifts.red_x_correction, left_size.width,
                                             shifts.cyan_x_correction, right_size.width);
    const std::int64_t height = shown_by_both(shifts.red_y_correction, left_size.height,
                                              shifts.cyan_y_correction, right_size.height);
    const int most_width = std::min(left.width(), right.width());
    const int most_height = std::min(left.height(), right.height());
    if (static_cast<double>(width * height) <
        least_kept_share * static_cast<double>(std::int64_t{most_width} * most_height)) {
        add_message(result.message, formatted(texts::little_kept, static_cast<int>(width),
                                              static_cast<int>(height), most_width, most_height));
    }
}

} // namespace

double depth_budget::nearest_percent() const {
    return width > 0 ? nearest * 100.0 / width : 0.0;
}

double depth_budget::farthest_percent() const {
    return width > 0 ? farthest * 100.0 / width : 0.0;
}

bool depth_budget::too_deep() const {
    return known && width > 0 && farthest - nearest > comfortable_depth * width;
}

std::string resampling_summary(const pair_resampling& resampling) {
    char text[256];
    std::snprintf(text, sizeof text, texts::resampling, resampling.rotation_degrees,
                  resampling.scale, resampling.keystone_x, resampling.keystone_y,
                  resampling.row_offset, resampling.lens_distortion);
    std::string summary = text;
    if (turns_left_picture(resampling)) {
        const std::array<double, 9>& map = resampling.left_homography;
        std::snprintf(text, sizeof text, texts::left_map, map[0], map[1], map[2], map[3], map[4],
                      map[5], map[6], map[7]);
        summary += text;
    }
    return summary;
}

std::string depth_summary(const depth_budget& depth) {
    if (!depth.known) {
        return "nearest=? farthest=?";
    }
    char text[128];
    // A share that rounds to zero is printed as zero, never as "-0.00".
    const auto shown = [](double percent) { return std::abs(percent) < 0.005 ? 0.0 : percent; };
    std::snprintf(text, sizeof text, texts::depth, shown(depth.nearest_percent()),
                  shown(depth.farthest_percent()));
    return text;
}

alignment_result align_pair(const Bitmap& left, const Bitmap& right) {
    const coarse_matching coarse = match_features(left, right);
    const picture_size left_size{left.width(), left.height()};
    const picture_size right_size{right.width(), right.height()};
    const double coarse_pixels = coarse_tolerance * coarse.reduction;
    row_fit flat_coarse_fit =
        fit_row_model(coarse.matches, coarse_pixels, right.width(), right.height());
    if (!fits_beyond_chance(flat_coarse_fit, coarse.matches, coarse_pixels, right_size)) {
        if (std::optional<alignment_result> not_aligned = fit_from_epipole(
                coarse.matches, coarse_pixels, left_size, right_size, flat_coarse_fit)) {
            return *not_aligned;
        }
    }
    if (turned_too_far(flat_coarse_fit, left_size)) {
        return refused_as_turned(flat_coarse_fit, left_size);
    }
    if (left == right) {
        // Nothing to correct and no depth: said outright, since every estimate made of the
        // pictures (a peak found between pixels, a pattern that repeats) could only err.
        alignment_result result;
        result.matched = true;
        result.supporting_details = static_cast<int>(flat_coarse_fit.inliers.size());
        result.depth.known = true;
        result.depth.width = left.width();
        return result;
    }
    // Where lenses bend rows, the details near the rim fall outside a fit without them, and
    // those are the details that show the bending best: the lenses are looked for already here.
    // A pair taken by hand, the camera also raised or brought nearer for the second shot, shows
    // it in the rows of near things, which the fits so far leave out.
    // The step is looked for first, since a lens bends rows more the farther from the middle,
    // as a step does the nearer a thing: a lens found first would take some of the step's place.
    const row_fit coarse_fit = fit_row_model_through_lenses(
        coarse.matches,
        fit_row_model_after_camera_step(coarse.matches, flat_coarse_fit, coarse_pixels, left_size,
                                        right_size),
        coarse_pixels, left_size, right_size);
    // The search covers what a coarse position may be off by: about a pixel of the reduced
    // copy, a little more on the detector's coarser pyramid levels.
    const int search_radius = coarse.reduction + 3;
    const point_matches fine = refine_matches(left, right, coarse_fit.inliers, search_radius);
    const row_fit refined =
        coarse_fit.step != camera_step{}
            ? refit_camera_step(fine, coarse_fit, fine_tolerance, left_size, right_size)
            : confirm_lens(
                  fine,
                  fit_row_model_through_lenses(
                      fine, fit_row_model(fine, fine_tolerance, right.width(), right.height()),
                      fine_tolerance, left_size, right_size),
                  coarse_fit.resampling.lens_distortion, fine_tolerance, left_size, right_size);
    // Soft or grainy pictures may leave too few details that match closely at full resolution;
    // the pair plainly shows the same scene all the same, and the coarse fit is the best there is.
    const row_fit& fine_fit =
        refined.found && refined.inliers.size() >= least_support ? refined : coarse_fit;
    if (turned_too_far(fine_fit, left_size)) {
        return refused_as_turned(fine_fit, left_size);
    }

    alignment_result result;
    result.matched = true;
    result.supporting_details = static_cast<int>(fine_fit.inliers.size());
    result.turned_or_scaled = needs_resampling(fine_fit.resampling, right.width(), right.height());
    if (result.turned_or_scaled) {
        result.resampling = fine_fit.resampling;
        describe_views(result.resampling, left_size, result);
    } else {
        // Shifts are enough: the pictures stay as they are, and rows meet by a whole shift.
        result.corrections.cyan_y_correction = -whole_pixels(median_dy(fine_fit.inliers));
    }

    const std::vector<double> details =
        parallaxes(fine_fit.inliers, result.resampling, left, right);
    // Repeated patterns leave a few details matched to the wrong repeat along their row; the
    // search for parallax is set by the bulk of them.
    const std::size_t stray = details.size() / 20;
    const parallax_range dense = estimate_parallax(left, right, result.resampling, details[stray],
                                                   details[details.size() - 1 - stray]);
    // A detail at left position x lies at x + red in its layer and at x - parallax + cyan in
    // the other, so cyan = parallax puts the nearest part at the window.
    const double nearest = dense.found ? sharpened(dense.nearest, dense.nearest_reduction, details)
                                       : nearest_of_details(details);
    result.corrections.cyan_x_correction = whole_pixels(nearest);
    result.depth.width = left.width();
    result.depth.known = dense.found;
    if (dense.found) {
        result.depth.nearest = result.corrections.cyan_x_correction - dense.nearest;
        result.depth.farthest = result.corrections.cyan_x_correction - dense.farthest;
    } else {
        add_message(result.message, texts::depth_unknown);
    }
    if (result.depth.too_deep()) {
        add_message(result.message, formatted(texts::too_deep, result.depth.farthest_percent() -
                                                                   result.depth.nearest_percent()));
    }
    check_what_is_kept(left, right, result);
    return result;
}

} // namespace plexa
