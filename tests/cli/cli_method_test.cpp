/*
 * Checks how compose and batch handle --method and --quality, and how the output's format is
 * chosen. The fixture writes a pair of bitmaps, and its expected() mixes the same pair in memory,
 * so each test can compare a file written by run_cli with a picture made without the command line.
 * Results in lossless formats must match exactly, while JPEG results are compared through
 * largest_difference with a limit set for each case. The last test covers values that are refused,
 * where no output may appear.
 */
#include "cli/cli_runner.h"
#include "cli/cli_test_support.h"
#include "compose/composer.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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


// Returns the worst difference of a single byte, not an average, so a small damaged area cannot
// hide in a large picture. Different sizes give 1000, which is above any real difference of two
// bytes and above the limits used below.
int largest_difference(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        return 1000;
    }
    int worst = 0;
    for (std::size_t i = 0; i < a.byte_count(); ++i) {
        worst = std::max(worst, std::abs(a.data()[i] - b.data()[i]));
    }
    return worst;
}

// Gives fewer bytes if the file is shorter than count, so a comparison with a signature then fails
// without reading out of range.
std::string start_of(const std::string& path, std::size_t count) {
    return testing::read_whole_file(path).substr(0, count);
}

class cli_method : public ::testing::Test {
protected:
    void SetUp() override {
        write_bmp_file(left, folder.file("left.bmp"));
        write_bmp_file(right, folder.file("right.bmp"));
    }

    // What the core makes of the pair by `method` with `corrections`.
    Bitmap expected(colour_method method, layer_corrections corrections = {}) const {
        Bitmap result;
        compose_anaglyph(left, right, corrections, result, method);
        return result;
    }

    const testing::temporary_folder folder;
    const Bitmap left = smooth_patterned(40, 24, 1);
    const Bitmap right = smooth_patterned(40, 24, 2);
};

