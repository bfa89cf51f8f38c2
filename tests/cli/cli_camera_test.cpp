/*
 * Runs the command line through run_cli on stereo files, an MPO and a JPS, and checks that compose
 * and batch take such a file as a whole pair. The fixture writes known block pictures into a
 * temporary folder before each test. A test passes their paths as arguments, reads the written
 * picture back and compares it with what compose_anaglyph makes of the same grids in memory. The
 * views pass through JPEG, so pictures are compared within a tolerance instead of for equality.
 * Tests of batch also look for the set file in the folder handed to run_cli as its second
 * argument.
 */
#include "camera_test_support.h"
#include "cli/cli_runner.h"
#include "compose/composer.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "sets/set_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace plexa {
namespace {

namespace fs = std::filesystem;

using testing::cli_run;
using testing::close;
using testing::grid;
using testing::grid_picture;
using testing::run_cli;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The largest gap between two bytes at the same place, so a single bad byte is enough to fail a
// tolerance check. Pictures of different sizes give 1000, more than the 255 two bytes can differ
// by, which fails the tolerances used here and keeps the loop from reading past the end of the
// smaller picture.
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

// A BMP, or for a stereo file's anaglyph a JPEG; pictures of 8 x 8 blocks of one colour come
// back from a JPEG within `close`.
Bitmap read_output(const std::string& path) {
    return read_picture_file(path);
}

// Builds the expected picture straight from the grids, without files or arguments. The corrections
// come in by value, so compose_anaglyph works on a copy of the caller's.
Bitmap composed(const grid& left, const grid& right, layer_corrections corrections = {}) {
    Bitmap result;
    compose_anaglyph(grid_picture(left), grid_picture(right), corrections, result);
    return result;
}

// Camera files of two known views, and loose pictures beside them.
class cli_camera : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the files are written afresh and no output
    // of one test is seen by another.
    void SetUp() override {
        testing::write_whole_file(
            folder.file("trip.mpo"),
            testing::stereo_mpo(testing::encode_jpeg(left_view), testing::encode_jpeg(right_view)));
        // The right eye's view on the left half.
        testing::write_whole_file(folder.file("side.JPS"), testing::encode_jpeg(side_by_side));
        write_bmp_file(grid_picture(loose_left), folder.file("hall_l.bmp"));
        write_bmp_file(grid_picture(loose_right), folder.file("hall_r.bmp"));
    }

    const testing::temporary_folder folder;
    const grid left_view = {"ABC", "DEF"};
    const grid right_view = {"GHI", "JKL"};
    // Cut down the middle, the rows give JKL over GHI for the right eye and DEF over ABC for the
    // left. The rows stand in the opposite order to those of left_view and right_view, so a result
    // from side.JPS cannot pass for one from trip.mpo.
    const grid side_by_side = {"JKLDEF", "GHIABC"};
    const grid loose_left = {"AB", "CD"};
    const grid loose_right = {"EF", "GH"};
};

TEST_F(cli_camera, compose_takes_a_stereo_file_as_the_pair) {
    struct call {
        std::vector<std::string> pictures;
        Bitmap expected;
    };
    const std::string mpo = folder.file("trip.mpo");
    const std::string jps = folder.file("side.JPS");
    // One stereo file and the same file named twice must give the same picture. In the last row
    // the widths differ, two blocks against three, but both views are two blocks tall, and equal
    // height is what a pair needs.
    const std::vector<call> calls = {
        {{mpo}, composed(left_view, right_view)},
        {{mpo, mpo}, composed(left_view, right_view)},
        {{jps}, composed({"DEF", "ABC"}, {"JKL", "GHI"})},
        // Named as one side, a stereo file gives that side's view.
        {{folder.file("hall_l.bmp"), mpo}, composed(loose_left, right_view)},
    };
    for (const call& c : calls) {
        SCOPED_TRACE(c.pictures.back() + " x" + std::to_string(c.pictures.size()));
        std::vector<std::string> arguments{"compose"};
        arguments.insert(arguments.end(), c.pictures.begin(), c.pictures.end());
        arguments.push_back(folder.file("out.bmp"));
        const cli_run run = run_cli(arguments);
        // Stops the test on failure: out.bmp is shared by the calls, so after a failed run the
        // comparison would read the picture of the call before.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_LE(largest_difference(read_output(folder.file("out.bmp")), c.expected), close);
    }
}

