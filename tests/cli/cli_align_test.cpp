#include "cli/cli_runner.h"
#include "compose/composer.h"
#include "picture/bmp_codec.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "stereo_scene_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plexa {
namespace {

namespace fs = std::filesystem;

using testing::cli_run;
using testing::run_cli;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string corrections_line(const layer_corrections& c) {
    return "red_x=" + std::to_string(c.red_x_correction) +
           " red_y=" + std::to_string(c.red_y_correction) +
           " cyan_x=" + std::to_string(c.cyan_x_correction) +
           " cyan_y=" + std::to_string(c.cyan_y_correction);
}

// What align prints after the shifts for a pair that needs nothing more.
constexpr const char* no_correction =
    " angle=0.000 scale=1.00000 keystone_x=0.00000 keystone_y=0.00000 row_offset=0.00 lens=0.0000";

// The number after "NAME=" in align's output.
double printed(const std::string& out, const std::string& name) {
    const std::size_t at = out.find(" " + name + "=");
    return at == std::string::npos ? -1e9 : std::stod(out.substr(at + name.size() + 2));
}

Bitmap read_output(const std::string& path) {
    Bitmap picture;
    read_bmp_file(path, picture);
    return picture;
}

// True when every pixel's red equals its green: the grey scene's layers coincide.
bool layers_coincide(const Bitmap& anaglyph) {
    for (int row = 0; row < anaglyph.height(); ++row) {
        const std::uint8_t* pixel = anaglyph.scan_line(row);
        for (int column = 0; column < anaglyph.width(); ++column, pixel += 3) {
            if (pixel[2] != pixel[1]) {
                return false;
            }
        }
    }
    return anaglyph.width() > 0;
}

// Pairs of one grey scene seen with known shifts.
class cli_align : public ::testing::Test {
protected:
    struct shift {
        int dx, dy;
    };

    // Writes the pair seen with `change` as NAME_l.bmp and NAME_r.bmp; returns both paths.
    std::vector<std::string> write_pair(const std::string& name,
                                        const testing::view_change& change) {
        const testing::stereo_pair pair = testing::make_pair(480, 320, change);
        const std::vector<std::string> paths = {folder.file(name + "_l.bmp"),
                                                folder.file(name + "_r.bmp")};
        write_bmp_file(pair.left, paths[0]);
        write_bmp_file(pair.right, paths[1]);
        return paths;
    }

    const testing::temporary_folder folder;
};

TEST_F(cli_align, align_prints_the_corrections_and_compose_auto_composes_with_them) {
    for (const shift each : {shift{7, -3}, shift{-12, 5}, shift{0, 0}}) {
        SCOPED_TRACE(::testing::Message() << each.dx << "," << each.dy);
        const std::vector<std::string> pair = write_pair("scene", {each.dx, each.dy});
        const std::string expected = corrections_line({0, 0, -each.dx, -each.dy});

        const cli_run align = run_cli({"align", pair[0], pair[1]});
        EXPECT_EQ(align.status, 0) << align.err;
        EXPECT_TRUE(align.out.starts_with(expected + no_correction + " nearest=")) << align.out;
        // A flat scene has no depth.
        EXPECT_NEAR(printed(align.out, "nearest"), 0, 0.3) << align.out;
        EXPECT_NEAR(printed(align.out, "farthest"), 0, 0.3) << align.out;
        EXPECT_EQ(align.err, "");

        const std::string output = folder.file("out.bmp");
        const cli_run compose = run_cli({"compose", "--auto", pair[0], pair[1], output});
        EXPECT_EQ(compose.status, 0) << compose.err;
        EXPECT_EQ(compose.out, std::to_string(480 - std::abs(each.dx)) + "x" +
                                   std::to_string(320 - std::abs(each.dy)) + " " + expected + "\n");
        EXPECT_TRUE(layers_coincide(read_output(output)));
    }
}

TEST_F(cli_align, batch_auto_aligns_every_pair_on_its_own) {
    const std::vector<shift> shifts = {{9, 2}, {-6, -4}, {0, 3}};
    const auto name = [](std::size_t i) {
        std::string text = "p";
        return text += std::to_string(i);
    };
    std::vector<std::string> arguments = {"batch", "--auto", "--quiet"};
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        const std::vector<std::string> pair = write_pair(name(i), {shifts[i].dx, shifts[i].dy});
        arguments.insert(arguments.end(), pair.begin(), pair.end());
    }
    const cli_run run = run_cli(arguments, to_utf8(folder.path()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        SCOPED_TRACE(i);
        const Bitmap anaglyph = read_output(folder.file(name(i) + "_l-plexa.bmp"));
        EXPECT_EQ(anaglyph.width(), 480 - std::abs(shifts[i].dx));
        EXPECT_EQ(anaglyph.height(), 320 - std::abs(shifts[i].dy));
        EXPECT_TRUE(layers_coincide(anaglyph));
    }
}

TEST_F(cli_align, nothing_to_match_is_a_warning_and_a_turn_is_corrected) {
    Bitmap flat(300, 200);
    flat.fill(128);
    write_bmp_file(flat, folder.file("flat.bmp"));
    testing::view_change turned{6, -4};
    turned.turn_degrees = 1;
    const std::vector<std::string> turned_pair = write_pair("turned", turned);

    const cli_run nothing = run_cli({"align", folder.file("flat.bmp"), folder.file("flat.bmp")});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out,
              corrections_line({}) + no_correction + " nearest=? farthest=?\n");
    EXPECT_TRUE(contains(nothing.err, "plexa-cli: warning: ")) << nothing.err;

