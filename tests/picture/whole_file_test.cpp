#include "picture/picture_file.h"
#include "picture/stereo_codec.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace plexa {
namespace {

using testing::read_whole_file;
using testing::write_whole_file;

Bitmap patterned(int width, int height, int seed) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.scan_line(y) + x * 3;
            pixel[0] = static_cast<std::uint8_t>(x * 5 + seed * 40);
            pixel[1] = static_cast<std::uint8_t>(y * 7 + x * seed);
            pixel[2] = static_cast<std::uint8_t>(200 - x - y * seed);
        }
    }
    return picture;
}

std::uint64_t mpo_second_picture_offset(const std::string& file) {
    const byte_span bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    return mpo_view_ranges(bytes)[1].offset;
}

// A killed write or a full disk leaves a file cut short anywhere; --skip-existing must not take
// such a file for a finished one, of whatever kind Plexa writes, and must take a whole one.
TEST(whole_files, every_kind_written_is_whole_and_no_start_of_it_is) {
    const testing::temporary_folder folder;
    const Bitmap left = patterned(48, 40, 1);
    const Bitmap right = patterned(48, 40, 2);
    struct written_kind {
        std::string name;
        std::function<void(const std::string&)> write;
    };
    const auto picture = [&](const std::string& path) { write_picture_file(left, path); };
    const auto pair = [&](const std::string& path) { write_stereo_pair_file(left, right, path); };
    const std::vector<written_kind> kinds = {
        {"a.bmp", picture},  {"a.png", picture},   {"a.jpg", picture},    {"a.gif", picture},
        {"a.webp", picture}, {"wiggle.gif", pair}, {"wiggle.WebP", pair}, {"pair.mpo", pair},
    };
    for (const written_kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = folder.file(kind.name);
        kind.write(path);
        EXPECT_TRUE(picture_file_is_whole(path));
        const std::string whole = read_whole_file(path);
        const std::size_t size = whole.size();
        std::vector<std::size_t> cuts = {size - 1, size - 2, size - 7, size * 3 / 4,
                                         size / 2, 40,       13,       0};
        if (kind.name == "pair.mpo") {
            // Its first picture alone is a whole JPEG, and ends like one.
            cuts.push_back(mpo_second_picture_offset(whole));
            cuts.push_back(mpo_second_picture_offset(whole) + 2);
        }
        for (const std::size_t cut : cuts) {
            write_whole_file(path, whole.substr(0, cut));
            EXPECT_FALSE(picture_file_is_whole(path)) << "cut to " << cut << " bytes";
        }
        write_whole_file(path, whole);
        EXPECT_TRUE(picture_file_is_whole(path)) << "whole again";
    }

    // A bitmap under a GIF or WebP name, as older versions wrote one, is not what the name
    // asks for.
    for (const std::string name : {"old.gif", "old.webp"}) {
        write_whole_file(folder.file(name), read_whole_file(folder.file("a.bmp")));
        EXPECT_FALSE(picture_file_is_whole(folder.file(name))) << name;
    }
}

// A camera puts its EXIF data, often tens of kilobytes with a thumbnail, before the
// Multi-Picture index.
TEST(whole_files, an_mpo_index_after_a_long_header_is_found) {
    const testing::temporary_folder folder;
    const std::string path = folder.file("camera.MPO");
    write_stereo_pair_file(patterned(32, 24, 1), patterned(32, 24, 2), path);
    const std::string written = read_whole_file(path);
    // After the start of image, an application segment as long as a segment may be. The index
    // counts the second picture's place from itself, so it still points at it.
    std::string segment = "\xFF\xE1\xFF\xFF";
    segment += std::string(65533, 'x');
    const std::string file = written.substr(0, 2) + segment + written.substr(2);
    write_whole_file(path, file);
    EXPECT_TRUE(picture_file_is_whole(path));
    // The last cut keeps the index, but not the pictures' ends.
    for (const std::size_t cut : {file.size() - 1, file.size() / 2, segment.size() + 200}) {
        write_whole_file(path, file.substr(0, cut));
        EXPECT_FALSE(picture_file_is_whole(path)) << "cut to " << cut << " bytes";
    }
    // No index at all: a JPEG named as a stereo file.
    write_picture_file(patterned(32, 24, 1), folder.file("plain.jpg"));
    write_whole_file(path, read_whole_file(folder.file("plain.jpg")));
    EXPECT_FALSE(picture_file_is_whole(path));
}

#ifndef _WIN32
// Nobody writes to these FIFOs: the check must answer at once, not wait for them.
TEST(whole_files, a_fifo_under_a_picture_name_is_not_whole) {
    const testing::temporary_folder folder;
    for (const char* name : {"fifo.gif", "fifo.mpo", "fifo.jpg"}) {
        const std::string path = folder.file(name);
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        EXPECT_FALSE(picture_file_is_whole(path)) << name;
    }
}
#endif

} // namespace
} // namespace plexa
