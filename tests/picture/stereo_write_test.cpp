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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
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

// A reader of Multi-Picture headers of its own, apart from Plexa's: the APP2 "MPF" segment of
// a JPEG that starts at `start`, and the directories of its TIFF structure in either byte order,
// each tag with its type, count and value (a rational's numerator and denominator).
struct mp_tag {
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;
    std::string raw; // the four bytes of the value, as they stand
};
using mp_directory = std::map<std::uint32_t, mp_tag>;

struct mp_header {
    std::size_t byte_order_mark = 0; // in the file
    std::vector<mp_directory> directories;
    std::string tiff;
};

mp_header read_mp_header(const std::string& file, std::size_t start) {
    mp_header header;
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(file.at(at)); };
    std::size_t at = start + 2;
    while (byte(at) == 0xFF && byte(at + 1) != 0xDA) {
        const std::size_t length = byte(at + 2) << 8 | byte(at + 3);
        if (byte(at + 1) == 0xE2 && file.compare(at + 4, 4, std::string("MPF\0", 4)) == 0) {
            header.byte_order_mark = at + 8;
            header.tiff = file.substr(at + 8, length - 6);
            break;
        }
        at += 2 + length;
    }
    if (header.tiff.empty()) {
        ADD_FAILURE() << "no MPF segment in the picture at " << start;
        return header;
    }
    const std::string& tiff = header.tiff;
    const bool big = tiff.substr(0, 2) == "MM";
    const auto u16 = [&](std::size_t from) {
        const auto b = [&](std::size_t i) {
            return std::uint32_t{static_cast<std::uint8_t>(tiff.at(i))};
        };
        return big ? b(from) << 8 | b(from + 1) : b(from + 1) << 8 | b(from);
    };
    const auto u32 = [&](std::size_t from) {
        return big ? u16(from) << 16 | u16(from + 2) : u16(from + 2) << 16 | u16(from);
    };
    EXPECT_EQ(u16(2), 42U);
    for (std::uint32_t next = u32(4); next != 0 && header.directories.size() < 4;) {
        mp_directory directory;
        const std::uint32_t count = u16(next);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = next + 2 + i * 12;
            mp_tag tag;
            tag.type = u16(entry + 2);
            tag.count = u32(entry + 4);
            tag.value = u32(entry + 8);
            tag.raw = tiff.substr(entry + 8, 4);
            if (tag.type == 5 || tag.type == 10) {
                tag.numerator = tag.type == 10
                                    ? std::int64_t{static_cast<std::int32_t>(u32(tag.value))}
                                    : std::int64_t{u32(tag.value)};
                tag.denominator = u32(tag.value + 4);
            }
            directory[u16(entry)] = tag;
        }
        header.directories.push_back(directory);
        next = u32(next + 2 + count * 12);
    }
    return header;
}