TEST_F(cli_method, compose_mixes_by_the_method_named_in_either_spelling) {
    struct named {
        const char* name;
        colour_method method;
    };
    // Upper and lower case are to be treated alike, and the British and American spellings lead to
    // the same method.
    const std::vector<named> names = {
        {"colour", colour_method::colour},
        {"color", colour_method::colour},
        {"half-colour", colour_method::half_colour},
        {"Half-Color", colour_method::half_colour},
        {"grey", colour_method::grey},
        {"gray", colour_method::grey},
        {"optimised", colour_method::optimised},
        {"optimized", colour_method::optimised},
        {"dubois", colour_method::dubois},
        {"DUBOIS", colour_method::dubois},
    };
    const std::string output = folder.file("out.bmp");
    for (const named& each : names) {
        SCOPED_TRACE(each.name);
        const cli_run run = run_cli({"compose", folder.file("left.bmp"), folder.file("right.bmp"),
                                     output, "--method", each.name, "--cyan-x", "3"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Exact equality is possible because the output is a bitmap, which loses nothing. The 3 in
        // the corrections is cyan_x, matching the --cyan-x argument.
        EXPECT_EQ(read_picture_file(output), expected(each.method, {0, 0, 3, 0}));
    }
    EXPECT_NE(expected(colour_method::dubois), expected(colour_method::colour))
        << "the methods must differ on this pair for the table to tell them apart";
}

TEST_F(cli_method, the_output_is_written_in_the_format_its_extension_asks_for) {
    struct format_case {
        const char* name;
        std::string magic;
        int tolerance; // how far the picture read back may be off; -1: no reader for the name
    };
    // The extension counts in either case, and an unknown or missing one falls back to a bitmap.
    // The TIFF signature is cut to three characters because its fourth byte is zero, which would
    // end the string literal anyway.
    const std::vector<format_case> cases = {
        {"out.bmp", "BM", 0},
        {"out.PNG", "\x89PNG", 0},
        {"out.tif", "II*", 0},
        {"out.TIFF", "II*", 0},
        {"out.jpg", "\xFF\xD8\xFF", 12},
        {"out.jpeg", "\xFF\xD8\xFF", 12},
        {"out.xyz", "BM", -1},
        {"out", "BM", -1},
    };
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = folder.file(c.name);
        const cli_run run = run_cli({"compose", "--method", "grey", folder.file("left.bmp"),
                                     folder.file("right.bmp"), output});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(start_of(output, c.magic.size()), c.magic);
        // Names without a known extension have a limit of -1 and are checked by their first bytes
        // only.
        if (c.tolerance >= 0) {
            EXPECT_LE(largest_difference(read_picture_file(output), expected(colour_method::grey)),
                      c.tolerance);
        }
    }
}

TEST_F(cli_method, quality_sets_the_jpeg_quality) {
    // Writes a file named after the quality, such as q92.jpg, which the checks further down read
    // again. It uses EXPECT because the ASSERT macros return without a value and do not compile in
    // a lambda that returns a size.
    const auto size_at = [&](const std::string& quality) {
        const std::string output = folder.file("q" + quality + ".jpg");
        const cli_run run = run_cli({"compose", folder.file("left.bmp"), folder.file("right.bmp"),
                                     output, "--quality", quality});
        EXPECT_EQ(run.status, 0) << run.err;
        return testing::read_whole_file(output).size();
    };
    const std::size_t low = size_at("5");
    const std::size_t usual = size_at("92");
    const std::size_t best = size_at("100");
    EXPECT_LT(low, usual);
    EXPECT_LT(usual, best);
    EXPECT_LE(largest_difference(read_picture_file(folder.file("q100.jpg")),
                                 expected(colour_method::colour)),
              3);
    // Without --quality: 92.
    run_cli(
        {"compose", folder.file("left.bmp"), folder.file("right.bmp"), folder.file("default.jpg")});
    // Equal bytes, not just similar pictures: the run without the option must encode exactly as
    // the one with 92 does.
    EXPECT_EQ(testing::read_whole_file(folder.file("default.jpg")),
              testing::read_whole_file(folder.file("q92.jpg")));
}

TEST_F(cli_method, batch_outputs_keep_the_left_picture_format_and_the_method) {
    // The second pair mixes a PNG with a TIFF, so its output shows that the left picture alone
    // decides the format.
    write_picture_file(left, folder.file("a_l.jpg"), {100});
    write_picture_file(right, folder.file("a_r.jpg"), {100});
    write_picture_file(left, folder.file("b_l.png"));
    write_picture_file(right, folder.file("b_r.tif"));
    const cli_run run =
        run_cli({"batch", "--method", "optimized", "--quality", "97", "--quiet",
                 folder.file("a_l.jpg"), folder.file("a_r.jpg"), folder.file("b_l.png"),
                 folder.file("b_r.tif"), folder.file("left.bmp"), folder.file("right.bmp")},
                to_utf8(folder.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(start_of(folder.file("a_l-plexa.jpg"), 2), "\xFF\xD8");
    EXPECT_EQ(start_of(folder.file("b_l-plexa.png"), 4), "\x89PNG");
    EXPECT_EQ(start_of(folder.file("left-plexa.bmp"), 2), "BM");
    const Bitmap optimised = expected(colour_method::optimised);
    // PNG, TIFF and BMP keep pixels exactly, so these two pairs must match to the byte.
    EXPECT_EQ(read_picture_file(folder.file("b_l-plexa.png")), optimised);
    EXPECT_EQ(read_picture_file(folder.file("left-plexa.bmp")), optimised);
    // This pair passes through JPEG twice, once as input and once as output, so it gets a wider
    // limit than the 3 allowed for a single pass at quality 100.
    EXPECT_LE(largest_difference(read_picture_file(folder.file("a_l-plexa.jpg")), optimised), 8);
}

TEST_F(cli_method, method_and_quality_usage_errors) {
    const std::string l = folder.file("left.bmp");
    const std::string r = folder.file("right.bmp");
    const std::string o = folder.file("out.jpg");
    struct usage_case {
        std::vector<std::string> options;
        const char* complaint;
    };
    // 0 and 101 lie just outside the range from 1 to 100. An empty value is reported as a bad
    // value, while an option with nothing after it is reported as lacking one. In --quality -5 the
    // dash does not make the 5 an option; it is read as the value.
    const std::vector<usage_case> cases = {
        {{"--method", "sepia"}, "unknown colour method 'sepia'"},
        {{"--method", ""}, "unknown colour method ''"},
        {{"--method=half colour"}, "unknown colour method 'half colour'"},
        {{"--method"}, "option '--method' needs a value"},
        {{"--quality", "0"}, "--quality needs a whole number from 1 to 100, not '0'"},
        {{"--quality", "101"}, "not '101'"},
        {{"--quality", "-5"}, "not '-5'"},
        {{"--quality", "high"}, "not 'high'"},
        {{"--quality=9.5"}, "not '9.5'"},
        {{"--quality="}, "not ''"},
    };
    for (const char* command : {"compose", "batch"}) {
        for (const usage_case& c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.options[0]);
            std::vector<std::string> arguments{command, l, r};
            // Only compose takes an output path. For batch a third path would be a picture without
            // a partner, and the call would fail for that reason instead.
            if (std::string(command) == "compose") {
                arguments.push_back(o);
            }
            // The options have to come last: a lone --method placed before the paths would take
            // the next one as its value, and the missing value would go unnoticed.
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            const cli_run run = run_cli(arguments, to_utf8(folder.path()));
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(contains(run.err, c.complaint)) << run.err;
            EXPECT_TRUE(contains(run.err, "--help")) << run.err;
        }
    }
    // The first path belongs to compose, the other two to batch: its picture for this pair and the
    // set file it writes into the folder.
    EXPECT_FALSE(fs::exists(o));
    EXPECT_FALSE(fs::exists(folder.file("left-plexa.bmp")));
    EXPECT_FALSE(fs::exists(folder.file("last-set.plexa")));
    for (const char* help : {"compose", "batch"}) {
        const cli_run run = run_cli({help, "--help"});
        EXPECT_TRUE(contains(run.out, "--method NAME")) << help;
        EXPECT_TRUE(contains(run.out, "--quality N")) << help;
    }
}

} // namespace
} // namespace plexa
