#include "align/lens_distortion.h"
#include "align/pair_alignment.h"
#include "align/row_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace plexa {
namespace {

constexpr int width = 2000;
constexpr int height = 1334;

// Details of a scene seen through a rig whose right picture needs `resampling`: each lies at a
// parallax of its own, its rows line up once corrected, and it is found a little off, as a
// matcher finds details. `strays` more are paired with unrelated places.
point_matches rig_matches(const pair_resampling& resampling, int agreeing, int strays,
                          unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> across(0, width - 1);
    std::uniform_real_distribution<double> down(0, height - 1);
    std::uniform_real_distribution<double> parallax(20, 200);
    std::normal_distribution<double> found_off(0, 0.2);
    const lens_distortion lens(resampling.lens_distortion, width, height);
    point_matches matches;
    for (int i = 0; i < agreeing; ++i) {
        const double right_x = across(random);
        const double right_y = down(random);
        const picture_position at = resampled_position(resampling, right_x, right_y, width, height);
        const lens_point left = lens.as_seen({at.x + parallax(random), at.y});
        matches.push_back({left.x + found_off(random), left.y + found_off(random), right_x,
                           right_y});
    }
    for (int i = 0; i < strays; ++i) {
        matches.push_back({across(random), down(random), across(random), down(random)});
    }
    std::shuffle(matches.begin(), matches.end(), random);
    return matches;
}

pair_resampling rig_correction(double lens = 0) {
    pair_resampling resampling;
    resampling.rotation_degrees = 0.7;
    resampling.scale = 1.012;
    resampling.keystone_x = 0.004;
    resampling.row_offset = -9;
    resampling.lens_distortion = lens;
    return resampling;
}

// Repeated patterns and scenes with little detail leave most matches wrong; a sample of five
// clean ones is then rarely drawn, a pair of them often.
TEST(RowModel, FindsTheCorrectionWhenFewerThanOneMatchInTenAgree) {
    const pair_resampling truth = rig_correction();
    const point_matches matches = rig_matches(truth, 30, 370, 3);
    const row_fit fit = fit_row_model(matches, 1.0, width, height);
    ASSERT_TRUE(fit.found);
    SCOPED_TRACE(resampling_summary(fit.resampling));
    EXPECT_GE(fit.inliers.size(), 28U);
    EXPECT_NEAR(fit.resampling.rotation_degrees, truth.rotation_degrees, 0.02);
    EXPECT_NEAR(fit.resampling.row_offset, truth.row_offset, 0.5);
    // And the bar for chance stands far below it.
    EXPECT_LT(1.5 * static_cast<double>(chance_support(matches, 1.0, width, height)),
              static_cast<double>(fit.inliers.size()));
}

// A repeating pattern over most of the picture: its details paired a repeat up or down agree
// with a fit a repeat away more often than its true pairings with the true one, which the few
// unique details around the pattern support.
TEST(RowModel, UniqueDetailsOutweighAPatternMatchedARepeatAway) {
    const pair_resampling truth = rig_correction();
    pair_resampling repeat_away = truth;
    repeat_away.row_offset += 30;
    const auto repeating = [](point_matches matches) {
        for (point_match& match : matches) {
            match.repeats = true;
        }
        return matches;
    };
    point_matches matches = rig_matches(truth, 40, 0, 7);
    for (const point_matches& more : {repeating(rig_matches(repeat_away, 70, 0, 8)),
                                      repeating(rig_matches(truth, 20, 100, 9))}) {
        matches.insert(matches.end(), more.begin(), more.end());
    }
    const row_fit fit = fit_row_model(matches, 1.0, width, height);
    ASSERT_TRUE(fit.found);
    SCOPED_TRACE(resampling_summary(fit.resampling));
    EXPECT_NEAR(fit.resampling.row_offset, truth.row_offset, 0.5);
    EXPECT_NEAR(fit.resampling.rotation_degrees, truth.rotation_degrees, 0.02);
    // The pattern's true pairings still count towards the fit.
    EXPECT_GE(fit.inliers.size(), 55U);
}

TEST(RowModel, FindsTheLensesThatBendRowsAndNoneWhereNoneDo) {
    for (const double lens : {0.1, 0.03, -0.02, 0.0}) {
        SCOPED_TRACE(lens);
        const point_matches matches = rig_matches(rig_correction(lens), 150, 50, 5);
        const row_fit flat = fit_row_model(matches, 1.0, width, height);
        ASSERT_TRUE(flat.found);
        const row_fit fit =
            fit_row_model_through_lenses(matches, flat, 1.0, {width, height}, {width, height});
        ASSERT_TRUE(fit.found);
        SCOPED_TRACE(resampling_summary(fit.resampling));
        EXPECT_NEAR(fit.resampling.lens_distortion, lens, 0.003);
        EXPECT_GE(fit.inliers.size(), 145U);
        EXPECT_NEAR(fit.resampling.rotation_degrees, 0.7, 0.05);
    }
}

// The lens found on a few refined details is kept only where they say clearly that it beats the
// one found on many more coarse ones: a few details let a lens search wander.
TEST(RowModel, ALensSearchedOnFewDetailsMustClearlyBeatTheCoarseOne) {
    struct lens_case {
        const char* name;
        double truth;
        double coarse;
        double searched;
        int details;
        double kept;
    };
    const lens_case cases[] = {
        {"a few details, the search off", 0.1, 0.1, 0.13, 24, 0.1},
        {"many details, the coarse lens off", 0.1, 0.07, 0.1, 150, 0.1},
        {"no lens searched", 0.0, 0.05, 0.0, 150, 0.0},
    };
    for (const lens_case& each : cases) {
        SCOPED_TRACE(each.name);
        const point_matches matches = rig_matches(rig_correction(each.truth), each.details, 0, 7);
        row_fit searched;
        searched.found = true;
        searched.resampling = rig_correction(each.searched);
        searched.inliers = matches;
        const row_fit kept =
            confirm_lens(matches, searched, each.coarse, 1.0, {width, height}, {width, height});
        ASSERT_TRUE(kept.found);
        EXPECT_EQ(kept.resampling.lens_distortion, each.kept);
    }
}

} // namespace
} // namespace plexa
