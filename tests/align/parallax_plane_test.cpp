#include "align/parallax_plane.h"

#include <gtest/gtest.h>

#include <vector>

namespace plexa {
namespace {

// An outline whose every third sample was matched elsewhere (far off the surface's plane) still
// gives the surface's plane, from the others only.
TEST(parallax_plane, the_plane_most_samples_lie_on_wins_over_mismatches) {
    std::vector<cv::Point3d> samples;
    std::size_t on_surface = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; x += 3) {
            const double on_plane = 0.5 * x - 0.2 * y + 30;
            const bool mismatched = (x / 3 + y) % 3 == 0;
            samples.emplace_back(x, y, mismatched ? on_plane + 7 + (x % 5) : on_plane);
            on_surface += mismatched ? 0 : 1;
        }
    }
    const std::optional<parallax_plane> plane = fitted_plane(samples, 1.0);
    ASSERT_TRUE(plane.has_value());
    EXPECT_NEAR(plane->a, 0.5, 1e-9);
    EXPECT_NEAR(plane->b, -0.2, 1e-9);
    EXPECT_NEAR(plane->c, 30, 1e-9);
    EXPECT_EQ(plane->kept, on_surface);
    EXPECT_NEAR(plane->at(100, 10), 78, 1e-9) << "told beyond the samples, where a frame cuts";
}

TEST(parallax_plane, too_few_samples_or_none_in_line_give_no_plane) {
    EXPECT_FALSE(fitted_plane({}, 1.0).has_value());
    EXPECT_FALSE(fitted_plane({{0, 0, 1}, {1, 0, 2}}, 1.0).has_value());
    // Three samples on one line fix no plane.
    EXPECT_FALSE(fitted_plane({{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}, 1.0).has_value());
}

} // namespace
} // namespace plexa
