#include "cli/cli_runner.h"
#include "cli/cli_test_support.h"
#include "compose/composer.h"
#include "platform/core/native_path.h"
#include "picture/animation_readers.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace plexa {
namespace {

namespace fs = std::filesystem;

using testing::cli_run;
using testing::contains;
using testing::run_cli;
using testing::smooth_patterned;


class cli_view : public ::testing::Test {
protected:
    void SetUp() override {
        write_bmp_file(left, folder.file("left.bmp"));
        write_bmp_file(right, folder.file("right.bmp"));
    }

    Bitmap expected(const view_style& style, layer_corrections corrections = {}) const {
        Bitmap result;
        compose_view(left, right, corrections, result, style);
        return result;
    }

    cli_run compose(const std::string& output, std::vector<std::string> options) const {
        std::vector<std::string> arguments{"compose", folder.file("left.bmp"),
                                           folder.file("right.bmp"), output};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return run_cli(arguments, to_utf8(folder.path()));
    }

    const testing::temporary_folder folder;
    const Bitmap left = smooth_patterned(40, 24, 1);
    const Bitmap right = smooth_patterned(40, 24, 2);
};

TEST_F(cli_view, glasses_and_layouts_write_what_the_core_composes) {
    struct view_case {
        std::vector<std::string> options;
        view_style style;
    };
    const std::vector<view_case> cases = {
        {{}, {}},
        {{"--glasses", "red-cyan"}, {}},
        {{"--glasses", "green-magenta", "--method", "dubois"},
         {anaglyph_glasses::green_magenta, colour_method::dubois, viewing_layout::anaglyph}},
        {{"--glasses=amber-blue", "--method", "half-colour"},
         {anaglyph_glasses::amber_blue, colour_method::half_colour, viewing_layout::anaglyph}},
        {{"--layout", "side-by-side"},
         {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side}},
        {{"--layout", "cross-eyed", "--glasses", "amber-blue"},
         {anaglyph_glasses::amber_blue, colour_method::colour, viewing_layout::cross_eyed}},
        {{"--layout", "over-under"},
         {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::over_under}},
        {{"--layout", "half-side-by-side"},
         {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::half_side_by_side}},
        {{"--layout=half-over-under"},
         {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::half_over_under}},
        {{"--layout", "rows"},
         {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::rows}},
        {{"--layout", "columns"},
         {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::columns}},
        {{"--layout", "checkerboard"},
         {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::checkerboard}},
    };
    const std::string output = folder.file("out.png");
    for (const view_case& c : cases) {
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--cyan-x", "3", "--red-y", "-1"});
        SCOPED_TRACE(::testing::PrintToString(options));
        const cli_run run = compose(output, options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_picture_file(output), expected(c.style, {0, -1, 3, 0}));
    }
    // Without either option the bitmap is exactly today's.
    ASSERT_EQ(compose(folder.file("plain.bmp"), {}).status, 0);
    Bitmap anaglyph;
    layer_corrections none;
    compose_anaglyph(left, right, none, anaglyph);
    write_bmp_file(anaglyph, folder.file("today.bmp"));
    EXPECT_EQ(testing::read_whole_file(folder.file("plain.bmp")),
              testing::read_whole_file(folder.file("today.bmp")));
}

TEST_F(cli_view, a_wiggle_and_an_mpo_hold_the_two_lined_up_views) {
    const cli_run wiggle =
        compose(folder.file("w.gif"), {"--layout", "wiggle", "--wiggle-ms", "80"});
    ASSERT_EQ(wiggle.status, 0) << wiggle.err;
    EXPECT_EQ(testing::read_whole_file(folder.file("w.gif")).substr(0, 6), "GIF89a");
    const cli_run webp = compose(folder.file("w.webp"), {"--layout", "wiggle"});
    ASSERT_EQ(webp.status, 0) << webp.err;
    EXPECT_EQ(testing::read_whole_file(folder.file("w.webp")).substr(8, 4), "WEBP");

    const cli_run mpo = compose(folder.file("pair.mpo"), {"--cyan-x", "4", "--quality", "100"});
    ASSERT_EQ(mpo.status, 0) << mpo.err;
    // Read back by our own reader as the pair, each view the cropped picture of its side.
    const cli_run again = run_cli({"compose", folder.file("pair.mpo"), folder.file("again.png")});
    ASSERT_EQ(again.status, 0) << again.err;
    const stereo_views views = split_side_by_side(
        expected({anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side},
                 {0, 0, 4, 0}));
    const stereo_views read = read_stereo_file(folder.file("pair.mpo"));
    ASSERT_EQ(read.left.width(), 36);
    int worst = 0;
    for (std::size_t i = 0; i < read.left.byte_count(); ++i) {
        worst = std::max({worst, std::abs(read.left.data()[i] - views.left.data()[i]),
                          std::abs(read.right.data()[i] - views.right.data()[i])});
    }
    EXPECT_LE(worst, 4);
}

// A GIF or WebP name asks for that kind whatever the layout: a layout of one picture gives a
// still picture, not a bitmap under that name.
TEST_F(cli_view, gif_and_webp_names_get_still_pictures_of_those_kinds) {
    ASSERT_EQ(compose(folder.file("ana.webp"), {}).status, 0);
    const std::string webp = testing::read_whole_file(folder.file("ana.webp"));
    EXPECT_EQ(webp.substr(0, 4), "RIFF");
    EXPECT_EQ(webp.substr(8, 8), "WEBPVP8 ");
    const testing::webp_frames anaglyph = testing::read_webp(folder.file("ana.webp"));
    ASSERT_EQ(anaglyph.rgba.size(), 1u);
    const Bitmap expected_anaglyph = expected({});
    EXPECT_LT(testing::compare(expected_anaglyph, anaglyph.rgba[0].data()).mean, 8.0);

    ASSERT_EQ(compose(folder.file("sbs.gif"), {"--layout", "side-by-side"}).status, 0);
    const testing::gif_frames sbs = testing::read_gif(folder.file("sbs.gif"));
    ASSERT_EQ(sbs.rgba.size(), 1u);
    EXPECT_FALSE(sbs.loops_for_ever);
    const Bitmap expected_sbs =
        expected({anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side});
    ASSERT_EQ(sbs.width, expected_sbs.width());
    EXPECT_LT(testing::compare(expected_sbs, sbs.rgba[0].data()).mean, 5.0);
}

// GIF keeps sizes in 16 bits, WebP in 14: beyond them a file would claim a wrong size.
TEST(cli_view_limits, a_wiggle_too_large_for_its_kind_fails_and_writes_nothing) {
    const testing::temporary_folder folder;
    struct limit_case {
        int width;
        std::string output;
        std::string message;
    };
    const std::vector<limit_case> cases = {
        {65536, "o.gif", "A GIF picture is at most 65535 x 65535 pixels, not 65536 x 2"},
        {16384, "o.webp", "A WebP picture is at most 16383 x 16383 pixels, not 16384 x 2"},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.output);
        write_bmp_file(smooth_patterned(c.width, 2, 1), folder.file("L.bmp"));
        write_bmp_file(smooth_patterned(c.width, 2, 2), folder.file("R.bmp"));
        const cli_run run = run_cli({"compose", folder.file("L.bmp"), folder.file("R.bmp"),
                                     folder.file(c.output), "--layout", "wiggle"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(folder.file(c.output)));
    }
}

TEST_F(cli_view, batch_names_a_wiggle_gif_and_passes_glasses_and_layout_to_every_pair) {
    const cli_run run = run_cli({"batch", "--quiet", "--layout", "wiggle", folder.file("left.bmp"),
                                 folder.file("right.bmp")},
                                to_utf8(folder.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::read_whole_file(folder.file("left-plexa.gif")).substr(0, 6), "GIF89a");
    EXPECT_FALSE(fs::exists(folder.file("left-plexa.bmp")));
    EXPECT_TRUE(
        contains(testing::read_whole_file(folder.file("last-set.plexa")), "left-plexa.gif"));

    // With --skip-existing a wiggle cut short is made again, and a whole one at least as new as
    // its pictures left alone.
    const std::string wiggle = testing::read_whole_file(folder.file("left-plexa.gif"));
    testing::write_whole_file(folder.file("left-plexa.gif"), wiggle.substr(0, wiggle.size() / 2));
    fs::last_write_time(folder.path() / "left-plexa.gif",
                        fs::last_write_time(folder.path() / "right.bmp"));
    const cli_run skipped = run_cli({"batch", "--layout", "wiggle", "--skip-existing",
                                     folder.file("left.bmp"), folder.file("right.bmp")},
                                    to_utf8(folder.path()));
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(testing::read_whole_file(folder.file("left-plexa.gif")).substr(0, 6), "GIF89a")
        << "not a whole GIF: made again";
    testing::write_whole_file(folder.file("left-plexa.gif"), wiggle);
    fs::last_write_time(folder.path() / "left-plexa.gif",
                        fs::last_write_time(folder.path() / "right.bmp"));
    const cli_run again = run_cli({"batch", "--layout", "wiggle", "--skip-existing",
                                   folder.file("left.bmp"), folder.file("right.bmp")},
                                  to_utf8(folder.path()));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(contains(again.out + again.err, "1 of them up to date, skipped"))
        << again.out << again.err;

    for (const viewing_layout layout : {viewing_layout::over_under, viewing_layout::checkerboard}) {
        const cli_run run = run_cli(
            {"batch", "--quiet", "--layout", std::string(viewing_layout_name(layout)), "--glasses",
             "green-magenta", folder.file("left.bmp"), folder.file("right.bmp")},
            to_utf8(folder.path()));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_picture_file(folder.file("left-plexa.bmp")),
                  expected({anaglyph_glasses::green_magenta, colour_method::colour, layout}))
            << viewing_layout_name(layout);
    }
}

TEST_F(cli_view, glasses_and_layout_usage_errors) {
    struct usage_case {
        std::string output;
        std::vector<std::string> options;
        const char* complaint;
    };
    const std::vector<usage_case> cases = {
        {"out.png", {"--glasses", "blue-yellow"}, "unknown glasses 'blue-yellow'"},
        {"out.png", {"--layout", "anaglyph3d"}, "unknown layout 'anaglyph3d'"},
        {"out.png",
         {"--glasses", "amber-blue", "--method", "optimised"},
         "optimised is made for red-cyan glasses only, not for amber-blue"},
        {"out.png",
         {"--method", "optimized", "--glasses", "green-magenta"},
         "red-cyan glasses only"},
        {"out.png", {"--wiggle-ms", "100"}, "--wiggle-ms is for --layout wiggle"},
        {"out.gif", {"--layout", "wiggle", "--wiggle-ms", "5"}, "from 10 to 60000, not '5'"},
        {"out.gif", {"--layout", "wiggle", "--wiggle-ms", "fast"}, "not 'fast'"},
        {"out.png", {"--layout", "wiggle"}, "name OUTPUT .gif or .webp"},
        {"out", {"--layout", "wiggle"}, "name OUTPUT .gif or .webp"},
        {"out.mpo", {"--layout", "side-by-side"}, "leave out --layout side-by-side"},
        {"out.MPO", {"--layout", "wiggle"}, "name OUTPUT .gif or .webp"},
        {"out.mpo", {"--layout", "rows"}, "leave out --layout rows"},
    };
    for (const usage_case& c : cases) {
        SCOPED_TRACE(c.output + " " + ::testing::PrintToString(c.options));
        const cli_run run = compose(folder.file(c.output), c.options);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.err, c.complaint)) << run.err;
        EXPECT_FALSE(fs::exists(folder.file(c.output)));
    }
    const cli_run batch = run_cli({"batch", "--glasses", "amber-blue", "--method", "optimised",
                                   folder.file("left.bmp"), folder.file("right.bmp")},
                                  to_utf8(folder.path()));
    EXPECT_EQ(batch.status, 2);
    EXPECT_FALSE(fs::exists(folder.file("last-set.plexa")));
    for (const char* help : {"compose", "batch"}) {
        const cli_run run = run_cli({help, "--help"});
        EXPECT_TRUE(contains(run.out, "--glasses NAME")) << help;
        EXPECT_TRUE(contains(run.out, "--layout NAME")) << help;
        EXPECT_TRUE(contains(run.out, "--wiggle-ms N")) << help;
    }
}

} // namespace
} // namespace plexa
