#include "compose/composer.h"
#include "platform/core/error.h"
#include "picture/jpeg_codec.h"
#include "picture/jpeg_segments.h"
#include "picture/picture_file.h"
#include "picture/stereo_codec.h"
#include "picture/animation_readers.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace plexa {
namespace {

using testing::compare;
using testing::difference;
using testing::gif_frames;
using testing::read_gif;
using testing::read_webp;
using testing::webp_frames;

// Smooth colour ramps, as in a photograph, different in each view.
Bitmap view(int width, int height, int seed) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.scan_line(y) + x * 3;
            pixel[0] = static_cast<std::uint8_t>(x * 3 + seed * 30);
            pixel[1] = static_cast<std::uint8_t>(y * 4 + seed * 60);
            pixel[2] = static_cast<std::uint8_t>(255 - x * 2 - y);
        }
    }
    return picture;
}

TEST(stereo_pair_files, a_gif_wiggle_loops_its_two_views_with_a_palette_each) {
    const testing::temporary_folder folder;
    const Bitmap left = view(70, 50, 1);
    const Bitmap right = view(70, 50, 2);
    for (const auto& [ms, hundredths] : {std::pair{150, 15}, std::pair{44, 4}, std::pair{10, 1}}) {
        const std::string path = folder.file("wiggle.GIF");
        picture_write_options options;
        options.wiggle_frame_ms = ms;
        write_stereo_pair_file(left, right, path, options);
        const gif_frames frames = read_gif(path);
        ASSERT_EQ(frames.rgba.size(), 2U);
        EXPECT_EQ(frames.width, 70);
        EXPECT_EQ(frames.height, 50);
        EXPECT_TRUE(frames.loops_for_ever);
        EXPECT_EQ(frames.delays, (std::vector<int>{hundredths, hundredths}));
        // 256 colours of a smooth ramp, dithered: close on average, never far anywhere, and
        // nothing like the other view.
        for (const auto& [frame, own, other] :
             {std::tuple{0, &left, &right}, std::tuple{1, &right, &left}}) {
            const std::uint8_t* shown = frames.rgba[static_cast<std::size_t>(frame)].data();
            const difference d = compare(*own, shown);
            EXPECT_LT(d.mean, 5.0) << frame;
            EXPECT_LT(d.largest, 48) << frame;
            EXPECT_GT(compare(*other, shown).mean, 5 * d.mean) << frame;
        }
    }
}

TEST(stereo_pair_files, a_webp_wiggle_loops_its_two_views) {
    const testing::temporary_folder folder;
    const Bitmap left = view(64, 48, 1);
    const Bitmap right = view(64, 48, 3);
    const std::string path = folder.file("wiggle.webp");
    picture_write_options options;
    options.wiggle_frame_ms = 200;
    write_stereo_pair_file(left, right, path, options);
    // The frames are encoded side by side; the file is the same.
    write_stereo_pair_file(left, right, folder.file("threads.webp"), options, 2);
    EXPECT_EQ(testing::read_whole_file(folder.file("threads.webp")),
              testing::read_whole_file(path));
    const webp_frames frames = read_webp(path);
    ASSERT_EQ(frames.rgba.size(), 2U);
    EXPECT_EQ(frames.loop_count, 0U) << "0 loops for ever";
    EXPECT_EQ(frames.timestamps, (std::vector<int>{200, 400}));
    // Lossy at quality 92 with the chroma at half resolution: close on average, and nothing
    // like the other view.
    for (const auto& [frame, own, other] :
         {std::tuple{0, &left, &right}, std::tuple{1, &right, &left}}) {
        const std::uint8_t* shown = frames.rgba[static_cast<std::size_t>(frame)].data();
        const double mean = compare(*own, shown).mean;
        EXPECT_LT(mean, 6.0) << frame;
        EXPECT_GT(compare(*other, shown).mean, 5 * mean) << frame;
    }
}

