#include "align/dense_parallax.h"
#include "align/pair_alignment.h"
#include "align/pair_resampling.h"
#include "align/resampling_map.h"
#include "compose/composer.h"
#include "stereo_scene_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace plexa {
namespace {

using testing::make_pair;
using testing::stereo_pair;
using testing::view_change;

TEST(VerticalCorrection, OnlyAMoveOfATenthOfAPixelOrMoreIsWorthResampling) {
    struct resampling_case {
        pair_resampling resampling;
        bool needed;
    };
    // On a picture 2000 wide, a keystone of 0.00005 moves its right edge by about 0.05 pixels.
    const resampling_case cases[] = {
        {{}, false},
        {{0, 1, 0, 0, 17.4}, false},
        {{0, 1, 0, 0, -0.3}, false},
        {{0.005, 1, 0, 0, 0}, false},
        {{0.01, 1, 0, 0, 0}, true},
        {{-0.3, 1, 0, 0, 2}, true},
        {{0, 1.00008, 0, 0, 0}, false},
        {{0, 1.0002, 0, 0, 0}, true},
        {{0, 1, 0.00005, 0, 0}, false},
        {{0, 1, 0.0003, 0, 0}, true},
        {{0, 1, 0, -0.0003, 0}, true},
        // A lens of 0.00003 moves the corners by about 0.05 pixels, in both pictures.
        {{0, 1, 0, 0, 0, 0.00003}, false},
        {{0, 1, 0, 0, 0, -0.0002}, true},
        // The left picture mapped too: moved a twentieth of a pixel along its rows, then a
        // third.
        {{0, 1, 0, 0, 0, 0, {1, 0, 0.05, 0, 1, 0, 0, 0, 1}}, false},
        {{0, 1, 0, 0, 0, 0, {1, 0, 0, 0, 1, 0.3, 0, 0, 1}}, true},
        {{0, 1, 0, 0, 0, 0, {1, 0.001, 0, 0, 1, 0, 0, 0, 1}}, true},
    };
    for (const resampling_case& each : cases) {
        SCOPED_TRACE(resampling_summary(each.resampling));
        EXPECT_EQ(needs_resampling(each.resampling, 2000, 1334), each.needed);
    }
}

TEST(VerticalCorrection, TakesPointsWhereItsDescriptionSays) {
    pair_resampling turned;
    turned.rotation_degrees = 90;
    // Half the width is the unit: (u, v) = (1, 0) is the middle of the right edge.
    const picture_position edge = resampled_position(turned, 199.5, 49.5, 200, 100);
    EXPECT_NEAR(edge.x, 99.5, 1e-9);
    EXPECT_NEAR(edge.y, 149.5, 1e-9); // clockwise: the right edge goes down
    pair_resampling keystone;
    keystone.keystone_x = 0.5;
    keystone.row_offset = 3;
    // d = 1.5 at the right edge: heights there shrink to two thirds.
    const picture_position corner = resampled_position(keystone, 199.5, 99.5, 200, 100);
    EXPECT_NEAR(corner.x, 99.5 + 100 / 1.5, 1e-9);
    EXPECT_NEAR(corner.y, 49.5 + 50 / 1.5 + 3, 1e-9);
    pair_resampling lens;
    lens.lens_distortion = 0.1;
    lens.row_offset = 3;
    // What a barrel lens shows at r = 1 lies at 1 / 0.9, in either picture; only the right one
    // moves on.
    const picture_position right = resampled_position(lens, 199.5, 49.5, 200, 100);
    const picture_position left = resampled_left_position(lens, 199.5, 49.5, 200, 100);
    EXPECT_NEAR(right.x, 99.5 + 100 / 0.9, 1e-9);
    EXPECT_NEAR(right.y, 49.5 + 3, 1e-9);
    EXPECT_NEAR(left.x, 99.5 + 100 / 0.9, 1e-9);
    EXPECT_NEAR(left.y, 49.5, 1e-9);
    // The left picture's own map acts once its lens is straightened.
    pair_resampling left_mapped = lens;
    left_mapped.left_homography = {2, 0, 1, 0, 1, -4, 0, 0.01, 1};
    const picture_position mapped = resampled_left_position(left_mapped, 199.5, 49.5, 200, 100);
    const double straight_x = 99.5 + 100 / 0.9;
    EXPECT_NEAR(mapped.x, (2 * straight_x + 1) / (0.01 * 49.5 + 1), 1e-9);
    EXPECT_NEAR(mapped.y, (49.5 - 4) / (0.01 * 49.5 + 1), 1e-9);
    EXPECT_EQ(resampled_position(left_mapped, 199.5, 49.5, 200, 100).x, right.x);
}

TEST(VerticalCorrection, StraighteningBothPicturesTakesOutTheirLensesDistortion) {
    // A smooth scene, and the same scene as a lens shows it: each pixel seen at distance r
    // shows what lies at r / (1 - distortion r^2).
    for (const double distortion : {0.12, -0.04}) {
        SCOPED_TRACE(distortion);
        const int width = 320;
        const int height = 240;
        cv::Mat scene(height, width, CV_8UC3);
        cv::RNG random(7);
        random.fill(scene, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(255));
        cv::GaussianBlur(scene, scene, cv::Size(0, 0), 3);
        cv::normalize(scene, scene, 0, 255, cv::NORM_MINMAX);
        cv::Mat to_scene(height, width, CV_32FC2);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double u = (x - (width - 1) / 2.0) / (width / 2.0);
                const double v = (y - (height - 1) / 2.0) / (width / 2.0);
                const double factor = 1 / (1 - distortion * (u * u + v * v));
                to_scene.at<cv::Vec2f>(y, x) =
                    cv::Vec2f(static_cast<float>((width - 1) / 2.0 + u * factor * width / 2.0),
                              static_cast<float>((height - 1) / 2.0 + v * factor * width / 2.0));
            }
        }
        Bitmap seen(width, height);
        cv::Mat seen_view(height, width, CV_8UC3, seen.data(), seen.row_bytes());
        cv::remap(scene, seen_view, to_scene, cv::noArray(), cv::INTER_CUBIC, cv::BORDER_REPLICATE);

