/*
 * Draws picture pairs pixel by pixel and checks where refine_matches places detail on patterns
 * that repeat exactly and on random noise. Coarse matches are laid on a grid, each set off the
 * true shift by one pixel in x and y, and each match that comes back must lie within 0.05 pixel of
 * the truth. A repeating pattern may lose matches, while noise must keep them all.
 */
#include "align/match_refinement.h"
#include "stereo_scene_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace plexa {
namespace {

using testing::set_grey;

Bitmap drawn(int width, int height, const std::function<std::uint8_t(int x, int y)>& shade) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            set_grey(picture, x, y, shade(x, y));
        }
    }
    return picture;
}

// Coarse matches spread over the picture, each a pixel off where the right picture shows its
// detail, as a reduced copy leaves them.
point_matches coarse_matches(int dx, int dy) {
    point_matches matches;
    // The steps are odd, so neighbouring points fall on different phases of the two-pixel
    // checkerboard. The last point is at 270, 193, still 40 pixels or more from each edge of a 320
    // by 240 picture.
    for (int y = 40; y < 200; y += 17) {
        for (int x = 40; x < 280; x += 23) {
            matches.push_back({double(x), double(y), double(x + dx + 1), double(y + dy - 1)});
        }
    }
    return matches;
}

TEST(MatchRefinement, ADetailOfAPatternThatRepeatsExactlyIsNotPlacedAtARepeat) {
    std::mt19937 random(3);
    Bitmap noise(320, 240);
    for (std::size_t i = 0; i < noise.byte_count(); i += 3) {
        noise.data()[i] = noise.data()[i + 1] = noise.data()[i + 2] =
            static_cast<std::uint8_t>(random());
    }
    const auto shifted = [&](int dx, int dy) {
        return drawn(320, 240, [&](int x, int y) {
            // Detail at 40, 40 of the noise appears at 42, 39 for a shift of 2, -1. The clamp
            // repeats the edge pixels where the shift reads past the picture.
            return noise.scan_line(std::clamp(y - dy, 0, 239))[std::clamp(x - dx, 0, 319) * 3];
        });
    };
    struct repeat_case {
        const char* name;
        Bitmap left, right;
        int dx, dy;
        // Whether the detail can be told from its repeats at all.
        bool distinct;
    };
    const auto checkerboard = [](int square) {
        return drawn(320, 240, [=](int x, int y) {
            return static_cast<std::uint8_t>((x / square + y / square) % 2 ? 200 : 40);
        });
    };
    const auto stripes = drawn(
        320, 240, [](int x, int) { return static_cast<std::uint8_t>(x % 3 == 0 ? 220 : 60); });
    const repeat_case cases[] = {
        {"one-pixel checkerboard", checkerboard(1), checkerboard(1), 0, 0, false},
        {"two-pixel checkerboard", checkerboard(2), checkerboard(2), 0, 0, false},
        {"upright stripes", stripes, stripes, 0, 0, false},
        {"noise", noise, noise, 0, 0, true},
        {"noise shifted", noise, shifted(2, -1), 2, -1, true},
    };
    for (const repeat_case& each : cases) {
        SCOPED_TRACE(each.name);
        const point_matches coarse = coarse_matches(each.dx, each.dy);
        const point_matches refined = refine_matches(each.left, each.right, coarse, 4);
        // On the one-pixel checkerboard the coarse error of one right and one up is itself an
        // exact repeat, so a match left there looks perfect and must be dropped or moved to the
        // truth. An empty result passes this loop.
        for (const point_match& match : refined) {
            EXPECT_NEAR(match.dx(), each.dx, 0.05) << match.left_x << "," << match.left_y;
            EXPECT_NEAR(match.dy(), each.dy, 0.05) << match.left_x << "," << match.left_y;
        }
        if (each.distinct) {
            EXPECT_EQ(refined.size(), coarse.size());
        }
    }
}

} // namespace
} // namespace plexa
