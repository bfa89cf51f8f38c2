/*
 * Checks align_pair against pairs whose shift, turn, scale or depth is known because the tests put
 * it there. Scenes are drawn or rendered, some are then spoiled with blur, exposure, noise and
 * JPEG, and the reported numbers are compared with what went in. A plain shift comes back negated
 * as a cyan correction, a turn or scale as a resampling, and a pair that cannot be lined up as
 * zero corrections with a message. Some tests also compose the anaglyph, to check that the
 * reported numbers fit the picture they lead to.
 */
#include "align/pair_alignment.h"
#include "align/pair_resampling.h"

#include "compose/composer.h"
#include "picture/jpeg_codec.h"
#include "stereo_rig_support.h"
#include "stereo_scene_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::make_pair;
using testing::set_grey;
using testing::stereo_pair;
using testing::view_change;

// Camera-like flaws laid on a view.
struct flaws {
    // The block cases fill these fields by position, so their order matters: {4, 0.7, 30, 85} is
    // noise 4, gain 0.7, lift 30 and JPEG quality 85, with no blur.
    double noise = 0; // standard deviation of added noise, in shades
    double gain = 1;  // exposure: shade * gain + lift
    double lift = 0;
    int jpeg_quality = 0; // 0: no JPEG round trip
    int blur = 0;         // radius of a box blur, as a soft lens or haze gives
};

// One pass of a box blur along rows (or along columns), edges repeated.
void box_blur(Bitmap& picture, int radius, bool along_rows) {
    // Here length is the number of pixels in the direction of the blur and lines the number of
    // rows or columns to go through.
    const int length = along_rows ? picture.width() : picture.height();
    const int lines = along_rows ? picture.height() : picture.width();
    std::vector<int> line(static_cast<std::size_t>(length));
    for (int across = 0; across < lines; ++across) {
        for (int channel = 0; channel < 3; ++channel) {
            // Hides the direction from the loops below: along moves by pixel within a row, or by
            // row within a column. It returns a reference, so the same helper reads and writes.
            const auto at = [&](int along) -> std::uint8_t& {
                return along_rows ? picture.scan_line(across)[along * 3 + channel]
                                  : picture.scan_line(along)[across * 3 + channel];
            };
            // The line is copied before it is overwritten. Summing from the picture itself would
            // mix pixels already blurred into the windows of the ones after them.
            for (int along = 0; along < length; ++along) {
                line[along] = at(along);
            }
            for (int along = 0; along < length; ++along) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    // The clamp repeats the edge pixel, so a window holds 2 * radius + 1 samples
                    // even at the ends and the divisor below is right there too. With radius 3,
                    // pixel 0 counts four times in its own window of seven.
                    sum += line[std::clamp(along + k, 0, length - 1)];
                }
                at(along) = static_cast<std::uint8_t>(sum / (2 * radius + 1));
            }
        }
    }
}

// The steps follow a camera's order: the lens blurs, exposure and noise change the shades, and
// JPEG comes last, so that it compresses the noise as well. The two box passes, along rows and
// then columns, together blur over a square.
void spoil(Bitmap& picture, const flaws& flaws, unsigned seed) {
    if (flaws.blur > 0) {
        box_blur(picture, flaws.blur, true);
        box_blur(picture, flaws.blur, false);
    }
    std::mt19937 random(seed);
    // A normal distribution needs a positive standard deviation, so 1.0 stands in when no noise is
    // asked for. It is then not drawn from.
    std::normal_distribution<double> noise(0.0, flaws.noise > 0 ? flaws.noise : 1.0);
    // Goes byte by byte, so the three channels of a pixel get separate noise and a grey scene
    // comes out slightly coloured.
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        double shade = picture.data()[i] * flaws.gain + flaws.lift;
        if (flaws.noise > 0) {
            shade += noise(random);
        }
        // Rounded and clamped before the cast, because a shade of 260 would otherwise wrap to 4.
        // The bounds are long to match what std::lround returns.
        picture.data()[i] = static_cast<std::uint8_t>(std::clamp(std::lround(shade), 0L, 255L));
    }
    // The round trip decodes into the picture it was encoded from, so the caller sees only the
    // compressed version.
    if (flaws.jpeg_quality > 0) {
        const std::vector<std::uint8_t> bytes = encode_jpeg(picture, flaws.jpeg_quality);
        decode_jpeg(bytes.data(), bytes.size(), picture);
    }
}

