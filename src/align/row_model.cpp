#include "align/row_model.h"

#include "align/lens_distortion.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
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
// Camera rigs turn and scale their views little, so two matches that say only how the rows turn
// and move make a first guess; where most matches are wrong (repeated patterns, a scene with
// little detail) a clean pair is far likelier to be drawn than a clean five. A guess is widened
// to the whole resampling on the matches it gathers, first at a looser tolerance, since it
// knows nothing of scale or keystone.
constexpr int guess_size = 2;
constexpr double guess_widening = 3.0;
// Two matches closer than this across the picture (in half widths) say little about the turn.
constexpr double least_guess_spread = 0.1;
// Beyond these the resampling is not a camera's but a chance fit to a few matches.
constexpr double largest_keystone = 0.3;
constexpr double smallest_scale = 0.7;
constexpr double largest_scale = 1.4;
// Random pairings of the matches tried for the bar chance sets.
constexpr int chance_pairings = 3;
// Lenses are looked for from barrel distortion this strong to the mild pincushion real lenses
// have, in coarse steps, then in finer ones about the best. Matches as far off as the widened
// tolerance are still taken to be the lens's doing. A lens is kept when the row errors it
// explains stand this many times above what one more parameter explains of the matches' own
// imprecision (an F ratio; chance exceeds 30 about once in a million).
constexpr double strongest_barrel = 0.25;
constexpr double strongest_pincushion = -0.03;
constexpr std::array<double, 3> lens_steps{0.02, 0.005, 0.001};
constexpr double lens_widening = 2.0;
constexpr int lens_rounds = 2;
constexpr double least_lens_evidence = 30;
// A step of the camera is looked for as far as this many units down or forward for each unit to
// the right (a hand-held camera raised or brought nearer by a third of its sideways move and
// more), in coarse steps, then in finer ones about the best. The left view is turned as a camera
// of this focal length (in half widths: a view 67 degrees wide, as a phone's) would be: the
// step found does not depend on it, only how the turn divides between perspective and a move.
// A step is
// kept when it lines up this share more of the unique details than the fit without it, and at
// least this many more, and when, on the matches it lines up, what it explains passes the test
// the lenses pass, for its two parameters.
constexpr double largest_camera_step = 0.4;
constexpr std::array<double, 3> camera_step_steps{0.04, 0.01, 0.0025};
constexpr double assumed_focal = 1.5;
constexpr double least_step_gain = 0.1;
// Where rows alone fit nothing, the step is read from where the left picture sees the other
// camera; nearer the middle than this (a step forward or down more than 0.6 of the one across),
// turning the views until the line between the shots runs across them would stretch one side of
// each far beyond the other, and the views are too far apart to be lined up.
constexpr double largest_epipolar_step = 0.6;
constexpr double least_step_details = 16;
constexpr int camera_step_parameters = 2;

// The resampling is fitted linearly in units of half the picture's width about its middle: with
// d = 1 + p u + q v, a left row v_l = (a u + b v) / d + t becomes
// v_l = A u + B v + t - p u v_l - q v v_l, where A = a + t p and B = b + t q.
struct unit_frame {
    double centre_x;
    double centre_y;
    double unit;
};

unit_frame frame_of(int width, int height) {
    return {(width - 1) / 2.0, (height - 1) / 2.0, width / 2.0};
}

struct unit_match {
    double u, v, left_v;
    bool repeats;
    // The left point across, and its row before a turn of the left view.
    double left_u = 0;
    double straight_left_v = 0;
};

// A detail that repeats may be paired with a repeat of its match, and a fit a repeat away
// gathers as many of those as the true one: what decides between fits is the support of the
// details that are unique, each of which weighs as much as this many that repeat.
constexpr std::size_t unique_weight = 4;

std::size_t weight_of(const std::vector<unit_match>& units, const std::vector<std::size_t>& which) {
    std::size_t weight = 0;
    for (std::size_t i : which) {
        weight += units[i].repeats ? 1 : unique_weight;
    }
    return weight;
}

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

std::vector<unit_match> chosen(const std::vector<unit_match>& units,
                               const std::vector<std::size_t>& which) {
    std::vector<unit_match> found;
    found.reserve(which.size());
    for (std::size_t i : which) {
        found.push_back(units[i]);
    }
    return found;
}