        pair_resampling lens;
        lens.lens_distortion = distortion;
        ASSERT_TRUE(needs_resampling(lens, width, height));
        Bitmap left;
        Bitmap right;
        apply_resampling(seen, seen, lens, left, right);
        ASSERT_FALSE(left.empty());
        EXPECT_EQ(left, right);
        // Straightened, the pair shows the scene again where both cover it (a pincushion lens
        // shows less than the whole, which is cut away), but for resampling twice.
        const int first_column = (width - left.width()) / 2;
        const int first_row = (height - left.height()) / 2;
        double total = 0;
        int worst = 0;
        for (int y = 0; y < left.height(); ++y) {
            for (int x = 0; x < left.width() * 3; ++x) {
                const int difference =
                    std::abs(left.scan_line(y)[x] -
                             scene.ptr<std::uint8_t>(y + first_row)[x + first_column * 3]);
                total += difference;
                worst = std::max(worst, difference);
            }
        }
        EXPECT_LT(total / (left.width() * 3.0 * left.height()), 1.0);
        EXPECT_LE(worst, 12);
    }
}

TEST(VerticalCorrection, AlignedTurnedPairsComposeWithCoincidingLayersCroppedToTheSharedArea) {
    struct turn_case {
        double turn_degrees, scale;
        int dx, dy;
    };
    const turn_case cases[] = {{2.0, 1.0, 6, -4}, {-1.0, 1.02, -9, 5}, {0.4, 0.98, 0, 11}};
    for (const turn_case& each : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "turned " << each.turn_degrees << " scaled " << each.scale << " shifted "
                     << each.dx << "," << each.dy);
        view_change change{each.dx, each.dy};
        change.turn_degrees = each.turn_degrees;
        change.scale = each.scale;
        const stereo_pair pair = make_pair(1200, 800, change);
        const alignment_result result = align_pair(pair.left, pair.right);
        SCOPED_TRACE(resampling_summary(result.resampling));
        ASSERT_TRUE(result.matched);
        ASSERT_TRUE(result.turned_or_scaled);
        EXPECT_NEAR(result.rotation_degrees, each.turn_degrees, 0.02);
        EXPECT_NEAR(result.scale, each.scale, 0.0005);

        layer_corrections plain = result.corrections;
        Bitmap uncorrected;
        compose_anaglyph(pair.left, pair.right, plain, uncorrected);
        layer_corrections corrections = result.corrections;
        Bitmap corrected;
        compose_resampled_view(pair.left, pair.right, result.resampling, corrections,
                                   corrected, view_style{});
        // What the corrected right picture does not cover is cut off, and nothing else: the
        // shared area loses at most what the turn, the change of size and the shifts take.
        const double turn = std::abs(each.turn_degrees) * 3.14159265 / 180;
        const double lost_x = std::abs(each.dx) + 800 * turn + 1200 * std::abs(each.scale - 1);
        const double lost_y = std::abs(each.dy) + 1200 * turn + 800 * std::abs(each.scale - 1);
        EXPECT_LE(corrected.width(), 1200);
        EXPECT_GT(corrected.width(), 1200 - 2 * lost_x - 4);
        EXPECT_LT(corrected.height(), 800);
        EXPECT_GT(corrected.height(), 800 - 2 * lost_y - 4);
        // Resampled edges differ a little; turned ones everywhere.
        EXPECT_LT(testing::mean_red_green_distance(corrected), 6.0);
        EXPECT_GT(testing::mean_red_green_distance(uncorrected), 4 * testing::mean_red_green_distance(corrected));
    }
}