std::string describe(const alignment_result& result) {
    const layer_corrections& c = result.corrections;
    char text[512];
    // snprintf cuts a long message at the end of the buffer and still terminates the text, so
    // describe can be used with any result.
    std::snprintf(text, sizeof text,
                  "red %d,%d cyan %d,%d matched %d details %d turn %.3f scale %.4f \"%s\"",
                  c.red_x_correction, c.red_y_correction, c.cyan_x_correction, c.cyan_y_correction,
                  result.matched, result.supporting_details, result.rotation_degrees, result.scale,
                  result.message.c_str());
    return text;
}

// Share of the anaglyph's pixels where the red layer shows the same shade as the cyan one.
double coinciding_share(const Bitmap& anaglyph) {
    std::size_t same = 0;
    for (int row = 0; row < anaglyph.height(); ++row) {
        const std::uint8_t* pixel = anaglyph.scan_line(row);
        for (int column = 0; column < anaglyph.width(); ++column, pixel += 3) {
            // The views compared this way are grey, with equal channels, so bytes 2 and 1 of an
            // anaglyph pixel differ only where the two layers show different shades.
            same += pixel[2] == pixel[1] ? 1 : 0;
        }
    }
    return static_cast<double>(same) / (static_cast<double>(anaglyph.width()) * anaglyph.height());
}

TEST(AlignPair, FlatSceneShiftedAnyWayComposesWithCoincidingLayers) {
    struct shift_case {
        int width, height, dx, dy;
    };
    // The shifts cover both signs, each axis on its own, no shift at all, and larger shifts in
    // larger pictures.
    const shift_case cases[] = {
        {960, 640, 7, 3},  {960, 640, -12, -5},  {960, 640, 0, 0},      {960, 640, 25, 0},
        {960, 640, 0, -9}, {2400, 1600, 23, -9}, {2400, 1600, -41, 17},
    };
    for (const shift_case& each : cases) {
        SCOPED_TRACE(::testing::Message() << each.width << "x" << each.height << " shifted "
                                          << each.dx << "," << each.dy);
        const stereo_pair pair = make_pair(each.width, each.height, {each.dx, each.dy});
        const alignment_result result = align_pair(pair.left, pair.right);
        SCOPED_TRACE(describe(result));
        ASSERT_TRUE(result.matched);
        EXPECT_FALSE(result.turned_or_scaled);
        EXPECT_TRUE(result.message.empty());
        // The whole shift goes to the cyan layer with its sign turned: a scene moved by 7, 3 gives
        // cyan -7, -3 and leaves red at 0, 0. The comparison is exact, as whole-pixel shifts leave
        // nothing to round.
        EXPECT_EQ(result.corrections, (layer_corrections{0, 0, -each.dx, -each.dy}));

        // Composing gets a copy of its own, so the check after it can tell whether
        // compose_anaglyph changed the corrections it was handed.
        layer_corrections corrections = result.corrections;
        Bitmap anaglyph;
        compose_anaglyph(pair.left, pair.right, corrections, anaglyph);
        EXPECT_EQ(corrections, result.corrections);
        // Only the part both views share is kept: 960 by 640 shifted by 7, 3 leaves 953 by 637.
        EXPECT_EQ(anaglyph.width(), each.width - std::abs(each.dx));
        EXPECT_EQ(anaglyph.height(), each.height - std::abs(each.dy));
        // Exact equality is meant. Shifted copies of the same pixels coincide everywhere, and one
        // pixel that differs brings the share below 1.
        EXPECT_EQ(coinciding_share(anaglyph), 1.0);
    }
}