// The least-squares fit through the normal equations: less exact than solve_least_squares on
// ill-conditioned matches, but many times faster, for the search over lenses, which fits the
// same matches again for every lens tried.
bool solve_normal_equations(const std::vector<unit_match>& units,
                            const std::vector<std::size_t>& which, parameters& solution) {
    if (which.size() < sample_size) {
        return false;
    }
    cv::Matx<double, sample_size, sample_size> normal =
        cv::Matx<double, sample_size, sample_size>::zeros();
    parameters right_side = parameters::all(0);
    for (std::size_t i : which) {
        const std::array<double, sample_size> row = equation_of(units[i]);
        for (int a = 0; a < sample_size; ++a) {
            right_side[a] += row[a] * units[i].left_v;
            for (int b = 0; b < sample_size; ++b) {
                normal(a, b) += row[a] * row[b];
            }
        }
    }
    return cv::solve(normal, right_side, solution, cv::DECOMP_CHOLESKY) && plausible(solution);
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

pair_resampling correction_of(const parameters& x, double unit) {
    const double a = x[0] - x[2] * x[3];
    const double b = x[1] - x[2] * x[4];
    pair_resampling resampling;
    resampling.rotation_degrees = std::atan2(a, b) * 180.0 / std::numbers::pi;
    resampling.scale = std::hypot(a, b);
    resampling.keystone_x = x[3];
    resampling.keystone_y = x[4];
    resampling.row_offset = x[2] * unit;
    return resampling;
}

// The left view turned, in units, by the least turn of a camera of the assumed focal length that
// has the line to the other camera, seen from it, run straight across: a point at infinity on
// the rows.
cv::Matx33d left_turn_of(const camera_step& step) {
    const cv::Vec3d baseline = cv::normalize(cv::Vec3d(1, step.down, step.forward));
    const cv::Vec3d across(1, 0, 0);
    const cv::Vec3d axis = baseline.cross(across);
    const double sine = cv::norm(axis);
    if (sine == 0) {
        return cv::Matx33d::eye();
    }
    const cv::Vec3d k = axis / sine;
    const double cosine = baseline.dot(across);
    // Rodrigues' formula.
    const cv::Matx33d cross(0, -k[2], k[1], k[2], 0, -k[0], -k[1], k[0], 0);
    const cv::Matx33d turn = cv::Matx33d::eye() + sine * cross + (1 - cosine) * cross * cross;
    const cv::Matx33d focal(assumed_focal, 0, 0, 0, assumed_focal, 0, 0, 0, 1);
    cv::Matx33d map = focal * turn * focal.inv();
    map *= 1 / map(2, 2);
    // The turn also moves the view across, by as much as a quarter of its width. The right
    // view's resampling, fitted by rows, keeps its middle in place: so does the left one's, and
    // the layers' shift sets where the two meet.
    map(0, 2) = 0;
    return map;
}

// The same map of the left picture's straightened pixels.
cv::Matx33d left_pixel_turn(const camera_step& step, const unit_frame& frame) {
    const cv::Matx33d to_unit(1 / frame.unit, 0, -frame.centre_x / frame.unit, 0, 1 / frame.unit,
                              -frame.centre_y / frame.unit, 0, 0, 1);
    return to_unit.inv() * left_turn_of(step) * to_unit;
}

// The same units with the left view turned for the camera's step: the search tries many steps
// on the same straightened matches.
std::vector<unit_match> turned_for(std::vector<unit_match> units, const camera_step& step) {
    if (step == camera_step{}) {
        return units;
    }
    const cv::Matx33d left_turn = left_turn_of(step);
    for (unit_match& each : units) {
        const cv::Vec3d at = left_turn * cv::Vec3d(each.left_u, each.straight_left_v, 1);
        each.left_v = at[1] / at[2];
    }
    return units;
}

// The matches in units, their points first straightened for the lenses, the left ones then
// turned for the camera's step.
std::vector<unit_match> units_of(const point_matches& matches, double lens, const unit_frame& frame,
                                 const picture_size& left, const picture_size& right,
                                 const camera_step& step = {}) {
    const lens_distortion left_lens(lens, left.width, left.height);
    const lens_distortion right_lens(lens, right.width, right.height);
    std::vector<unit_match> units;
    units.reserve(matches.size());
    for (const point_match& match : matches) {
        const lens_point at_right = right_lens.straightened({match.right_x, match.right_y});
        const lens_point at_left = left_lens.straightened({match.left_x, match.left_y});
        const double left_v = (at_left.y - frame.centre_y) / frame.unit;
        units.push_back({(at_right.x - frame.centre_x) / frame.unit,
                         (at_right.y - frame.centre_y) / frame.unit, left_v, match.repeats,
                         (at_left.x - frame.centre_x) / frame.unit, left_v});
    }
    return turned_for(std::move(units), step);
}

struct unit_fit {
    parameters x;
    std::vector<std::size_t> inliers;
};

// How many draws make it near certain that one of them was all agreeing matches, when this share
// of the matches agrees.
int draws_for(double share, int size) {
    const double clean = std::pow(share, size);
    if (clean >= 1.0) {
        return 0;
    }
    if (clean <= 0.0) {
        return most_draws;
    }
    const double needed = std::log(1 - certainty) / std::log1p(-clean);
    return static_cast<int>(
        std::clamp(std::ceil(needed), double{fewest_draws}, double{most_draws}));
}

// A resampling fitted again to all the matches it agrees with, as long as that gathers more.
std::vector<std::size_t> polished(const std::vector<unit_match>& units,
                                  std::vector<std::size_t> support, double unit_tolerance) {
    for (int round = 0; round < refinements; ++round) {
        parameters x;
        if (!solve_normal_equations(units, support, x)) {
            break;
        }
        std::vector<std::size_t> more = agreeing(units, x, unit_tolerance);
        if (weight_of(units, more) <= weight_of(units, support)) {
            break;
        }
        support = std::move(more);
    }
    return support;
}

// The matches a guess from two of them gathers, once widened.
std::vector<std::size_t> guessed_support(const std::vector<unit_match>& units, const unit_match& a,
                                         const unit_match& b, double unit_tolerance) {
    // left_v - v = turn u + offset, for a turn small enough that its cosine is one.
    const double turn = ((a.left_v - a.v) - (b.left_v - b.v)) / (a.u - b.u);
    const parameters guess{turn, 1.0, (a.left_v - a.v) - turn * a.u, 0.0, 0.0};
    parameters x;
    if (!solve_normal_equations(units, agreeing(units, guess, guess_widening * unit_tolerance),
                                x)) {
        return {};
    }
    return agreeing(units, x, unit_tolerance);
}

std::optional<unit_fit> fit_units(const std::vector<unit_match>& units, double unit_tolerance) {
    if (units.size() < sample_size) {
        return std::nullopt;
    }
    // The same draws every time, so that a pair always aligns the same way.
    std::mt19937 random(1);
    std::uniform_int_distribution<std::size_t> pick(0, units.size() - 1);
    std::vector<std::size_t> best;
    const auto share = [&] { return static_cast<double>(best.size()) / units.size(); };
    int draws = most_draws;
    for (int draw = 0; draw < draws; ++draw) {
        const unit_match& a = units[pick(random)];
        const unit_match& b = units[pick(random)];
        if (std::abs(a.u - b.u) < least_guess_spread) {
            continue;
        }
        std::vector<std::size_t> support = guessed_support(units, a, b, unit_tolerance);
        if (weight_of(units, support) > weight_of(units, best)) {
            best = polished(units, std::move(support), unit_tolerance);
            draws = std::min(draws, draws_for(share(), guess_size));
        }
    }
    // Samples of five find the corrections far from level that guesses miss.
    std::vector<unit_match> sample(sample_size);
    draws = draws_for(share(), sample_size);
    for (int draw = 0; draw < draws; ++draw) {
        for (unit_match& each : sample) {
            each = units[pick(random)];
        }
        parameters x;
        if (!solve_least_squares(sample, x)) {
            continue;
        }
        std::vector<std::size_t> support = agreeing(units, x, unit_tolerance);
        if (weight_of(units, support) > weight_of(units, best)) {
            best = std::move(support);
            draws = std::min(draws, draws_for(share(), sample_size));
        }
    }
    parameters x;
    for (int round = 0; round < refinements; ++round) {
        if (!solve_least_squares(chosen(units, best), x)) {
            return std::nullopt;
        }
        best = agreeing(units, x, unit_tolerance);
    }
    if (best.size() < sample_size) {
        return std::nullopt;
    }
    return unit_fit{x, std::move(best)};
}

double squared_errors(const std::vector<unit_match>& units, const std::vector<std::size_t>& which,
                      const parameters& x) {
    double sum = 0;
    for (std::size_t i : which) {
        const double error = predicted_row(x, units[i]) - units[i].left_v;
        sum += error * error;
    }
    return sum;
}

row_fit row_fit_of(const unit_fit& fit, double lens, const point_matches& matches,
                   const unit_frame& frame, const camera_step& step = {}) {
    row_fit result;
    result.found = true;
    result.resampling = correction_of(fit.x, frame.unit);
    result.resampling.lens_distortion = lens;
    result.step = step;
    if (step != camera_step{}) {
        const cv::Matx33d turn = left_pixel_turn(step, frame);
        std::copy(turn.val, turn.val + 9, result.resampling.left_homography.begin());
    }
    for (std::size_t i : fit.inliers) {
        result.inliers.push_back(matches[i]);
    }
    return result;
}

// How well rows line up through lenses of this distortion (or a camera's step), from the
// matches `start` keeps:
// the resampling is fitted to the matches that agree with it, again as it changes; each match
// then scores the more the nearer its rows meet, and nothing beyond a limit, so that strays
// weigh nothing. A lens that bends a pattern's repeats onto each other's rows would otherwise
// win over the true one, so a unique match weighs as it does in the fit.
double rows_score(const std::vector<unit_match>& units, std::vector<std::size_t> start,
                  double unit_tolerance) {
    const double limit = lens_widening * unit_tolerance;
    parameters x;
    for (int round = 0; round < refinements + 1; ++round) {
        if (!solve_normal_equations(units, start, x)) {
            return 0.0;
        }
        start = agreeing(units, x, limit);
    }
    double score = 0;
    for (const unit_match& match : units) {
        const double error = (predicted_row(x, match) - match.left_v) / limit;
        score += (match.repeats ? 1.0 : double{unique_weight}) * std::max(0.0, 1 - error * error);
    }
    return score;
}

// How far more of the row errors a fit with `extra` more parameters explains than the fit
// without them, against what as many parameters explain of the matches' own imprecision (an F
// ratio over `count` matches).
double evidence(double without_errors, double with_errors, std::size_t count, int extra) {
    return (without_errors - with_errors) *
           static_cast<double>(static_cast<int>(count) - sample_size - extra) /
           (extra * std::max(with_errors, std::numeric_limits<double>::min()));
}

// The camera's step `score` rates highest, `from` when none beats it, searched `reach` about it,
// then each step of the search about the best so far, as far as the step before reached.
camera_step best_scoring_step(const std::function<double(const camera_step&)>& score,
                              const camera_step& from, double reach) {
    camera_step best = from;
    double best_score = score(best);
    for (double step : camera_step_steps) {
        if (step > reach) {
            continue;
        }
        const camera_step about = best;
        const int count = static_cast<int>(std::lround(reach / step));
        for (int i = -count; i <= count; ++i) {
            for (int j = -count; j <= count; ++j) {
                const camera_step tried{about.down + i * step, about.forward + j * step};
                const double found = score(tried);
                if (found > best_score) {
                    best_score = found;
                    best = tried;
                }
            }
        }
        reach = step;
    }
    return best;
}

// The most `support` gives the matches' right points paired with other matches' left points at
// random, over a few pairings, so that one unlucky pairing does not set the bar low.
std::size_t most_by_chance(const point_matches& matches,
                           const std::function<std::size_t(const point_matches&)>& support) {
    std::size_t most = 0;
    std::mt19937 random(2);
    for (int pairing = 0; pairing < chance_pairings; ++pairing) {
        std::vector<std::size_t> order(matches.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::shuffle(order.begin(), order.end(), random);
        point_matches shuffled = matches;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            shuffled[i].right_x = matches[order[i]].right_x;
            shuffled[i].right_y = matches[order[i]].right_y;
        }
        most = std::max(most, support(shuffled));
    }
    return most;
}

// The lens `score` rates highest, none when none beats it: each step searches about the best
// so far, as far as the step before reached.
double best_scoring_lens(const std::function<double(double lens)>& score) {
    double best_lens = 0;
    double best_score = score(0);
    double from = strongest_pincushion;
    double to = strongest_barrel;
    for (double step : lens_steps) {
        for (double lens = std::max(strongest_pincushion, from);
             lens <= std::min(strongest_barrel, to) + step / 2; lens += step) {
            const double found = score(lens);
            if (found > best_score) {
                best_score = found;
                best_lens = lens;
            }
        }
        from = best_lens - step;
        to = best_lens + step;
    }
    return best_lens;
}

} // namespace

