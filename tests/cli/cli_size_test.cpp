/*
 * Checks how --max-side limits what compose and batch write, and what compose draws on a terminal.
 * Each test runs plexa-cli on two 60x36 pictures made afresh in a temporary folder. Expected
 * pixels are computed in the test process by composing the same pictures and then shrinking the
 * result, and are compared with the file read back, so the order of those two steps is part of
 * what is tested. Where nothing needs shrinking, the files are compared byte for byte.
 */
#include "cli/cli_runner.h"
#include "cli/cli_test_support.h"
#include "compose/area_downscale.h"
#include "compose/composer.h"
#include "picture/picture_file.h"
#include "platform/core/native_path.h"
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

class cli_size : public ::testing::Test {
protected:
    void SetUp() override {
        write_bmp_file(left, folder.file("left.bmp"));
        write_bmp_file(right, folder.file("right.bmp"));
    }

    cli_run compose(const std::string& output, std::vector<std::string> options) const {
        std::vector<std::string> arguments{"compose", folder.file("left.bmp"),
                                           folder.file("right.bmp"), folder.file(output)};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return run_cli(arguments, to_utf8(folder.path()));
    }

    cli_run batch(std::vector<std::string> options) const {
        std::vector<std::string> arguments{"batch", "--quiet"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {folder.file("left.bmp"), folder.file("right.bmp")});
        // The working folder matters: no --set is given, so last-set.plexa lands there, where the
        // tests look for it.
        return run_cli(arguments, to_utf8(folder.path()));
    }

    std::string bytes_of(const std::string& name) const {
        return testing::read_whole_file(folder.file(name));
    }

    // The picture at full size, straight from the composer. It matches the program's output only
    // for runs that leave glasses and colour method at their defaults, as the runs here do.
    Bitmap composed(viewing_layout layout, layer_corrections corrections = {}) const {
        Bitmap result;
        compose_view(left, right, corrections, result,
                     {anaglyph_glasses::red_cyan, colour_method::colour, layout});
        return result;
    }

    static Bitmap shrunk(const Bitmap& source, picture_size size) {
        Bitmap result;
        area_downscale(source, size, result);
        return result;
    }

    const testing::temporary_folder folder;
    // Both views are 60x36, so the expected sizes follow from the longer side of 60: a limit of 30
    // halves a view to 30x18, one of 20 gives 20x12.
    const Bitmap left = smooth_patterned(60, 36, 1);
    const Bitmap right = smooth_patterned(60, 36, 2);
};

