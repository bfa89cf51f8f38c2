#pragma once

#include "align/point_match.h"
#include "align/pair_resampling.h"

namespace plexa {

// Hand-held pairs are turned against each other by a few degrees at most, rigs by less; a
// picture turned further is no view of the scene from beside the other one (an upright
// picture against one lying on its side, a copy upside down), and lining it up would keep
// little of either. The fits find any turn, so that it can be told.
constexpr double largest_turn_degrees = 15;

// How the camera stepped between the two shots beyond stepping to the right, for each unit it
// stepped to the right: down (negative: up) and forward into the scene. A rig's cameras step
// straight across; a pair taken by hand, one shot after the other, seldom does.
struct camera_step {
    double down = 0;
    double forward = 0;

    friend bool operator==(const camera_step&, const camera_step&) = default;
};

struct row_fit {
    bool found = false;
    // Takes each matched detail of the right picture to its row in the left one.
    pair_resampling resampling;
    point_matches inliers;
    // What `resampling.left_homography` turns the left view for.
    camera_step step;
};

// Fits the resampling to the matches robustly, by rows alone: horizontal positions differ with
// depth, rows do not, so rows show a turn, a change of size or a keystone between the views
// undisturbed by the scene's depth, however flat or deep it is. Matches farther than
// `tolerance` pixels from the best-supported resampling are left out, and the resampling is
// refined on the rest; in that support a match that repeats weighs a quarter of a unique one,
// since a pattern's details paired a repeat away support a fit a repeat away. `width` and
// `height` are the right picture's.
// With a camera's `step`, the left view is turned for it first.
row_fit fit_row_model(const point_matches& matches, double tolerance, int width, int height,
                      const camera_step& step = {});

// How many of the matches a resampling fitted as fit_row_model does gathers by chance alone: the
// matches' right points are paired with other matches' left points at random, and fitted. Many
// matches, or a loose tolerance, let some resampling gather more of any matches than a few; the
// support of a true resampling stands far above this.
// With a camera's `step`, the left view is turned for it first.
std::size_t chance_support(const point_matches& matches, double tolerance, int width, int height,
                           const camera_step& step = {});

// Looks for the lenses' radial distortion (the same in both cameras) that, taken out of both
// pictures, lines the matches' rows up clearly better than `flat`, the fit without it (for the
// camera's step it found, if any), does;
// when there is none, `flat` comes back as it is. Cheap lenses bend rows near the picture's
// rim by several pixels, differently in each view wherever the scene's depth moves a detail
// across, so a turn or keystone alone leaves them apart. Lenses are judged as the fit is, a
// unique match weighing as much as four that repeat.
row_fit fit_row_model_through_lenses(const point_matches& matches, const row_fit& flat,
                                     double tolerance, const picture_size& left,
                                     const picture_size& right);

// The fit through the lens `coarse_lens` (found on the coarse matches, many more than these)
// unless `searched`, the fit through the lens searched on these, lines their rows up clearly
// better than it, as lenses are judged; `searched` as it is when it has no lens.
row_fit confirm_lens(const point_matches& matches, const row_fit& searched, double coarse_lens,
                     double tolerance, const picture_size& left, const picture_size& right);

// Looks for a step of the camera between the two shots, beyond the one to the right, that the
// matches' rows show clearly beyond chance: where the second shot was also taken higher, lower
// or nearer the scene, near and far things lie on rows apart by different amounts, which no map
// of the right picture alone undoes. The left view is then turned as a camera turns (the least
// turn that has the line between the two cameras run straight across it) and the right one
// fitted to it; `fit` (with its lenses) comes back as it is when no step shows, or when it has
// one already.
row_fit fit_row_model_after_camera_step(const point_matches& matches, const row_fit& fit,
                                        double tolerance, const picture_size& left,
                                        const picture_size& right);

// Where rows alone fit nothing (the second shot taken much nearer the scene, or turned far
// towards it), the epipolar geometry of the matches says where the left picture sees the other
// camera, and so how the camera stepped; the rows are then fitted for that step. `fit` is not
// found when the step is beyond what the views can be turned for, or no fit holds even so.
struct epipolar_fit {
    // How many unique details (not those that repeat) agree with the epipolar geometry.
    std::size_t agreeing = 0;
    camera_step step;
    row_fit fit;
};
epipolar_fit fit_row_model_from_epipole(const point_matches& matches, double tolerance,
                                        const picture_size& left, const picture_size& right);

// How many unique details the epipolar geometry gathers by chance alone, as chance_support says
// for the fit by rows.
std::size_t chance_epipolar_support(const point_matches& matches, double tolerance);

// The fit for a camera's step already found (on coarser matches), on these matches, the step
// searched again close about it; not found when `found` has no step.
row_fit refit_camera_step(const point_matches& matches, const row_fit& found, double tolerance,
                          const picture_size& left, const picture_size& right);

// How far the resampling leaves the match's right detail below its left one, in pixels.
// `width` and `height` are both pictures'.
double row_error(const pair_resampling& resampling, const point_match& match, int width,
                 int height);

} // namespace plexa