double row_error(const pair_resampling& resampling, const point_match& match, int width,
                 int height) {
    return resampled_position(resampling, match.right_x, match.right_y, width, height).y -
           resampled_left_position(resampling, match.left_x, match.left_y, width, height).y;
}

row_fit fit_row_model(const point_matches& matches, double tolerance, int width, int height,
                      const camera_step& step) {
    if (matches.size() < sample_size || width <= 0 || height <= 0) {
        return {};
    }
    const unit_frame frame = frame_of(width, height);
    const picture_size size{width, height};
    const std::optional<unit_fit> fit =
        fit_units(units_of(matches, 0, frame, size, size, step), tolerance / frame.unit);
    return fit ? row_fit_of(*fit, 0, matches, frame, step) : row_fit{};
}

std::size_t chance_support(const point_matches& matches, double tolerance, int width, int height,
                           const camera_step& step) {
    return most_by_chance(matches, [&](const point_matches& shuffled) {
        return fit_row_model(shuffled, tolerance, width, height, step).inliers.size();
    });
}

row_fit fit_row_model_through_lenses(const point_matches& matches, const row_fit& flat,
                                     double tolerance, const picture_size& left,
                                     const picture_size& right) {
    if (!flat.found || right.width <= 0 || right.height <= 0 || left.width <= 0 ||
        left.height <= 0) {
        return flat;
    }
    const unit_frame frame = frame_of(right.width, right.height);
    const double unit_tolerance = tolerance / frame.unit;
    const std::vector<unit_match> flat_units = units_of(matches, 0, frame, left, right, flat.step);
    const auto score_of = [&](double lens, const std::vector<std::size_t>& start) {
        if (!lens_distortion(lens, left.width, left.height).unfolds_picture() ||
            !lens_distortion(lens, right.width, right.height).unfolds_picture()) {
            return 0.0;
        }
        return rows_score(units_of(matches, lens, frame, left, right, flat.step), start,
                          unit_tolerance);
    };
    // Every lens is judged from the matches the best fit so far agrees with: at first the fit
    // without one, which leaves out the rim where a strong lens bends rows most, then the fit
    // through the lens found, which takes the rim in.
    pair_resampling through = flat.resampling;
    std::optional<unit_fit> fit;
    std::vector<unit_match> bent_units;
    for (int round = 0; round < lens_rounds; ++round) {
        std::vector<std::size_t> start;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            if (std::abs(row_error(through, matches[i], right.width, right.height)) <=
                lens_widening * tolerance) {
                start.push_back(i);
            }
        }
        const double best_lens =
            best_scoring_lens([&](double lens) { return score_of(lens, start); });
        if (best_lens == 0) {
            return flat;
        }
        bent_units = units_of(matches, best_lens, frame, left, right, flat.step);
        fit = fit_units(bent_units, unit_tolerance);
        if (!fit) {
            return flat;
        }
        through = row_fit_of(*fit, best_lens, matches, frame, flat.step).resampling;
    }
    if (fit->inliers.size() < flat.inliers.size()) {
        return flat;
    }
    // A lens is worth straightening for only when, on the matches it lines up, it explains far
    // more of the row errors than a fit without it can, beyond what one more parameter explains
    // of the matches' own imprecision.
    parameters flat_x;
    if (!solve_least_squares(chosen(flat_units, fit->inliers), flat_x)) {
        return row_fit_of(*fit, through.lens_distortion, matches, frame, flat.step);
    }
    if (evidence(squared_errors(flat_units, fit->inliers, flat_x),
                 squared_errors(bent_units, fit->inliers, fit->x), fit->inliers.size(),
                 1) < least_lens_evidence) {
        return flat;
    }
    return row_fit_of(*fit, through.lens_distortion, matches, frame, flat.step);
}

