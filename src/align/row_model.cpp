#include "align/row_model.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace plexa {

namespace {

// Draws go on until an all-agreeing sample has been drawn with near certainty, given the share
// of agreeing matches found so far; repeated patterns bring many strays.
constexpr int fewest_draws = 300;
constexpr int most_draws = 5000;
constexpr double certainty = 0.999;
constexpr int sample_size = 5;
constexpr int refinements = 3;
// Beyond these the correction is not a camera's but a chance fit to a few matches.
constexpr double largest_keystone = 0.3;
constexpr double smallest_scale = 0.7;
constexpr double largest_scale = 1.4;

// The correction is fitted linearly in units of half the picture's width about its middle: with
// d = 1 + p u + q v, a left row v_l = (a u + b v) / d + t becomes
// v_l = A u + B v + t - p u v_l - q v v_l, where A = a + t p and B = b + t q.
struct unit_frame {
    double centre_x;
    double centre_y;
    double unit;
};

struct unit_match {
    double u, v, left_v;
};

using parameters = cv::Vec<double, sample_size>;

std::array<double, sample_size> equation_of(const unit_match& m) {
    return {m.u, m.v, 1.0, -m.u * m.left_v, -m.v * m.left_v};
}

double predicted_row(const parameters& x, const unit_match& m) {
    return (x[0] * m.u + x[1] * m.v + x[2]) / (1 + x[3] * m.u + x[4] * m.v);
}

bool plausible(const parameters& x) {
    return std::abs(x[3]) + std::abs(x[4]) < largest_keystone &&
           std::hypot(x[0] - x[2] * x[3], x[1] - x[2] * x[4]) > smallest_scale &&
           std::hypot(x[0] - x[2] * x[3], x[1] - x[2] * x[4]) < largest_scale;
}

bool solve_least_squares(const std::vector<unit_match>& matches, parameters& solution) {
    if (matches.size() < sample_size) {
        return false;
    }
    cv::Mat a(static_cast<int>(matches.size()), sample_size, CV_64F);
    cv::Mat b(static_cast<int>(matches.size()), 1, CV_64F);
    for (int i = 0; i < a.rows; ++i) {
        const std::array<double, sample_size> row = equation_of(matches[i]);
        std::copy(row.begin(), row.end(), a.ptr<double>(i));
        b.at<double>(i) = matches[i].left_v;
    }
    cv::Mat x;
    if (!cv::solve(a, b, x, matches.size() == sample_size ? cv::DECOMP_LU : cv::DECOMP_SVD)) {
        return false;
    }
    for (int i = 0; i < sample_size; ++i) {
        solution[i] = x.at<double>(i);
    }
    return plausible(solution);
}

std::vector<std::size_t> agreeing(const std::vector<unit_match>& matches, const parameters& x,
                                  double unit_tolerance) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (std::abs(predicted_row(x, matches[i]) - matches[i].left_v) <= unit_tolerance) {
            found.push_back(i);
        }
    }
    return found;
}

vertical_correction correction_of(const parameters& x, double unit) {
    const double a = x[0] - x[2] * x[3];
    const double b = x[1] - x[2] * x[4];
    vertical_correction correction;
    correction.rotation_degrees = std::atan2(a, b) * 180.0 / std::numbers::pi;
    correction.scale = std::hypot(a, b);
    correction.keystone_x = x[3];
    correction.keystone_y = x[4];
    correction.row_offset = x[2] * unit;
    return correction;
}

} // namespace

double row_error(const vertical_correction& correction, const point_match& match, int width,
                 int height) {
    return corrected_position(correction, match.right_x, match.right_y, width, height).y -
           match.left_y;
}

row_fit fit_row_model(const point_matches& matches, double tolerance, int width, int height) {
    row_fit fit;
    if (matches.size() < sample_size || width <= 0 || height <= 0) {
        return fit;
    }
    const unit_frame frame{(width - 1) / 2.0, (height - 1) / 2.0, width / 2.0};
    std::vector<unit_match> units;
    units.reserve(matches.size());
    for (const point_match& match : matches) {
        units.push_back({(match.right_x - frame.centre_x) / frame.unit,
                         (match.right_y - frame.centre_y) / frame.unit,
                         (match.left_y - frame.centre_y) / frame.unit});
    }
    const double unit_tolerance = tolerance / frame.unit;

    // The same draws every time, so that a pair always aligns the same way.
    std::mt19937 random(1);
    std::uniform_int_distribution<std::size_t> pick(0, units.size() - 1);
    std::vector<std::size_t> best;
    std::vector<unit_match> sample(sample_size);
    int draws = most_draws;
    for (int draw = 0; draw < draws; ++draw) {
        for (unit_match& each : sample) {
            each = units[pick(random)];
        }
        parameters x;
        if (!solve_least_squares(sample, x)) {
            continue;
        }
        std::vector<std::size_t> support = agreeing(units, x, unit_tolerance);
        if (support.size() > best.size()) {
            best = std::move(support);
            const double clean_sample =
                std::pow(static_cast<double>(best.size()) / units.size(), sample_size);
            if (clean_sample >= 1.0) {
                break;
            }
            const double needed = std::log(1 - certainty) / std::log1p(-clean_sample);
            draws = static_cast<int>(
                std::clamp(std::ceil(needed), double{fewest_draws}, double{most_draws}));
        }
    }
    parameters x;
    for (int round = 0; round < refinements; ++round) {
        std::vector<unit_match> chosen;
        for (std::size_t i : best) {
            chosen.push_back(units[i]);
        }
        if (!solve_least_squares(chosen, x)) {
            return fit;
        }
        best = agreeing(units, x, unit_tolerance);
    }
    if (best.size() < sample_size) {
        return fit;
    }
    fit.found = true;
    fit.correction = correction_of(x, frame.unit);
    for (std::size_t i : best) {
        fit.inliers.push_back(matches[i]);
    }
    return fit;
}

} // namespace plexa