TEST(AlignPair, NearerBlockEndsAtZeroParallaxWithRowsLinedUp) {
    struct block_case {
        int dx, dy, block_dx;
        flaws left_flaws, right_flaws;
        double block_contrast = 1;
    };
    // The block's horizontal shift is always less than the background's, which is what makes it
    // the nearer of the two. The vertical shift is given only once, for the whole view.
    const block_case cases[] = {
        {4, 2, -10, {}, {}},
        {-3, -6, -15, {}, {}},
        {9, 0, 1, {}, {}},
        {4, 3, -11, {6}, {6}},
        {4, -3, -11, {0, 1, 0, 75}, {0, 1, 0, 75}},
        // Differently exposed cameras.
        {-2, 5, -14, {4, 1, 0, 85}, {4, 0.7, 30, 85}},
        // A quiet block in front of a busy background.
        {5, 1, -8, {}, {}, 0.1},
        // Haze: soft edges, a fifth of the contrast left, and noise on top of it.
        {3, -2, -9, {2, 0.2, 100, 90, 3}, {2, 0.15, 110, 90, 3}},
    };
    for (const block_case& each : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "background " << each.dx << "," << each.dy << " block " << each.block_dx
                     << " noise " << each.right_flaws.noise << " gain " << each.right_flaws.gain
                     << " jpeg " << each.right_flaws.jpeg_quality);
        view_change change{each.dx, each.dy};
        change.block = true;
        change.block_dx = each.block_dx;
        change.block_contrast = each.block_contrast;
        stereo_pair pair = make_pair(960, 640, change);
        // The views get different seeds, so their noise is unrelated, as from two cameras. A
        // shared seed would lay the same grain on both at zero shift, and that could be matched in
        // place of the scene.
        spoil(pair.left, each.left_flaws, 11);
        spoil(pair.right, each.right_flaws, 12);
        const alignment_result result = align_pair(pair.left, pair.right);
        SCOPED_TRACE(describe(result));
        ASSERT_TRUE(result.matched);
        // Two depths shift by different amounts, which must not be taken for a turn or a scale.
        EXPECT_FALSE(result.turned_or_scaled);
        EXPECT_EQ(result.corrections.red_x_correction, 0);
        EXPECT_EQ(result.corrections.red_y_correction, 0);
        EXPECT_EQ(result.corrections.cyan_y_correction, -each.dy);
        // The horizontal correction follows the block and not the background: with background 4
        // and block -10, cyan moves by 10, give or take one pixel. The rows must be exact, as a
        // vertical error cannot be explained by depth.
        EXPECT_NEAR(result.corrections.cyan_x_correction, -each.block_dx, 1);
    }
}

TEST(AlignPair, TurnOrScaleIsCorrectedWhereverItMovesAPixelByATenth) {
    struct turn_case {
        double turn_degrees, scale;
    };
    // The smallest changes still count at the picture's edge: 480 pixels from the centre, a turn
    // of 0.1 degrees moves a pixel by about 0.84 and a scale of 0.997 by about 1.44.
    const turn_case cases[] = {
        {1.0, 1.0}, {-1.0, 1.0}, {0.0, 1.01}, {0.5, 0.99}, {0.0, 0.997}, {0.1, 1.0}, {-0.1, 1.001},
    };
    for (const turn_case& each : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "turned " << each.turn_degrees << " scaled " << each.scale);
        view_change change{6, -4};
        change.turn_degrees = each.turn_degrees;
        change.scale = each.scale;
        const stereo_pair pair = make_pair(960, 640, change);
        const alignment_result result = align_pair(pair.left, pair.right);
        SCOPED_TRACE(describe(result));
        ASSERT_TRUE(result.matched);
        EXPECT_TRUE(result.turned_or_scaled);
        EXPECT_TRUE(result.message.empty());
        EXPECT_NEAR(result.rotation_degrees, each.turn_degrees, 0.03);
        EXPECT_NEAR(result.scale, each.scale, 0.001);
        // The measured angle is the right view's turn, while the resampling holds the turn that
        // undoes it, hence the opposite sign.
        EXPECT_NEAR(result.resampling.rotation_degrees, -each.turn_degrees, 0.03);
        // The rows are moved by the resampling, not by a shift.
        EXPECT_EQ(result.corrections.cyan_y_correction, 0);
        // The shift of 6, -4 is split in two: the resampling takes the rows, with an offset of 4,
        // and the layer correction takes the columns, with -6. Applying the row shift in both
        // places would move the rows twice.
        EXPECT_NEAR(result.resampling.row_offset, 4, 0.5);
        EXPECT_NEAR(result.corrections.cyan_x_correction, -6, 1);
    }
}