row_fit fit_row_model_after_camera_step(const point_matches& matches, const row_fit& fit,
                                        double tolerance, const picture_size& left,
                                        const picture_size& right) {
    if (!fit.found || fit.step != camera_step{} || right.width <= 0 || right.height <= 0 ||
        left.width <= 0 || left.height <= 0) {
        return fit;
    }
    const auto unique_in = [](const point_matches& which) {
        return static_cast<double>(std::count_if(which.begin(), which.end(),
                                                 [](const point_match& m) { return !m.repeats; }));
    };
    const double unique_before = unique_in(fit.inliers);
    const auto enough_gain = [&](double unique_after) {
        return unique_after >= unique_before * (1 + least_step_gain) &&
               unique_after >= unique_before + least_step_details;
    };
    // Where the fit already lines up nearly every unique detail, no step could line up enough
    // more: most pairs need no search.
    if (!enough_gain(unique_in(matches))) {
        return fit;
    }
    const unit_frame frame = frame_of(right.width, right.height);
    const double unit_tolerance = tolerance / frame.unit;
    const double lens = fit.resampling.lens_distortion;
    // Every step is judged from the matches the fit without one agrees with, which leaves out
    // the near things whose rows a step moves most.
    std::vector<std::size_t> start;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (std::abs(row_error(fit.resampling, matches[i], right.width, right.height)) <=
            lens_widening * tolerance) {
            start.push_back(i);
        }
    }
    const std::vector<unit_match> flat_units = units_of(matches, lens, frame, left, right);
    const camera_step step = best_scoring_step(
        [&](const camera_step& tried) {
            return rows_score(turned_for(flat_units, tried), start, unit_tolerance);
        },
        {}, largest_camera_step);
    if (step == camera_step{}) {
        return fit;
    }
    const std::vector<unit_match> stepped_units = turned_for(flat_units, step);
    const std::optional<unit_fit> stepped = fit_units(stepped_units, unit_tolerance);
    if (!stepped) {
        return fit;
    }
    // Two more parameters let a fit gather some of a pattern's repeats on other rows: what the
    // step lines up must be details that are unique.
    const double unique_after = static_cast<double>(
        std::count_if(stepped->inliers.begin(), stepped->inliers.end(),
                      [&](std::size_t i) { return !stepped_units[i].repeats; }));
    if (!enough_gain(unique_after)) {
        return fit;
    }
    parameters flat_x;
    if (solve_least_squares(chosen(flat_units, stepped->inliers), flat_x) &&
        evidence(squared_errors(flat_units, stepped->inliers, flat_x),
                 squared_errors(stepped_units, stepped->inliers, stepped->x),
                 stepped->inliers.size(), camera_step_parameters) < least_lens_evidence) {
        return fit;
    }
    return row_fit_of(*stepped, lens, matches, frame, step);
}

