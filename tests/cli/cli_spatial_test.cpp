#include "camera_test_support.h"
#include "cli/cli_runner.h"
#include "compose/composer.h"
#include "heic_test_support.h"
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
using testing::mean_difference;
using testing::ramp;
using testing::run_cli;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class cli_spatial : public ::testing::Test {
protected:
    void SetUp() override {
        testing::write_hand_made_pair(folder.file("phone.heic"), left, right);
        write_bmp_file(left, folder.file("l.bmp"));
        write_bmp_file(right, folder.file("r.bmp"));
    }

    const testing::temporary_folder folder;
    const Bitmap left = ramp(64, 64, 1);
    const Bitmap right = ramp(64, 64, 2);
};

TEST_F(cli_spatial, a_spatial_photo_is_a_pair_by_itself_in_compose_and_batch) {
    const stereo_views eyes = read_stereo_file(folder.file("phone.heic"));
    Bitmap expected;
    layer_corrections none;
    compose_anaglyph(eyes.left, eyes.right, none, expected);

    const cli_run compose = run_cli({"compose", folder.file("phone.heic"), folder.file("a.png")});
    ASSERT_EQ(compose.status, 0) << compose.err;
    EXPECT_EQ(read_picture_file(folder.file("a.png")), expected);

    // A batch names its anaglyph after the file, and a HEIC name holds a HEIC picture.
    const cli_run batch = run_cli({"batch", "--quiet", folder.file("phone.heic")},
                                  to_utf8(folder.path()));
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_LT(mean_difference(read_picture_file(folder.file("phone-plexa.heic")), expected), 4.0);
}

TEST_F(cli_spatial, layout_spatial_writes_both_lined_up_views_in_a_heic_file) {
    const cli_run compose = run_cli({"compose", folder.file("l.bmp"), folder.file("r.bmp"),
                                     folder.file("out.heic"), "--layout", "spatial",
                                     "--cyan-x", "2"});
    ASSERT_EQ(compose.status, 0) << compose.err;
    EXPECT_TRUE(contains(compose.out, "62x64")) << compose.out << " (each view's size)";
    Bitmap views;
    layer_corrections shifted{0, 0, 2, 0};
    compose_view(left, right, shifted, views,
                 {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side});
    const stereo_views expected = split_side_by_side(views);
    const stereo_views written = read_stereo_file(folder.file("out.heic"));
    EXPECT_LT(mean_difference(written.left, expected.left), 3.0);
    EXPECT_LT(mean_difference(written.right, expected.right), 3.0);

    const cli_run batch = run_cli({"batch", "--quiet", "--layout", "spatial", folder.file("l.bmp"),
                                   folder.file("r.bmp")},
                                  to_utf8(folder.path()));
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(is_stereo_file(folder.file("l-plexa.heic")));
}

// The focal length, as a fraction of the width, that a written spatial photo gives its eyes.
double written_focal_fraction(const std::string& path) {
    const std::string text = testing::read_whole_file(path);
    const testing::bytes data(text.begin(), text.end());
    const std::vector<testing::dumped_box> boxes = testing::dump(data);
    const testing::dumped_box* cmin = testing::first(boxes, "meta/iprp/ipco/cmin");
    return cmin == nullptr ? 0 : static_cast<double>(testing::big_endian(cmin->payload, 4, 4)) /
                                     65536;
}

TEST_F(cli_spatial, the_camera_of_a_spatial_photo_comes_from_the_left_pictures_exif_data) {
    // A first directory that points to the Exif directory, which holds FocalLengthIn35mmFilm.
    for (const bool big_endian : {false, true}) {
        testing::tiff_bytes tiff(big_endian);
        tiff.header().u16(1).u16(0x8769).u16(4).u32(1).u32(26).u32(0);
        tiff.u16(1).u16(0xA405).u16(3).u32(1).u16(50).u16(0).u32(0);
        testing::write_whole_file(
            folder.file("cam.jpg"),
            testing::with_segments(testing::encode_jpeg({"ABCD", "EFGH"}),
                                   testing::segment(0xE1, testing::exif_signature + tiff.bytes())));
        testing::write_whole_file(folder.file("plain.jpg"), testing::encode_jpeg({"BCDE", "FGHA"}));
        struct camera_case {
            const char* left;
            const char* right;
            double focal; // of the width
        };
        // 50 mm is 50/36 of the width; without EXIF data, a phone's 69.4 degrees.
        for (const camera_case& c : {camera_case{"cam.jpg", "plain.jpg", 50.0 / 36},
                                     camera_case{"plain.jpg", "cam.jpg", 0.72209}}) {
            SCOPED_TRACE(std::string(c.left) + (big_endian ? " big-endian" : ""));
            const cli_run run = run_cli({"compose", folder.file(c.left), folder.file(c.right),
                                         folder.file("cam.heic"), "--layout", "spatial"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_NEAR(written_focal_fraction(folder.file("cam.heic")), c.focal, 1e-4);
        }
    }
}

TEST_F(cli_spatial, a_spatial_layout_needs_a_heic_name_and_a_broken_pair_writes_nothing) {
    struct usage_case {
        std::string output;
        const char* complaint;
    };
    for (const usage_case& c : std::vector<usage_case>{
             {"out.png", "name OUTPUT .heic or .heif"},
             {"out", "name OUTPUT .heic or .heif"},
             {"out.mpo", "leave out --layout spatial"},
         }) {
        SCOPED_TRACE(c.output);
        const cli_run run = run_cli({"compose", folder.file("l.bmp"), folder.file("r.bmp"),
                                     folder.file(c.output), "--layout", "spatial"});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.err, c.complaint)) << run.err;
        EXPECT_FALSE(fs::exists(folder.file(c.output)));
    }

    testing::group_shape shape;
    shape.ster = testing::ster_payload(2, {1, 7});
    const std::string broken = folder.file("broken.heic");
    testing::write_file(broken, testing::hand_made_file(testing::code_view(left),
                                                        testing::code_view(right), shape));
    const cli_run run = run_cli({"compose", broken, folder.file("b.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, broken)) << run.err;
    EXPECT_TRUE(contains(run.err, "item 7, which is no image")) << run.err;
    EXPECT_FALSE(fs::exists(folder.file("b.png")));
}

} // namespace
} // namespace plexa
