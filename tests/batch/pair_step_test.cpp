#include "batch/pair_step.h"

#include "camera_test_support.h"
#include "picture/bmp_codec.h"
#include "picture/picture_file.h"
#include "stereo_scene_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::close;
using testing::grid;
using testing::grid_picture;

// The largest difference of any channel between two pictures of one size; 1000 when the sizes
// differ.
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

Bitmap read_bmp(const std::string& path) {
    Bitmap picture;
    read_bmp_file(path, picture);
    return picture;
}

Bitmap composed(const Bitmap& left, const Bitmap& right, layer_corrections corrections) {
    Bitmap result;
    compose_anaglyph(left, right, corrections, result);
    return result;
}

class pair_step : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = folder.file(name);
        testing::write_whole_file(path, contents);
        return path;
    }

    const testing::temporary_folder folder;
    const std::string output = folder.file("out.bmp");
};

TEST_F(pair_step, by_default_writes_the_bitmap_of_the_plain_composition) {
    const Bitmap left = grid_picture({"ABCD", "EFGH"});
    const Bitmap right = grid_picture({"IJKL", "ABCD"});
    write_bmp_file(left, folder.file("left.bmp"));
    write_bmp_file(right, folder.file("right.bmp"));
    write_bmp_file(composed(left, right, {2, 0, 5, 0}), folder.file("expected.bmp"));

    pair_options options{{2, 0, 5, 0}};
    pair_pictures pictures;
    const std::string note = run_pair_step(
        {folder.file("left.bmp"), folder.file("right.bmp"), output}, options, pictures);
    EXPECT_EQ(note, "");
    EXPECT_EQ(options.corrections, (layer_corrections{0, 0, 3, 0})) << "rebased as composed";
    EXPECT_EQ(testing::read_whole_file(output),
              testing::read_whole_file(folder.file("expected.bmp")));
}

TEST_F(pair_step, reads_the_left_view_for_the_left_picture_and_the_right_view_for_the_right) {
    const grid left_view = {"ABC", "DEF"};
    const grid right_view = {"GHI", "JKL"};
    const grid side_by_side = {"GHIABC", "JKLDEF"};
    const std::string mpo =
        write("trip.mpo", testing::stereo_mpo(testing::encode_jpeg(left_view),
                                              testing::encode_jpeg(right_view)));
    const std::string jps = write("trip.JPS", testing::encode_jpeg(side_by_side));
    const std::string plain = write("plain.jpg", testing::encode_jpeg(right_view));
    const Bitmap expected = composed(grid_picture(left_view), grid_picture(right_view), {});

    const std::vector<pair_files> pairs = {
        {mpo, mpo, output}, {jps, jps, output}, {mpo, plain, output}, {mpo, jps, output}};
    pair_pictures pictures; // kept from pair to pair, as a batch does
    for (const pair_files& files : pairs) {
        SCOPED_TRACE(files.left + " " + files.right);
        pair_options options;
        run_pair_step(files, options, pictures);
        EXPECT_LE(largest_difference(read_bmp(output), expected), close);
    }
}

TEST_F(pair_step, auto_align_aligns_each_pair_on_its_own) {
    struct shift {
        int dx, dy;
    };
    pair_pictures pictures;
    for (const shift each : {shift{7, -3}, shift{-12, 5}, shift{0, 0}}) {
        SCOPED_TRACE(::testing::Message() << each.dx << "," << each.dy);
        const testing::stereo_pair pair = testing::make_pair(640, 480, {each.dx, each.dy});
        write_bmp_file(pair.left, folder.file("l.bmp"));
        write_bmp_file(pair.right, folder.file("r.bmp"));
        // Corrections given beside auto_align, or left from an earlier pair, play no part.
        pair_options options{{4, 4, 9, 9}, false, true};
        const std::string note =
            run_pair_step({folder.file("l.bmp"), folder.file("r.bmp"), output}, options, pictures);
        EXPECT_EQ(note, "");
        const layer_corrections aligned{0, 0, -each.dx, -each.dy};
        EXPECT_EQ(options.corrections, aligned);
        EXPECT_EQ(read_bmp(output), composed(pair.left, pair.right, aligned));
    }

    // Nothing to match: zero corrections, composed all the same, and the reason returned.
    Bitmap flat(200, 100);
    flat.fill(128);
    write_bmp_file(flat, folder.file("flat.bmp"));
    pair_options options{{4, 4, 9, 9}, false, true};
    const std::string note = run_pair_step(
        {folder.file("flat.bmp"), folder.file("flat.bmp"), output}, options, pictures);
    EXPECT_NE(note, "");
    EXPECT_EQ(options.corrections, layer_corrections{});
    EXPECT_EQ(read_bmp(output), flat);
}

} // namespace
} // namespace plexa