row_fit refit_camera_step(const point_matches& matches, const row_fit& found, double tolerance,
                          const picture_size& left, const picture_size& right) {
    if (!found.found || found.step == camera_step{} || right.width <= 0 || right.height <= 0 ||
        left.width <= 0 || left.height <= 0) {
        return {};
    }
    const unit_frame frame = frame_of(right.width, right.height);
    const double unit_tolerance = tolerance / frame.unit;
    const double lens = found.resampling.lens_distortion;
    const std::vector<unit_match> straight_units = units_of(matches, lens, frame, left, right);
    const std::optional<unit_fit> near =
        fit_units(turned_for(straight_units, found.step), unit_tolerance);
    if (!near) {
        return {};
    }
    const camera_step step = best_scoring_step(
        [&](const camera_step& tried) {
            return rows_score(turned_for(straight_units, tried), near->inliers, unit_tolerance);
        },
        found.step, camera_step_steps[0]);
    const std::optional<unit_fit> fit = fit_units(turned_for(straight_units, step), unit_tolerance);
    return fit ? row_fit_of(*fit, lens, matches, frame, step) : row_fit{};
}

namespace {

// How many unique details lie within `tolerance` of the epipolar geometry fitted robustly to the
// matches, and that geometry. A detail that repeats may be paired a repeat away along its line
// as well as in place, and a board of squares lies on a plane, for which any of many geometries
// hold: what they agree on says little.
std::size_t epipolar_fit_support(const point_matches& matches, double tolerance,
                                 cv::Mat& fundamental) {
    if (matches.size() < 8) {
        return 0;
    }
    std::vector<cv::Point2d> left_points;
    std::vector<cv::Point2d> right_points;
    for (const point_match& match : matches) {
        left_points.emplace_back(match.left_x, match.left_y);
        right_points.emplace_back(match.right_x, match.right_y);
    }
    std::vector<std::uint8_t> agreeing;
    fundamental = cv::findFundamentalMat(left_points, right_points, cv::FM_RANSAC, tolerance, 0.999,
                                         agreeing);
    if (fundamental.rows != 3 || fundamental.cols != 3) {
        return 0;
    }
    std::size_t unique = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        unique += agreeing[i] != 0 && !matches[i].repeats ? 1 : 0;
    }
    return unique;
}

} // namespace