    const cli_run turn = run_cli({"align", turned_pair[0], turned_pair[1]});
    EXPECT_EQ(turn.status, 0);
    EXPECT_TRUE(contains(turn.out, "red_x=0 red_y=0 cyan_x=")) << turn.out;
    // The right view turned clockwise is turned back.
    EXPECT_NEAR(printed(turn.out, "angle"), -1.0, 0.05) << turn.out;
    EXPECT_NEAR(printed(turn.out, "scale"), 1.0, 0.002) << turn.out;
    EXPECT_EQ(turn.err, "");

    const cli_run compose =
        run_cli({"compose", "--auto", turned_pair[0], turned_pair[1], folder.file("turned.bmp")});
    EXPECT_EQ(compose.status, 0);
    EXPECT_EQ(compose.err, "");
    // Cropped to the area both views share, which the turn makes smaller than the shifts alone.
    const Bitmap turned_anaglyph = read_output(folder.file("turned.bmp"));
    EXPECT_LT(turned_anaglyph.width(), 480 - 6);
    EXPECT_GT(turned_anaglyph.width(), 480 - 6 - 20);

    const cli_run batch = run_cli({"batch", "--auto", "--quiet", folder.file("flat.bmp"),
                                   folder.file("flat.bmp"), turned_pair[0], turned_pair[1]},
                                  to_utf8(folder.path()));
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(contains(batch.err, "pair 1 (" + folder.file("flat.bmp")));
    EXPECT_FALSE(contains(batch.err, "pair 2 (")) << batch.err;
    EXPECT_TRUE(fs::exists(folder.file("turned_l-plexa.bmp")));
    EXPECT_EQ(read_output(folder.file("flat-plexa.bmp")), flat);
}

TEST_F(cli_align, a_copy_turned_too_far_or_a_strip_kept_is_a_warning_and_the_pair_is_made) {
    testing::view_change far{6, -4};
    far.turn_degrees = 40;
    const std::vector<std::string> turned_pair = write_pair("far", far);

    const cli_run turned = run_cli({"align", turned_pair[0], turned_pair[1]});
    EXPECT_EQ(turned.status, 0);
    EXPECT_EQ(turned.out, corrections_line({}) + no_correction + " nearest=? farthest=?\n");
    EXPECT_TRUE(
        contains(turned.err, "plexa-cli: warning: The right picture is turned 40.0 degrees"))
        << turned.err;
    const cli_run composed_as_is =
        run_cli({"compose", "--auto", turned_pair[0], turned_pair[1], folder.file("far.bmp")});
    EXPECT_EQ(composed_as_is.status, 0);
    EXPECT_EQ(composed_as_is.err, turned.err);
    EXPECT_EQ(composed_as_is.out, "480x320 " + corrections_line({}) + "\n");

    // The left view twice as wide as it should be: only a strip of the scene is shared.
    testing::view_change askew{6, -4};
    askew.turn_degrees = 1;
    askew.scale = 1.01;
    const testing::stereo_pair pair = testing::make_pair(960, 640, askew);
    Bitmap wide(pair.left.width() * 2, pair.left.height());
    for (int row = 0; row < wide.height(); ++row) {
        for (int column = 0; column < wide.width(); ++column) {
            std::copy_n(pair.left.scan_line(row) + column / 2 * 3, 3,
                        wide.scan_line(row) + column * 3);
        }
    }
    write_bmp_file(wide, folder.file("wide_l.bmp"));
    write_bmp_file(pair.right, folder.file("wide_r.bmp"));
    const cli_run strip = run_cli({"compose", "--auto", folder.file("wide_l.bmp"),
                                   folder.file("wide_r.bmp"), folder.file("strip.bmp")});
    EXPECT_EQ(strip.status, 0);
    const Bitmap anaglyph = read_output(folder.file("strip.bmp"));
    EXPECT_TRUE(contains(strip.err, "plexa-cli: warning: ")) << strip.err;
    EXPECT_TRUE(contains(strip.err, "keep only " + std::to_string(anaglyph.width()) + " × " +
                                        std::to_string(anaglyph.height()) +
                                        " of the pictures' 960 × 640 pixels"))
        << strip.err;
}