// Mapping the left picture onto the right one lines the pair up as well as mapping the right one
// onto the left: the corrected pair shows the same scene in both layers.
TEST(VerticalCorrection, MappingTheLeftPictureInsteadComposesWithCoincidingLayers) {
    view_change change{6, -4};
    change.turn_degrees = 2.0;
    change.scale = 1.01;
    const stereo_pair pair = make_pair(1200, 800, change);
    const alignment_result result = align_pair(pair.left, pair.right);
    ASSERT_TRUE(result.matched);
    ASSERT_TRUE(result.turned_or_scaled);
    pair_resampling left_mapped;
    const cv::Matx33d to_right = pixel_map(result.resampling, 1200, 800).inv();
    for (int i = 0; i < 9; ++i) {
        left_mapped.left_homography[static_cast<std::size_t>(i)] = to_right(i / 3, i % 3);
    }
    SCOPED_TRACE(resampling_summary(result.resampling));
    EXPECT_TRUE(needs_resampling(left_mapped, 1200, 800));
    layer_corrections plain = result.corrections;
    Bitmap uncorrected;
    compose_anaglyph(pair.left, pair.right, plain, uncorrected);
    // The whole-pixel shift that sets the window acts on top as it does on any pair.
    layer_corrections corrections = result.corrections;
    Bitmap corrected;
    compose_resampled_view(pair.left, pair.right, left_mapped, corrections, corrected,
                           view_style{});
    // What the mapped left picture does not cover is cut off, and nothing else.
    EXPECT_LT(corrected.width(), 1200);
    EXPECT_GT(corrected.width(), 1200 - 2 * (6 + 800 * 0.035 + 12) - 4);
    EXPECT_LT(corrected.height(), 800);
    EXPECT_GT(corrected.height(), 800 - 2 * (4 + 1200 * 0.035 + 8) - 4);
    EXPECT_LT(testing::mean_red_green_distance(corrected), 6.0);
    EXPECT_GT(testing::mean_red_green_distance(uncorrected),
              4 * testing::mean_red_green_distance(corrected));
    // The scene's depth is measured on the pair as corrected, whichever picture is mapped.
    change.block = true;
    change.block_dx = -14;
    const stereo_pair deep = make_pair(1200, 800, change);
    const parallax_range right_mapped =
        estimate_parallax(deep.left, deep.right, result.resampling, -30, 30);
    const parallax_range both = estimate_parallax(deep.left, deep.right, left_mapped, -30, 30);
    ASSERT_TRUE(right_mapped.found);
    ASSERT_TRUE(both.found);
    EXPECT_NEAR(both.nearest, right_mapped.nearest, right_mapped.reduction);
    EXPECT_NEAR(both.farthest, right_mapped.farthest, right_mapped.reduction);
    EXPECT_GT(right_mapped.nearest - right_mapped.farthest, 10);
}