epipolar_fit fit_row_model_from_epipole(const point_matches& matches, double tolerance,
                                        const picture_size& left, const picture_size& right) {
    epipolar_fit result;
    if (right.width <= 0 || right.height <= 0 || left.width <= 0 || left.height <= 0) {
        return result;
    }
    cv::Mat fundamental;
    result.agreeing = epipolar_fit_support(matches, tolerance, fundamental);
    if (result.agreeing == 0) {
        return result;
    }
    // Where the left picture sees the right camera: what the geometry leaves unmoved there.
    cv::Mat epipole;
    cv::SVD::solveZ(fundamental, epipole);
    const unit_frame frame = frame_of(right.width, right.height);
    const double x = epipole.at<double>(0);
    const double y = epipole.at<double>(1);
    const double w = epipole.at<double>(2);
    // The line to the other camera, in the left camera's terms, up to its sign: (u, v, f) where
    // (u, v) is the epipole in units, or (x, y, 0) for one at infinity.
    const double across = x - frame.centre_x * w;
    if (std::abs(across) <= std::numeric_limits<double>::epsilon() * std::abs(x)) {
        return result;
    }
    result.step = {(y - frame.centre_y * w) / across, assumed_focal * frame.unit * w / across};
    if (std::abs(result.step.down) > largest_epipolar_step ||
        std::abs(result.step.forward) > largest_epipolar_step) {
        return result;
    }
    const std::optional<unit_fit> fit =
        fit_units(units_of(matches, 0, frame, left, right, result.step), tolerance / frame.unit);
    if (fit) {
        result.fit = row_fit_of(*fit, 0, matches, frame, result.step);
    }
    return result;
}