// A rendered room with the rig's other settings at their defaults. It serves as a scene unlike
// make_pair's, and as a detailed picture to pair with itself.
testing::rig_pair small_room() {
    testing::camera_rig rig;
    rig.width = 960;
    rig.height = 640;
    rig.focal = 960;
    return testing::render_rig_pair(rig);
}

TEST(AlignPair, NothingToMatchGivesZeroCorrectionsAndAMessage) {
    const auto filled = [](int width, int height, auto shade) {
        Bitmap picture(width, height);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                set_grey(picture, column, row, shade(column, row));
            }
        }
        return picture;
    };
    std::mt19937 random(5);
    // The generator is captured by reference, so each picture carries on the sequence and the two
    // noise pictures of a pair differ. Capturing it by value would need a mutable lambda and is
    // not the same thing.
    const auto noise = [&](int, int) { return static_cast<std::uint8_t>(random()); };
    struct empty_case {
        const char* name;
        Bitmap left, right;
    };
    // The right gradient is the left one slid by nine pixels, a true shift but with no detail to
    // pin it down. Its largest shade is 1407 / 6 = 234, so no value wraps and makes an edge that
    // could be matched.
    const empty_case cases[] = {
        {"flat grey", filled(800, 600, [](int, int) { return 128; }),
         filled(800, 600, [](int, int) { return 128; })},
        {"smooth gradient", filled(800, 600, [](int x, int y) { return (x + y) / 6; }),
         filled(800, 600, [](int x, int y) { return (x + y + 9) / 6; })},
        {"empty", Bitmap(), Bitmap()},
        {"one empty", Bitmap(), make_pair(960, 640, {}).right},
        {"tiny", filled(20, 10, noise), filled(20, 10, noise)},
        {"unrelated noise", filled(800, 600, noise), filled(800, 600, noise)},
        // Two photographs of different scenes, each full of detail.
        {"unrelated scenes", small_room().left, make_pair(960, 640, {}).right},
    };
    for (const empty_case& each : cases) {
        SCOPED_TRACE(each.name);
        const alignment_result result = align_pair(each.left, each.right);
        SCOPED_TRACE(describe(result));
        // No match must still give a usable result: the corrections equal the default ones, so a
        // caller that applies them leaves the pictures where they were.
        EXPECT_FALSE(result.matched);
        EXPECT_EQ(result.corrections, layer_corrections{});
        EXPECT_FALSE(result.message.empty());
    }
}

// Two shots of one scene taken by hand, the camera brought twice as far towards the scene as it
// was moved across and turned 25 degrees towards it: they match, but no turning of the views
// lines them up as a stereo pair. Said as such, not as pictures with nothing in common.
TEST(AlignPair, ShotsTakenTooFarApartAreToldFromUnrelatedPictures) {
    testing::camera_rig rig;
    rig.width = 1200;
    rig.height = 800;
    rig.focal = 700;
    rig.detailed_near = true;
    rig.panel_distance = 1.5;
    rig.panel_x = -0.4;
    rig.baseline = 0.2;
    rig.forward = 0.4;
    rig.toe_in_degrees = 25;
    const testing::rig_pair pair = testing::render_rig_pair(rig);
    const alignment_result result = align_pair(pair.left, pair.right);
    SCOPED_TRACE(describe(result));
    // Matched is true here although nothing is corrected. It says that the scene was recognised,
    // not that there are corrections to apply, so the message has to be read as well.
    EXPECT_TRUE(result.matched);
    EXPECT_EQ(result.corrections, layer_corrections{});
    EXPECT_EQ(result.resampling, pair_resampling{});
    EXPECT_NE(result.message.find("show the same scene"), std::string::npos);
    EXPECT_NE(result.message.find("too far apart for a stereo pair"), std::string::npos);

    // Two webcams side by side before a board of squares a metre away: its repeats, paired a
    // square away and all on one plane, fit some epipolar geometry too, which says nothing of
    // where the cameras stood.
    const testing::rig_pair board =
        testing::render_rig_pair(testing::webcams_before_a_board(-0.2, 10));
    // Only the wording is checked for the board. Whether it matches, and with which corrections,
    // is left open.
    const alignment_result board_result = align_pair(board.left, board.right);
    SCOPED_TRACE(describe(board_result));
    EXPECT_EQ(board_result.message.find("too far apart"), std::string::npos);
}

