#include "batch/pair_step.h"

#include "compose/area_downscale.h"

#include "camera_test_support.h"
#include "picture/bmp_codec.h"
#include "picture/picture_file.h"
#include "stereo_rig_support.h"
#include "stereo_scene_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// Each channel's mean level over a picture.
std::array<double, 3> channel_means(const Bitmap& picture) {
    std::array<double, 3> sums{};
    for (int row = 0; row < picture.height(); ++row) {
        const std::uint8_t* pixel = picture.scan_line(row);
        for (int column = 0; column < picture.width() * 3; ++column) {
            sums[static_cast<std::size_t>(column % 3)] += pixel[column];
        }
    }
    for (double& sum : sums) {
        sum /= static_cast<double>(picture.width()) * picture.height();
    }
    return sums;
}

TEST(pair_step_colours, matching_colours_brings_the_right_eye_to_the_left_ones_levels) {
    // Two cameras of a rig that differ in exposure and white balance, a near panel hiding a
    // different part of the wall from each.
    testing::camera_rig rig;
    rig.width = 960;
    rig.height = 640;
    rig.focal = 960;
    rig.roll_degrees = 0.5;
    rig.right_gain[0] = 0.7;
    rig.right_gain[1] = 0.85;
    rig.right_gain[2] = 1.1;
    const testing::rig_pair pair = testing::render_rig_pair(rig);
    for (const bool matched : {false, true}) {
        SCOPED_TRACE(matched ? "matched" : "as the cameras took them");
        pair_options options;
        options.auto_align = true;
        options.match_colours = matched;
        options.layout = viewing_layout::side_by_side;
        Bitmap views;
        compose_pair(pair.left, pair.right, options, views);
        const stereo_views shared = split_side_by_side(views);
        const std::array<double, 3> left = channel_means(shared.left);
        const std::array<double, 3> right = channel_means(shared.right);
        double worst = 0;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            worst = std::max(worst, std::abs(left[channel] - right[channel]));
        }
        if (matched) {
            EXPECT_LE(worst, 2.0);
        } else {
            EXPECT_GT(worst, 10.0);
        }
    }
}

Bitmap patterned(std::int32_t width, std::int32_t height, int seed) {
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>((i * 29 + seed * 57 + i * i / 11) % 256);
    }
    return picture;
}

Bitmap shrunk(const Bitmap& source, picture_size size) {
    Bitmap result;
    area_downscale(source, size, result);
    return result;
}

// The size of the picture an animation file shows: a GIF's logical screen, a WebP's canvas.
picture_size animation_size(const std::string& bytes) {
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes.at(at)); };
    if (bytes.substr(0, 3) == "GIF") {
        return {byte(6) | byte(7) << 8, byte(8) | byte(9) << 8};
    }
    EXPECT_EQ(bytes.substr(12, 4), "VP8X") << "an animated WebP starts with its canvas";
    return {(byte(24) | byte(25) << 8 | byte(26) << 16) + 1,
            (byte(27) | byte(28) << 8 | byte(29) << 16) + 1};
}

class pair_step_size : public pair_step {
protected:
    void SetUp() override {
        write_bmp_file(left, folder.file("left.bmp"));
        write_bmp_file(right, folder.file("right.bmp"));
    }

    // Writes the pair under `name` and returns the file's bytes.
    std::string make(const std::string& name, std::int32_t max_side,
                     viewing_layout layout = viewing_layout::anaglyph) {
        pair_options options;
        options.max_side = max_side;
        options.layout = layout;
        options.write.jpeg_quality = 100;
        pair_pictures pictures;
        run_pair_step({folder.file("left.bmp"), folder.file("right.bmp"), folder.file(name)},
                      options, pictures);
        return testing::read_whole_file(folder.file(name));
    }

    Bitmap view(viewing_layout layout) const {
        Bitmap result;
        layer_corrections none;
        compose_view(left, right, none, result,
                     {anaglyph_glasses::red_cyan, colour_method::colour, layout});
        return result;
    }

    const Bitmap left = patterned(40, 24, 1);
    const Bitmap right = patterned(40, 24, 2);
};

TEST_F(pair_step_size, pictures_within_max_side_are_written_as_they_are) {
    for (const char* name : {"a.bmp", "a.png", "a.jpg", "w.gif", "w.webp", "p.mpo"}) {
        const viewing_layout layout =
            std::string(name).starts_with("w.") ? viewing_layout::wiggle : viewing_layout::anaglyph;
        const std::string full = make(name, 0, layout);
        for (const std::int32_t max_side : {40, 41, 100000}) {
            SCOPED_TRACE(std::string(name) + " within " + std::to_string(max_side));
            EXPECT_TRUE(make(name, max_side, layout) == full) << "byte for byte";
        }
    }
}