// Two jobs may finish in either order, yet the set must list the pairs in the order of the
// arguments. The loose pictures stand between the two stereo files, so pairing has to step over a
// file that is already a pair.
TEST_F(cli_camera, batch_takes_stereo_files_as_pairs_among_loose_pairs_in_order) {
    const cli_run run =
        run_cli({"batch", "--jobs", "2", folder.file("trip.mpo"), folder.file("hall_l.bmp"),
                 folder.file("hall_r.bmp"), folder.file("side.JPS")},
                to_utf8(folder.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::read_whole_file(folder.file("trip-plexa.jpg")).substr(0, 2), "\xFF\xD8")
        << "a JPEG file";
    EXPECT_LE(largest_difference(read_output(folder.file("trip-plexa.jpg")),
                                 composed(left_view, right_view)),
              close);
    EXPECT_LE(largest_difference(read_output(folder.file("hall_l-plexa.bmp")),
                                 composed(loose_left, loose_right)),
              close);
    EXPECT_LE(largest_difference(read_output(folder.file("side-plexa.jpg")),
                                 composed({"DEF", "ABC"}, {"JKL", "GHI"})),
              close);

    // The set names a stereo file as both sides, which set loading reads as its two views.
    const set_contents set = read_set_file(folder.file(last_set_file_name), to_utf8(folder.path()));
    // Must hold before the loop below, which indexes set.entries up to the expected size.
    ASSERT_EQ(set.entries.size(), 3u);
    const std::vector<std::vector<std::string>> expected = {
        {"trip-plexa.jpg", "trip.mpo", "trip.mpo"},
        {"hall_l-plexa.bmp", "hall_l.bmp", "hall_r.bmp"},
        {"side-plexa.jpg", "side.JPS", "side.JPS"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((std::vector<std::string>{set.entries[i].main, set.entries[i].left,
                                            set.entries[i].right}),
                  expected[i]);
    }
}

TEST_F(cli_camera, pair_by_name_pairs_what_it_can_and_names_the_rest) {
    for (const char* name : {"IMG0012L.bmp", "IMG0012R.bmp", "lonely_L.bmp", "notes.bmp"}) {
        write_bmp_file(grid_picture(loose_left), folder.file(name));
    }
    // The arguments are shuffled on purpose: right pictures come before their left ones, and
    // partners are not neighbours, so pairing by position would give wrong pairs.
    const cli_run run =
        run_cli({"batch", "--pair-by-name", folder.file("notes.bmp"), folder.file("hall_r.bmp"),
                 folder.file("trip.mpo"), folder.file("IMG0012R.bmp"), folder.file("lonely_L.bmp"),
                 folder.file("hall_l.bmp"), folder.file("IMG0012L.bmp")},
                to_utf8(folder.path()));
    EXPECT_EQ(run.status, 0) << "pictures left out are no failure: " << run.err;
    EXPECT_TRUE(contains(run.err, "not paired by name, left out: " + folder.file("notes.bmp")))
        << run.err;
    EXPECT_TRUE(contains(run.err, "not paired by name, left out: " + folder.file("lonely_L.bmp")))
        << run.err;
    EXPECT_LE(largest_difference(read_output(folder.file("hall_l-plexa.bmp")),
                                 composed(loose_left, loose_right)),
              close)
        << "hall_l.bmp is the left picture though named after its partner";
    EXPECT_TRUE(fs::exists(folder.file("trip-plexa.jpg")));
    EXPECT_TRUE(fs::exists(folder.file("IMG0012L-plexa.bmp")));
    EXPECT_FALSE(fs::exists(folder.file("notes-plexa.bmp")));
    EXPECT_FALSE(fs::exists(folder.file("lonely_L-plexa.bmp")));
    const set_contents set = read_set_file(folder.file(last_set_file_name), to_utf8(folder.path()));
    std::vector<std::string> lefts;
    for (const set_entry& entry : set.entries) {
        lefts.push_back(entry.left);
    }
    EXPECT_EQ(lefts, (std::vector<std::string>{"hall_l.bmp", "IMG0012L.bmp", "trip.mpo"}));

    // With nothing left to compose, leaving pictures out does become a failure. It is status 1,
    // not the 2 of a usage error, as the arguments themselves are well formed.
    const cli_run none =
        run_cli({"batch", "--pair-by-name", folder.file("notes.bmp"), folder.file("lonely_L.bmp")},
                to_utf8(folder.path()));
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(contains(none.err, "no pictures could be paired by name")) << none.err;
}

TEST_F(cli_camera, pair_arguments_that_do_not_make_pairs_are_usage_errors) {
    const std::string mpo = folder.file("trip.mpo");
    const std::string left = folder.file("hall_l.bmp");
    const std::string right = folder.file("hall_r.bmp");
    const std::string out = folder.file("out.bmp");
    struct usage_case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    // compose accepts a loose left picture followed by a stereo file, but in batch a stereo file
    // is a pair by itself: in left, mpo, right the first picture is therefore reported as lacking
    // a partner, although the count of loose pictures is even.
    const std::vector<usage_case> cases = {
        {{"compose", left, out}, "compose needs LEFT, RIGHT and OUTPUT"},
        {{"compose", mpo}, "compose needs LEFT, RIGHT and OUTPUT"},
        {{"compose", mpo, mpo, out, out}, "unexpected argument"},
        {{"batch", left, mpo, right}, "'" + left + "' has no partner"},
        {{"batch", mpo, left}, "'" + left + "' has no partner"},
        {{"batch", "--pair-by-name"}, "batch needs at least one pair"},
        {{"batch", "--pair-by-name=yes", mpo}, "takes no value"},
    };
    for (const usage_case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const cli_run run = run_cli(c.arguments, to_utf8(folder.path()));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, c.complaint)) << run.err;
        EXPECT_TRUE(contains(run.err, "--help")) << run.err;
    }
    EXPECT_FALSE(fs::exists(out));
    // One of the batch calls starts with trip.mpo, which could be composed alone. Its output must
    // still be absent, so the whole argument list has to be checked before the first pair is
    // composed.
    EXPECT_FALSE(fs::exists(folder.file("trip-plexa.jpg")));
    EXPECT_FALSE(fs::exists(folder.file(last_set_file_name)));
}

} // namespace
} // namespace plexa