// A picture whose every shade comes from `shade`.
template <typename Shade> Bitmap drawn(int width, int height, Shade shade) {
    Bitmap picture(width, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            set_grey(picture, column, row, shade(column, row));
        }
    }
    return picture;
}

TEST(AlignPair, IdenticalPicturesNeedNoCorrectionAtAll) {
    struct identical_case {
        const char* name;
        Bitmap picture;
    };
    const identical_case cases[] = {
        {"grey scene", make_pair(960, 640, {}).left},
        {"room", small_room().left},
        {"one-pixel checkerboard",
         drawn(800, 600, [](int x, int y) { return (x + y) % 2 ? 200 : 40; })},
        // Its squares repeat along every row, where the depth is looked for.
        {"checkerboard of 15-pixel squares",
         drawn(800, 600, [](int x, int y) { return (x / 15 + y / 15) % 2 ? 0x66 : 0x99; })},
    };
    for (const identical_case& each : cases) {
        SCOPED_TRACE(each.name);
        // A second Bitmap object, so the result has to come from comparing pixels and not from
        // both arguments being the same object.
        const Bitmap copy = each.picture;
        const alignment_result result = align_pair(each.picture, copy);
        SCOPED_TRACE(describe(result));
        EXPECT_TRUE(result.matched);
        EXPECT_EQ(result.corrections, layer_corrections{});
        EXPECT_EQ(result.resampling, pair_resampling{});
        EXPECT_TRUE(result.message.empty());
        // Nearest and farthest at 0 mean a measured depth of zero, so the known flag is checked as
        // well. The 15-pixel squares are the hard case: their rows look the same again 30 pixels
        // along, and that repeat must not be reported as depth.
        EXPECT_TRUE(result.depth.known);
        EXPECT_EQ(result.depth.nearest, 0);
        EXPECT_EQ(result.depth.farthest, 0);
    }
}

TEST(AlignPair, ARightPictureTurnedTooFarIsLeftAsItIsWithItsAngleSaid) {
    struct turn_case {
        double turn_degrees;
        bool corrected;
    };
    // The cases place the limit between 12 and 20 degrees without fixing it more closely.
    const turn_case cases[] = {{12, true},   {-12, true}, {20, false},
                               {-40, false}, {90, false}, {180, false}};
    for (const turn_case& each : cases) {
        SCOPED_TRACE(::testing::Message() << "turned " << each.turn_degrees);
        view_change change{6, -4};
        change.turn_degrees = each.turn_degrees;
        const stereo_pair pair = make_pair(800, 600, change);
        const alignment_result result = align_pair(pair.left, pair.right);
        SCOPED_TRACE(describe(result));
        ASSERT_TRUE(result.matched);
        // The remainder brings the difference into -180 to 180, so a half turn measured as -180
        // agrees with 180: their difference of -360 becomes 0.
        EXPECT_NEAR(std::remainder(result.rotation_degrees - each.turn_degrees, 360.0), 0, 0.25);
        EXPECT_EQ(result.turned_or_scaled, each.corrected);
        if (each.corrected) {
            EXPECT_TRUE(result.message.empty());
            EXPECT_NEAR(result.resampling.rotation_degrees, -each.turn_degrees, 0.25);
            continue;
        }
        // Beyond the limit the angle is still measured and reported, but neither a shift nor a
        // resampling is offered.
        EXPECT_EQ(result.corrections, layer_corrections{});
        EXPECT_EQ(result.resampling, pair_resampling{});
        char angle[32];
        // The message gives the angle without its sign and to one decimal: -40 is looked for as
        // "turned 40.0 degrees". The measured angle must therefore round to exactly that text,
        // which is stricter than the 0.25 allowed above.
        std::snprintf(angle, sizeof angle, "turned %.1f degrees", std::abs(each.turn_degrees));
        EXPECT_NE(result.message.find(angle), std::string::npos);
        EXPECT_NE(result.message.find("too far"), std::string::npos);
    }
}