TEST_F(pair_step_size, a_larger_picture_is_shrunk_as_a_whole_to_max_side) {
    const struct {
        viewing_layout layout;
        std::int32_t max_side;
        picture_size want;
    } cases[] = {
        {viewing_layout::anaglyph, 10, {10, 6}},
        {viewing_layout::anaglyph, 39, {39, 23}},
        {viewing_layout::side_by_side, 20, {20, 6}}, // the two views count as one picture
        {viewing_layout::over_under, 30, {25, 30}},  // 40 x 48: the height counts
        {viewing_layout::half_side_by_side, 20, {20, 12}},
        {viewing_layout::half_over_under, 10, {10, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(viewing_layout_name(c.layout)) + " " + std::to_string(c.max_side));
        make("out.png", c.max_side, c.layout);
        const Bitmap written = read_picture_file(folder.file("out.png"));
        ASSERT_EQ((picture_size{written.width(), written.height()}), c.want);
        pair_options options;
        options.max_side = c.max_side;
        options.layout = c.layout;
        EXPECT_EQ(written_size(view(c.layout), "out.png", options), c.want);
        EXPECT_EQ(written, shrunk(view(c.layout), c.want));
    }
}

// Shrunk whole, alternate rows, columns or pixels would be averaged across the eyes.
TEST_F(pair_step_size, an_interleaved_picture_is_laid_out_from_views_shrunk_first) {
    const stereo_views full = split_side_by_side(view(viewing_layout::side_by_side));
    const Bitmap shrunk_left = shrunk(full.left, {20, 12});
    const Bitmap shrunk_right = shrunk(full.right, {20, 12});
    for (const viewing_layout layout :
         {viewing_layout::rows, viewing_layout::columns, viewing_layout::checkerboard}) {
        SCOPED_TRACE(viewing_layout_name(layout));
        make("out.png", 20, layout);
        Bitmap want;
        layer_corrections none;
        compose_view(shrunk_left, shrunk_right, none, want,
                     {anaglyph_glasses::red_cyan, colour_method::colour, layout});
        EXPECT_EQ(read_picture_file(folder.file("out.png")), want);
        make("out.png", 40, layout);
        EXPECT_EQ(read_picture_file(folder.file("out.png")), view(layout)) << "within the size";
    }
    // One composed before a smaller size was chosen is refused, not blended.
    pair_options options;
    options.layout = viewing_layout::rows;
    options.max_side = 20;
    try {
        write_pair_result(view(viewing_layout::rows), folder.file("late.png"), options);
        ADD_FAILURE() << "written";
    } catch (const error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Alternate rows was composed larger than the 20 pixels asked for and cannot be "
                  "shrunk without mixing the eyes; compose the pair again");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("late.png")));
}

TEST_F(pair_step_size, each_view_of_a_wiggle_or_an_mpo_file_is_held_to_max_side) {
    for (const char* name : {"w.gif", "w.webp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(animation_size(make(name, 20, viewing_layout::wiggle)), (picture_size{20, 12}));
        EXPECT_EQ(animation_size(make(name, 0, viewing_layout::wiggle)), (picture_size{40, 24}));
    }
    pair_options options;
    options.max_side = 20;
    options.layout = viewing_layout::wiggle;
    EXPECT_EQ(written_size(view(viewing_layout::side_by_side), "w.gif", options),
              (picture_size{20, 12}));
    make("p.mpo", 16);
    const stereo_views views = read_stereo_file(folder.file("p.mpo"));
    const stereo_views full = split_side_by_side(view(viewing_layout::side_by_side));
    EXPECT_LE(largest_difference(views.left, shrunk(full.left, {16, 10})), close);
    EXPECT_LE(largest_difference(views.right, shrunk(full.right, {16, 10})), close);
}

TEST_F(pair_step_size, the_step_tells_each_stage_as_it_starts) {
    for (const bool aligned : {false, true}) {
        pair_options options;
        options.auto_align = aligned;
        std::vector<pair_stage> stages;
        pair_pictures pictures;
        std::filesystem::remove(output);
        run_pair_step({folder.file("left.bmp"), folder.file("right.bmp"), output}, options,
                      pictures, [&](pair_stage stage) {
                          EXPECT_FALSE(std::filesystem::exists(output)) << "told before its work";
                          stages.push_back(stage);
                      });
        EXPECT_TRUE(std::filesystem::exists(output));
        std::vector<pair_stage> want = {pair_stage::reading, pair_stage::composing,
                                        pair_stage::writing};
        if (aligned) {
            want.insert(want.begin() + 1, pair_stage::aligning);
        }
        EXPECT_EQ(stages, want);
    }
}

} // namespace
} // namespace plexa