std::size_t chance_epipolar_support(const point_matches& matches, double tolerance) {
    return most_by_chance(matches, [&](const point_matches& shuffled) {
        cv::Mat unused;
        return epipolar_fit_support(shuffled, tolerance, unused);
    });
}

row_fit confirm_lens(const point_matches& matches, const row_fit& searched, double coarse_lens,
                     double tolerance, const picture_size& left, const picture_size& right) {
    const double lens = searched.resampling.lens_distortion;
    if (!searched.found || lens == 0 || coarse_lens == 0 || lens == coarse_lens ||
        right.width <= 0 || right.height <= 0) {
        return searched;
    }
    const unit_frame frame = frame_of(right.width, right.height);
    const std::vector<unit_match> coarse_units =
        units_of(matches, coarse_lens, frame, left, right, searched.step);
    const std::optional<unit_fit> coarse = fit_units(coarse_units, tolerance / frame.unit);
    if (!coarse) {
        return searched;
    }
    // Both fits judged on the matches the searched lens lines up.
    std::vector<std::size_t> lined_up;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (std::abs(row_error(searched.resampling, matches[i], right.width, right.height)) <=
            tolerance) {
            lined_up.push_back(i);
        }
    }
    parameters coarse_x;
    parameters searched_x;
    const std::vector<unit_match> searched_units =
        units_of(matches, lens, frame, left, right, searched.step);
    if (!solve_least_squares(chosen(coarse_units, lined_up), coarse_x) ||
        !solve_least_squares(chosen(searched_units, lined_up), searched_x) ||
        evidence(squared_errors(coarse_units, lined_up, coarse_x),
                 squared_errors(searched_units, lined_up, searched_x), lined_up.size(),
                 1) >= least_lens_evidence) {
        return searched;
    }
    return row_fit_of(*coarse, coarse_lens, matches, frame, searched.step);
}

} // namespace plexa