TEST(stereo_pair_files, an_mpo_reads_back_as_the_pair_each_view_the_jpeg_of_it) {
    const testing::temporary_folder folder;
    const Bitmap left = view(40, 24, 1);
    const Bitmap right = view(40, 24, 2);
    const std::string path = folder.file("pair.mpo");
    picture_write_options options;
    options.jpeg_quality = 90;
    write_stereo_pair_file(left, right, path, options, 3);

    const stereo_views read = read_stereo_file(path);
    Bitmap left_jpeg;
    Bitmap right_jpeg;
    const std::vector<std::uint8_t> left_bytes = encode_jpeg(left, 90);
    const std::vector<std::uint8_t> right_bytes = encode_jpeg(right, 90);
    decode_jpeg(left_bytes.data(), left_bytes.size(), left_jpeg);
    decode_jpeg(right_bytes.data(), right_bytes.size(), right_jpeg);
    ASSERT_EQ(read.left.byte_count(), left_jpeg.byte_count());
    EXPECT_EQ(std::memcmp(read.left.data(), left_jpeg.data(), left_jpeg.byte_count()), 0);
    ASSERT_EQ(read.right.byte_count(), right_jpeg.byte_count());
    EXPECT_EQ(std::memcmp(read.right.data(), right_jpeg.data(), right_jpeg.byte_count()), 0);

    // The index lists both pictures as they lie in the file: the first from its start to where
    // the second starts, the second to the end.
    const std::string file = testing::read_whole_file(path);
    const byte_span bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    const std::array<byte_range, 2> ranges = mpo_view_ranges(bytes);
    EXPECT_EQ(ranges[0].offset, 0U);
    EXPECT_EQ(ranges[1].offset, ranges[0].size);
    EXPECT_EQ(ranges[1].offset + ranges[1].size, file.size());

    // Either view alone, as the window's Left and Right read it.
    Bitmap right_alone;
    read_picture_view(path, stereo_view::right, right_alone);
    EXPECT_EQ(std::memcmp(right_alone.data(), right_jpeg.data(), right_jpeg.byte_count()), 0);
}

TEST(stereo_pair_files, other_names_views_of_two_sizes_and_empty_views_are_refused_whole) {
    const testing::temporary_folder folder;
    const Bitmap left = view(8, 8, 1);
    const Bitmap right = view(8, 8, 2);
    const Bitmap other = view(9, 8, 2);
    struct refusal {
        std::string name;
        const Bitmap* left;
        const Bitmap* right;
    };
    const Bitmap empty;
    for (const refusal& r :
         {refusal{"pair.png", &left, &right}, refusal{"pair", &left, &right},
          refusal{"pair.gif", &left, &other}, refusal{"pair.webp", &left, &other},
          refusal{"pair.mpo", &left, &other}, refusal{"pair.mpo", &empty, &empty}}) {
        const std::string path = folder.file(r.name);
        EXPECT_THROW(write_stereo_pair_file(*r.left, *r.right, path), file_error) << r.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << r.name;
    }
    EXPECT_TRUE(holds_stereo_pair("a/b.MPO"));
    EXPECT_FALSE(holds_stereo_pair("a/b.jps"));
}

// GIF and WebP keep sizes in 16 and 14 bits: a larger wiggle would be written with its sizes
// cut down, which no reader opens.
TEST(stereo_pair_files, a_wiggle_too_large_for_its_kind_is_refused_naming_the_limit) {
    const testing::temporary_folder folder;
    struct limit_case {
        std::string name;
        int width;
        int height;
        std::string reason; // empty: written
    };
    const std::vector<limit_case> cases = {
        {"wide.gif", 65536, 2, "A GIF picture is at most 65535 x 65535 pixels, not 65536 x 2"},
        {"wider.gif", 70000, 1, "A GIF picture is at most 65535 x 65535 pixels, not 70000 x 1"},
        {"tall.gif", 1, 65536, "A GIF picture is at most 65535 x 65535 pixels, not 1 x 65536"},
        {"widest.gif", 65535, 1, ""},
        {"wide.webp", 16384, 2, "A WebP picture is at most 16383 x 16383 pixels, not 16384 x 2"},
        {"tall.WEBP", 2, 20000, "A WebP picture is at most 16383 x 16383 pixels, not 2 x 20000"},
        {"widest.webp", 16383, 1, ""},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        const Bitmap left = view(c.width, c.height, 1);
        const Bitmap right = view(c.width, c.height, 2);
        if (c.reason.empty()) {
            write_stereo_pair_file(left, right, path);
            const std::string bytes = testing::read_whole_file(path);
            if (bytes.substr(0, 3) == "GIF") {
                EXPECT_EQ(read_gif(path).width, c.width);
            } else {
                EXPECT_EQ(read_webp(path).width, c.width);
            }
            continue;
        }
        try {
            write_stereo_pair_file(left, right, path);
            ADD_FAILURE() << "written";
        } catch (const file_error& failure) {
            EXPECT_EQ(failure.what(), "Cannot write file \"" + path + "\". " + c.reason);
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

} // namespace
} // namespace plexa