// The mean distance between each pixel's red and green: zero where the grey scene's layers
// coincide in place and in level.
double mean_red_green_distance(const Bitmap& anaglyph) {
    double sum = 0;
    for (int row = 0; row < anaglyph.height(); ++row) {
        const std::uint8_t* pixel = anaglyph.scan_line(row);
        for (int column = 0; column < anaglyph.width(); ++column, pixel += 3) {
            sum += std::abs(pixel[2] - pixel[1]);
        }
    }
    return sum / (static_cast<double>(anaglyph.width()) * anaglyph.height());
}

TEST_F(cli_align, match_colours_brings_a_darker_right_picture_to_the_left_ones_levels) {
    const testing::stereo_pair pair = testing::make_pair(480, 320, {6, -2});
    Bitmap darker = pair.right;
    for (std::size_t i = 0; i < darker.byte_count(); ++i) {
        darker.data()[i] = static_cast<std::uint8_t>(darker.data()[i] * 7 / 10);
    }
    write_bmp_file(pair.left, folder.file("l.bmp"));
    write_bmp_file(darker, folder.file("r.bmp"));
    const std::string l = folder.file("l.bmp");
    const std::string r = folder.file("r.bmp");
    struct run_case {
        std::vector<std::string> arguments;
        std::string output;
        bool matched;
    };
    const run_case cases[] = {
        {{"compose", "--auto", l, r, folder.file("plain.bmp")}, folder.file("plain.bmp"), false},
        {{"compose", "--auto", "--match-colours", l, r, folder.file("matched.bmp")},
         folder.file("matched.bmp"), true},
        {{"batch", "--auto", "--match-colours", "--quiet", "--set", folder.file("set.plexa"), l,
          r},
         folder.file("l-plexa.bmp"), true},
    };
    for (const run_case& each : cases) {
        SCOPED_TRACE(each.arguments[0] + (each.matched ? " matched" : " plain"));
        const cli_run run = run_cli(each.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const double distance = mean_red_green_distance(read_output(each.output));
        if (each.matched) {
            EXPECT_LT(distance, 1.0);
        } else {
            EXPECT_GT(distance, 20.0);
        }
    }
    EXPECT_TRUE(contains(run_cli({"compose", "--help"}).out, "--match-colours"));
    EXPECT_TRUE(contains(run_cli({"batch", "--help"}).out, "--match-colours"));
}

TEST_F(cli_align, align_and_auto_usage_errors) {
    const std::vector<std::string> pair = write_pair("scene", {3, 1});
    const std::string& l = pair[0];
    const std::string& r = pair[1];
    const std::string o = folder.file("out.bmp");
    struct usage_case {
        std::vector<std::string> arguments;
        const char* complaint;
    };
    const std::vector<usage_case> cases = {
        {{"align"}, "align needs LEFT and RIGHT"},
        {{"align", l}, "align needs LEFT and RIGHT"},
        {{"align", l, r, o}, "unexpected argument"},
        {{"align", l, r, "--auto"}, "unknown option '--auto'"},
        {{"align", l, r, "--red-x", "1"}, "unknown option '--red-x'"},
        {{"compose", "--auto", l, r, o, "--red-x", "1"}, "--auto finds the corrections itself"},
        {{"compose", "--auto=1", l, r, o}, "takes no value"},
        {{"batch", "--auto", "--cyan-y=-2", l, r}, "--auto finds the corrections itself"},
    };
    for (const usage_case& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : c.arguments[0]);
        const cli_run run = run_cli(c.arguments, to_utf8(folder.path()));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, c.complaint)) << run.err;
        EXPECT_TRUE(contains(run.err, "--help")) << run.err;
    }
    EXPECT_FALSE(fs::exists(o));
    EXPECT_FALSE(fs::exists(folder.file("scene_l-plexa.bmp")));

    const cli_run help = run_cli({"align", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Usage: plexa-cli align LEFT RIGHT")) << help.out;
    EXPECT_TRUE(contains(run_cli({"--help"}).out, "align LEFT RIGHT"));
    EXPECT_TRUE(contains(run_cli({"compose", "--help"}).out, "--auto"));
    EXPECT_TRUE(contains(run_cli({"batch", "--help"}).out, "--pair-by-name"));
}

} // namespace
} // namespace plexa