TEST(stereo_pair_files, each_view_of_an_mpo_has_its_attributes_as_cameras_write_them) {
    const testing::temporary_folder folder;
    const Bitmap left = view(40, 24, 1);
    const Bitmap right = view(40, 24, 2);
    const struct {
        stereo_geometry geometry;
        bool convergence;
        std::int64_t convergence_numerator;
        bool baseline;
        std::int64_t baseline_numerator;
    } cases[] = {
        {{}, false, 0, false, 0},
        {{1.5, 0.077}, true, 15000, true, 770},
        {{-0.25, std::nullopt}, true, -2500, false, 0},
        {{std::nullopt, 0.0}, false, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.convergence_numerator + c.baseline_numerator);
        const std::vector<std::uint8_t> bytes = encode_mpo(left, right, 90, 1, c.geometry);
        const std::string file(bytes.begin(), bytes.end());

        const mp_header first = read_mp_header(file, 0);
        ASSERT_EQ(first.directories.size(), 2U) << "the MP index, then the first view's attributes";
        const mp_directory& index = first.directories[0];
        EXPECT_EQ(index.at(0xB000).raw, "0100");
        EXPECT_EQ(index.at(0xB001).value, 2U);
        ASSERT_EQ(index.at(0xB002).count, 32U);
        const auto entry_word = [&](int entry, int word) {
            const std::size_t at = index.at(0xB002).value + entry * 16 + word * 4;
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                value = value << 8 | static_cast<std::uint8_t>(first.tiff.at(at + i));
            }
            return value;
        };
        EXPECT_EQ(entry_word(0, 0), 0x20020002U) << "representative, disparity image";
        EXPECT_EQ(entry_word(1, 0), 0x00020002U) << "disparity image";
        EXPECT_EQ(entry_word(0, 2), 0U);
        const std::size_t second_start = first.byte_order_mark + entry_word(1, 2);
        EXPECT_EQ(entry_word(0, 1), second_start);
        EXPECT_EQ(second_start + entry_word(1, 1), file.size());

        const mp_header second = read_mp_header(file, second_start);
        ASSERT_EQ(second.directories.size(), 1U);
        for (const auto& [number, attributes] :
             {std::pair{1U, first.directories[1]}, std::pair{2U, second.directories[0]}}) {
            SCOPED_TRACE(number);
            EXPECT_EQ(attributes.at(0xB101).value, number) << "individual image number";
            EXPECT_EQ(attributes.at(0xB204).value, 1U) << "the left view is the base viewpoint";
            if (number == 2) {
                EXPECT_EQ(attributes.at(0xB000).raw, "0100") << "the version, with no index";
            }
            ASSERT_EQ(attributes.count(0xB205), c.convergence ? 1U : 0U);
            if (c.convergence) {
                EXPECT_EQ(attributes.at(0xB205).type, 10U) << "signed rational";
                EXPECT_EQ(attributes.at(0xB205).numerator, c.convergence_numerator);
                EXPECT_EQ(attributes.at(0xB205).denominator, 10000);
            }
            ASSERT_EQ(attributes.count(0xB206), c.baseline ? 1U : 0U);
            if (c.baseline) {
                EXPECT_EQ(attributes.at(0xB206).type, 5U) << "rational";
                EXPECT_EQ(attributes.at(0xB206).numerator, c.baseline_numerator);
                EXPECT_EQ(attributes.at(0xB206).denominator, 10000);
            }
        }
        // Plexa's own reader takes it as before.
        const stereo_views read = decode_mpo(byte_span(bytes.data(), bytes.size()));
        EXPECT_EQ(read.left.width(), 40);
        EXPECT_EQ(read.right.height(), 24);
    }
    for (const stereo_geometry& beyond :
         {stereo_geometry{181.0, std::nullopt}, stereo_geometry{std::nan(""), std::nullopt},
          stereo_geometry{std::nullopt, -0.001}, stereo_geometry{std::nullopt, 1e6}}) {
        EXPECT_THROW(encode_mpo(left, right, 90, 1, beyond), error);
    }
}

// ExifTool, a reader of camera metadata of its own, finds both views and their attributes.
TEST(stereo_pair_files, exiftool_reads_an_mpo_view_by_view) {
    if (std::system("exiftool -ver > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "exiftool is not installed (scripts/install-deps.sh installs it)";
    }
    const testing::temporary_folder folder;
    const std::string path = folder.file("pair.mpo");
    const std::vector<std::uint8_t> bytes =
        encode_mpo(view(40, 24, 1), view(40, 24, 2), 90, 1, {2.0, 0.065});
    testing::write_whole_file(path, std::string(bytes.begin(), bytes.end()));
    const std::string report = folder.file("report.txt");
    ASSERT_EQ(
        std::system(("exiftool -a -s -ee -MPF:all -validate '" + path + "' > '" + report + "' 2>&1")
                        .c_str()),
        0);
    const std::string said = testing::read_whole_file(report);
    for (const char* line :
         {"NumberOfImages                  : 2",
          "MPImageType                     : Multi-frame Disparity",
          "MPIndividualNum                 : 1", "MPIndividualNum                 : 2",
          "BaseViewpointNum                : 1", "ConvergenceAngle                : 2",
          "BaselineLength                  : 0.065", "Validate                        : OK"}) {
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    }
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