TEST(VerticalCorrection, PairsThatNeedOnlyShiftsComposeByteForByteAsWithoutIt) {
    const view_change changes[] = {{7, 3}, {-12, -5}, {0, 0}};
    for (const view_change& change : changes) {
        const stereo_pair pair = make_pair(960, 640, change);
        const alignment_result result = align_pair(pair.left, pair.right);
        ASSERT_TRUE(result.matched);
        EXPECT_EQ(result.resampling, pair_resampling{});
        layer_corrections plain_corrections = result.corrections;
        Bitmap plain;
        compose_anaglyph(pair.left, pair.right, plain_corrections, plain);
        layer_corrections corrections = result.corrections;
        Bitmap corrected;
        compose_resampled_view(pair.left, pair.right, result.resampling, corrections,
                                   corrected, view_style{});
        EXPECT_EQ(corrections, plain_corrections);
        ASSERT_EQ(corrected.byte_count(), plain.byte_count());
        EXPECT_TRUE(std::equal(plain.data(), plain.data() + plain.byte_count(), corrected.data()));
    }
}

// The largest upright rectangle inside a rectangle turned about its middle, and inside the
// rectangle as it was: its width and height.
std::pair<double, double> largest_in_turned(double width, double height, double turn_degrees) {
    const double turn = turn_degrees * std::numbers::pi / 180;
    const double s = std::abs(std::sin(turn));
    const double c = std::abs(std::cos(turn));
    const double longer = std::max(width, height);
    const double shorter = std::min(width, height);
    double found_width = 0;
    double found_height = 0;
    if (shorter <= 2 * s * c * longer) {
        // Thin enough that the rectangle's corners touch the turned one's long sides only.
        const double half = shorter / 2;
        found_width = width >= height ? half / s : half / c;
        found_height = width >= height ? half / c : half / s;
    } else {
        const double cos_double = c * c - s * s;
        found_width = (width * c - height * s) / cos_double;
        found_height = (height * c - width * s) / cos_double;
    }
    return {std::min(found_width, width), std::min(found_height, height)};
}