// The left view stretched to `factor` times its width, as a wrongly set camera or a mistaken
// export gives it: each column a blend of the two nearest ones.
Bitmap stretched(const Bitmap& picture, int factor) {
    Bitmap wide(picture.width() * factor, picture.height());
    for (int row = 0; row < picture.height(); ++row) {
        const std::uint8_t* from = picture.scan_line(row);
        std::uint8_t* to = wide.scan_line(row);
        for (int column = 0; column < wide.width(); ++column) {
            // Maps pixel centres onto pixel centres, which keeps the stretched view from drifting
            // by part of a pixel. With factor 2, column 1 reads from 0.25, three quarters of pixel
            // 0 and one quarter of pixel 1, while column 0 would read from -0.25 and is held at 0.
            const double at = std::max(0.0, (column + 0.5) / factor - 0.5);
            const int before = std::min(static_cast<int>(at), picture.width() - 1);
            // At the right edge both neighbours are the last pixel: for a width of 800 stretched
            // by 2, column 1599 reads from 799.25 and there is no pixel 800 to blend with.
            const int after = std::min(before + 1, picture.width() - 1);
            const double share = at - before;
            for (int channel = 0; channel < 3; ++channel) {
                to[column * 3 + channel] = static_cast<std::uint8_t>(std::lround(
                    from[before * 3 + channel] * (1 - share) + from[after * 3 + channel] * share));
            }
        }
    }
    return wide;
}

TEST(AlignPair, SaysWhenTheDepthIsUnknownOrTheCorrectionsKeepLittleOfThePictures) {
    struct absurd_case {
        const char* name;
        stereo_pair pair;
        bool depth_known;
        bool little_kept;
    };
    view_change turned{6, -4};
    turned.turn_degrees = 1;
    turned.scale = 1.01;
    stereo_pair flat = make_pair(800, 600, {6, -4});
    // Only the left view is stretched, so the pair no longer agrees in width: 1600 by 600 against
    // 800 by 600.
    flat.left = stretched(flat.left, 2);
    stereo_pair turned_pair = make_pair(960, 640, turned);
    turned_pair.left = stretched(turned_pair.left, 2);
    const absurd_case cases[] = {
        {"stretched flat scene", flat, false, false},
        {"stretched turned scene", turned_pair, true, true},
    };
    for (const absurd_case& each : cases) {
        SCOPED_TRACE(each.name);
        const alignment_result result = align_pair(each.pair.left, each.pair.right);
        SCOPED_TRACE(describe(result));
        ASSERT_TRUE(result.matched);
        EXPECT_EQ(result.depth.known, each.depth_known);
        // Checked both ways: the message must speak of the depth when it is unknown and must not
        // when it is known.
        EXPECT_EQ(result.message.find("depth could not be measured") != std::string::npos,
                  !each.depth_known);
        // The message says what is left: the size the anaglyph comes out.
        layer_corrections corrections = result.corrections;
        Bitmap anaglyph;
        // The anaglyph is composed with the reported resampling and corrections, so the size
        // looked for in the message is the one that really comes out and not a figure worked out
        // separately.
        compose_resampled_view(each.pair.left, each.pair.right, result.resampling, corrections,
                                   anaglyph, view_style{});
        char kept[128];
        std::snprintf(kept, sizeof kept, "keep only %d × %d of the pictures' %d × %d",
                      anaglyph.width(), anaglyph.height(), each.pair.right.width(),
                      each.pair.right.height());
        // The wording and all four numbers must agree to the pixel. The sizes the message compares
        // with are the right picture's, which was not stretched.
        EXPECT_EQ(result.message.find(kept) != std::string::npos, each.little_kept) << kept;
    }
}

} // namespace
} // namespace plexa