TEST_F(cli_size, max_side_takes_only_a_positive_whole_number) {
    // 2147483648 is one more than a signed 32-bit integer holds. 1.5 and 1e3 must be refused
    // whole, not read as 1 up to the first character that is no digit.
    for (const char* value : {"0", "-1", "-2147483648", "1.5", "big", "", "2147483648", "1e3"}) {
        SCOPED_TRACE(std::string("'") + value + "'");
        // The value is given once as the next argument and once after "=", and both must lead to
        // the same message, for empty text as well. Both runs have ended before the loop body
        // starts, so the file checks after it cover compose and batch alike.
        for (const cli_run& run : {compose("out.png", {"--max-side", value}),
                                   batch({std::string("--max-side=") + value})}) {
            EXPECT_EQ(run.status, 2);
            EXPECT_TRUE(contains(run.err, "plexa-cli: --max-side needs a whole number of pixels "
                                          "from 1 to 2147483647, not '" +
                                              std::string(value) + "'"))
                << run.err;
            EXPECT_TRUE(contains(run.err, "--help")) << run.err;
        }
        EXPECT_FALSE(fs::exists(folder.file("out.png")));
        EXPECT_FALSE(fs::exists(folder.file("left-plexa.bmp")));
        EXPECT_FALSE(fs::exists(folder.file("last-set.plexa")));
    }
    const cli_run missing = compose("out.png", {"--max-side"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(contains(missing.err, "option '--max-side' needs a value")) << missing.err;
    for (const char* command : {"compose", "batch"}) {
        EXPECT_TRUE(contains(run_cli({command, "--help"}).out, "--max-side N")) << command;
    }
}

TEST_F(cli_size, outputs_within_max_side_are_written_and_told_as_without_it) {
    for (const std::string name : {"a.bmp", "a.png", "a.jpg", "w.gif", "p.mpo"}) {
        std::vector<std::string> layout;
        // The animated output needs its layout named; the other files are composed without a
        // layout option.
        if (name == "w.gif") {
            layout = {"--layout", "wiggle"};
        }
        const cli_run full = compose(name, layout);
        ASSERT_EQ(full.status, 0) << full.err;
        // Read now, because the limited runs below write over the same file.
        const std::string bytes = bytes_of(name);
        // 60 equals the longer side and must still count as within the limit; 61 is the first
        // value above it.
        for (const char* max_side : {"60", "61", "100000"}) {
            SCOPED_TRACE(name + " within " + max_side);
            std::vector<std::string> options = layout;
            options.insert(options.end(), {"--max-side", max_side});
            const cli_run limited = compose(name, options);
            ASSERT_EQ(limited.status, 0) << limited.err;
            EXPECT_EQ(limited.out, full.out);
            EXPECT_EQ(limited.err, "") << "nothing on standard error when it is no terminal";
            EXPECT_TRUE(bytes_of(name) == bytes) << "byte for byte";
        }
    }
}

TEST_F(cli_size, a_larger_output_is_shrunk_and_its_written_size_told) {
    const cli_run run = compose("a.png", {"--max-side", "25", "--cyan-x", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 36 * 25 / 60 is exactly 15, so a height of 16 shows that the size is worked out after the
    // cyan shift. With 58 columns left by a shift of 2, 36 * 25 / 58 is about 15.5, rounded to 16.
    EXPECT_EQ(run.out, "25x16 red_x=0 red_y=0 cyan_x=2 cyan_y=0\n");
    EXPECT_EQ(read_picture_file(folder.file("a.png")),
              shrunk(composed(viewing_layout::anaglyph, {0, 0, 2, 0}), {25, 16}));

    // Side by side, the two views make one picture; a wiggle's and an .mpo's views count alone.
    const cli_run sbs = compose("s.png", {"--max-side=30", "--layout", "side-by-side"});
    ASSERT_EQ(sbs.status, 0) << sbs.err;
    // Two views side by side are 120x36, so a limit of 30 divides by four and gives 30x9, where a
    // single view would only be halved.
    EXPECT_EQ(sbs.out, "30x9 red_x=0 red_y=0 cyan_x=0 cyan_y=0\n");
    EXPECT_EQ(read_picture_file(folder.file("s.png")),
              shrunk(composed(viewing_layout::side_by_side), {30, 9}));

    const cli_run wiggle = compose("w.gif", {"--layout", "wiggle", "--max-side", "30"});
    ASSERT_EQ(wiggle.status, 0) << wiggle.err;
    EXPECT_EQ(wiggle.out, "30x18 red_x=0 red_y=0 cyan_x=0 cyan_y=0\n");
    const std::string gif = bytes_of("w.gif");
    ASSERT_EQ(gif.substr(0, 6), "GIF89a");
    // A GIF holds its width in bytes 6 and 7 and its height in bytes 8 and 9, low byte first. The
    // casts keep a byte above 127 from becoming negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(gif[6]) | static_cast<unsigned char>(gif[7]) << 8, 30);
    EXPECT_EQ(static_cast<unsigned char>(gif[8]) | static_cast<unsigned char>(gif[9]) << 8, 18);

    const cli_run mpo = compose("p.mpo", {"--max-side", "30"});
    ASSERT_EQ(mpo.status, 0) << mpo.err;
    EXPECT_EQ(mpo.out, "30x18 red_x=0 red_y=0 cyan_x=0 cyan_y=0\n");
    const stereo_views views = read_stereo_file(folder.file("p.mpo"));
    EXPECT_EQ(views.left.width(), 30);
    EXPECT_EQ(views.right.height(), 18);
}

TEST_F(cli_size, batch_shrinks_every_pair) {
    const cli_run run = batch({"--max-side", "20"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_picture_file(folder.file("left-plexa.bmp")),
              shrunk(composed(viewing_layout::anaglyph), {20, 12}));
    EXPECT_TRUE(contains(bytes_of("last-set.plexa"), "left-plexa.bmp"));
}

#ifndef _WIN32
TEST_F(cli_size, on_a_terminal_compose_shows_the_stages_of_the_pair_and_wipes_them) {
    const std::vector<std::string> arguments{"compose",
                                             folder.file("left.bmp"),
                                             folder.file("right.bmp"),
                                             folder.file("w.gif"),
                                             "--layout",
                                             "wiggle"};
    cli_run run;
    if (!testing::run_cli_on_terminal(arguments, run)) {
        GTEST_SKIP() << "no pseudo-terminal here";
    }
    // Standard output still goes to a file here, so the size line must arrive there free of any
    // part of the bar.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "60x36 red_x=0 red_y=0 cyan_x=0 cyan_y=0\n") << "standard output as ever";
    // Each stage redraws the one line in place, and the line is wiped at the end.
    const std::string stages = "\r[..............................] 1/3 reading"
                               "\r[##########....................] 2/3 composing"
                               "\r[####################..........] 3/3 writing " +
                               folder.file("w.gif");
    // The bar has 30 cells and counts the stages already finished: none at 1/3, 10 cells at 2/3
    // and 20 at 3/3. It is never drawn full, as the line is wiped once writing is done.
    ASSERT_TRUE(run.err.starts_with(stages)) << run.err;
    // As many spaces as the last stage has characters after its \r. That stage is also the longest
    // of the three, so nothing of an earlier one stays behind.
    const std::string wipe = "\r" + std::string(stages.size() - stages.rfind('\r') - 1, ' ') + "\r";
    // Compared up to the end of the text, so nothing may follow the wipe.
    EXPECT_EQ(run.err.substr(stages.size()), wipe);

    cli_run failed;
    // Asserted rather than skipped, since the run above has just shown that a terminal can be had.
    ASSERT_TRUE(testing::run_cli_on_terminal(
        {"compose", folder.file("missing.bmp"), folder.file("right.bmp"), folder.file("x.png")},
        failed));
    EXPECT_EQ(failed.status, 1);
    // The bar is gone before the error is told, which then stands on a line of its own.
    const std::size_t told = failed.err.find("plexa-cli: ");
    ASSERT_NE(told, std::string::npos) << failed.err;
    EXPECT_EQ(failed.err[told - 1], '\r') << failed.err;
}
#endif

} // namespace
} // namespace plexa