TEST(VerticalCorrection, TheSharedAreaIsTheLargestUprightRectangleBothPicturesCover) {
    struct area_case {
        int width, height;
        double turn_degrees;
    };
    const area_case cases[] = {
        {800, 600, 0},  {800, 600, 3},   {800, 600, -6},  {800, 600, 10},   {800, 600, -12},
        {800, 600, 15}, {800, 600, -15}, {1200, 400, 10}, {1200, 400, -15}, {600, 800, 14},
        {800, 600, 30}, {800, 600, 90},  {800, 600, 180},
    };
    for (const area_case& each : cases) {
        SCOPED_TRACE(::testing::Message()
                     << each.width << "x" << each.height << " turned " << each.turn_degrees);
        // Each left pixel says where it lies, so that the crop's place can be read off it.
        Bitmap left(each.width, each.height);
        for (int y = 0; y < each.height; ++y) {
            for (int x = 0; x < each.width; ++x) {
                std::uint8_t* pixel = left.scan_line(y) + x * 3;
                pixel[0] = static_cast<std::uint8_t>(x & 255);
                pixel[1] = static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4));
                pixel[2] = static_cast<std::uint8_t>(y & 255);
            }
        }
        Bitmap right(each.width, each.height);
        right.fill(128);
        pair_resampling turned;
        turned.rotation_degrees = each.turn_degrees;
        Bitmap left_part;
        Bitmap right_part;
        apply_resampling(left, right, turned, left_part, right_part);
        ASSERT_FALSE(left_part.empty());
        EXPECT_EQ((picture_size{left_part.width(), left_part.height()}),
                  shared_size(left, right, turned));
        EXPECT_EQ(right_part.width(), left_part.width());
        EXPECT_EQ(right_part.height(), left_part.height());

        // Every corner pixel's middle lies inside the right picture once turned back.
        const std::uint8_t* first = left_part.scan_line(0);
        const int first_column = first[0] | ((first[1] & 15) << 8);
        const int first_row = first[2] | ((first[1] >> 4) << 8);
        const double turn = each.turn_degrees * std::numbers::pi / 180;
        const double middle_x = (each.width - 1) / 2.0;
        const double middle_y = (each.height - 1) / 2.0;
        for (const int x : {first_column, first_column + left_part.width() - 1}) {
            for (const int y : {first_row, first_row + left_part.height() - 1}) {
                const double dx = x - middle_x;
                const double dy = y - middle_y;
                const double source_x = std::cos(turn) * dx + std::sin(turn) * dy + middle_x;
                const double source_y = -std::sin(turn) * dx + std::cos(turn) * dy + middle_y;
                EXPECT_GE(source_x, -0.5 - 1e-6) << x << "," << y;
                EXPECT_LE(source_x, each.width - 0.5 + 1e-6) << x << "," << y;
                EXPECT_GE(source_y, -0.5 - 1e-6) << x << "," << y;
                EXPECT_LE(source_y, each.height - 0.5 + 1e-6) << x << "," << y;
            }
        }
        // As large as the largest rectangle but for a pixel's rounding along each side; a
        // slightly turned pair's crop keeps within a twentieth of it.
        const auto [largest_width, largest_height] =
            largest_in_turned(each.width, each.height, each.turn_degrees);
        const double pixels = static_cast<double>(left_part.width()) * left_part.height();
        const double at_least = (largest_width - 1) * (largest_height - 1);
        EXPECT_GE(pixels, (std::abs(each.turn_degrees) >= 10 ? 1.0 : 0.95) * at_least);
    }
}

// A one-off composition reads the corrected right picture a band of rows at a time and the left
// one in place; it must give what composing the whole corrected pair gives, in every layout,
// with shifts that crop either side and rows enough for several bands.
TEST(VerticalCorrection, ComposingAsRowsAreReadGivesWhatTheWholeCorrectedPairGives) {
    const stereo_pair pair = make_pair(300, 230, {5, -3});
    pair_resampling turned;
    turned.rotation_degrees = -1.2;
    turned.scale = 1.015;
    turned.keystone_x = 0.01;
    turned.row_offset = 2.5;
    pair_resampling through_lenses = turned;
    through_lenses.lens_distortion = 0.08;
    pair_resampling both_mapped = turned;
    both_mapped.left_homography = {1.01, 0.02, -3, -0.01, 0.99, 2, 0.00004, 0, 1};
    pair_resampling both_through_lenses = both_mapped;
    both_through_lenses.lens_distortion = 0.08;
    for (const pair_resampling& resampling :
         {turned, through_lenses, both_mapped, both_through_lenses}) {
        Bitmap left_part;
        Bitmap right_part;
        apply_resampling(pair.left, pair.right, resampling, left_part, right_part);
        ASSERT_FALSE(right_part.empty());
        for (const viewing_layout layout : viewing_layouts) {
            for (const layer_corrections& shifts :
                 {layer_corrections{0, 0, 0, 0}, layer_corrections{3, -2, -7, 4}}) {
                SCOPED_TRACE(::testing::Message() << resampling_summary(resampling) << ' '
                                                  << viewing_layout_label(layout) << " red_x "
                                                  << shifts.red_x_correction);
                const view_style style{anaglyph_glasses::red_cyan, colour_method::dubois, layout};
                layer_corrections whole_corrections = shifts;
                Bitmap whole;
                compose_view(left_part, right_part, whole_corrections, whole, style);
                layer_corrections read_corrections = shifts;
                Bitmap read;
                compose_resampled_view(pair.left, pair.right, resampling, read_corrections, read,
                                       style);
                EXPECT_EQ(read_corrections, whole_corrections);
                EXPECT_EQ(read, whole);
            }
        }
    }
}

} // namespace
} // namespace plexa
