#include "picture/animation_readers.h"
#include "picture/bmp_codec.h"
#include "platform/core/error.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

namespace plexa {
namespace {

using testing::read_whole_file;

Bitmap noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>(random());
    }
    return picture;
}

// Flat 8 x 8 blocks of strong colours, the blocks a JPEG codes: lossy coding keeps them close.
Bitmap colour_blocks(int width, int height) {
    static const std::uint8_t colours[][3] = {{0, 0, 255},   {255, 255, 0},  {0, 255, 0},
                                              {255, 0, 255}, {40, 90, 200},  {255, 255, 255},
                                              {0, 0, 0},     {128, 128, 128}};
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto& colour = colours[(x / 8 + 3 * (y / 8)) % 8];
            std::copy(colour, colour + 3, picture.scan_line(y) + x * 3);
        }
    }
    return picture;
}

int worst_difference(const Bitmap& a, const Bitmap& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.byte_count(); ++i) {
        worst = std::max(worst, std::abs(int{a.data()[i]} - int{b.data()[i]}));
    }
    return worst;
}

std::string file_kind(const std::string& bytes) {
    if (bytes.rfind("BM", 0) == 0) {
        return "bmp";
    }
    if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) {
        return "png";
    }
    if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) {
        return "jpeg";
    }
    if (bytes.rfind(std::string("II*\0", 4), 0) == 0 ||
        bytes.rfind(std::string("MM\0*", 4), 0) == 0) {
        return "tiff";
    }
    return "unknown";
}

// The sampling factors of a JPEG file's components, read with libjpeg itself.
std::vector<std::pair<int, int>> sampling_factors(const std::string& bytes) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    std::vector<std::pair<int, int>> factors;
    for (int c = 0; c < info.num_components; ++c) {
        factors.emplace_back(info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor);
    }
    jpeg_destroy_decompress(&info);
    return factors;
}

std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string failure_of(const Bitmap& picture, const std::string& path,
                       const picture_write_options& options = {}) {
    try {
        write_picture_file(picture, path, options);
    } catch (const error& failure) {
        return failure.what();
    }
    return "<no error>";
}

TEST(picture_write, the_extension_chooses_the_format_regardless_of_case) {
    const std::vector<std::pair<std::string, picture_format>> cases = {
        {"a.bmp", picture_format::bmp},
        {"a.BMP", picture_format::bmp},
        {"a.png", picture_format::png},
        {"a.Png", picture_format::png},
        {"a.jpg", picture_format::jpeg},
        {"a.JPG", picture_format::jpeg},
        {"a.jpeg", picture_format::jpeg},
        {"a.JpEg", picture_format::jpeg},
        {"a.tif", picture_format::tiff},
        {"a.TIFF", picture_format::tiff},
        {"a.gif", picture_format::gif},
        {"a.GIF", picture_format::gif},
        {"a.webp", picture_format::webp},
        {"a.WebP", picture_format::webp},
        {"a.ico", picture_format::bmp},
        {"a.png.txt", picture_format::bmp},
        {"a.bmp.png", picture_format::png},
        {"a", picture_format::bmp},
        {"a.", picture_format::bmp},
        {testing::native("x.png/a"), picture_format::bmp},
    };
    for (const auto& [name, format] : cases) {
        EXPECT_EQ(picture_format_for(name), format) << name;
    }
}

TEST(picture_write, lossless_formats_read_back_pixel_for_pixel) {
    testing::temporary_folder folder;
    // Odd sizes, so that rows end between words and strips end early.
    const Bitmap picture = noise(37, 23, 5);
    for (const auto& [name, kind] : std::vector<std::pair<std::string, std::string>>{
             {"a.bmp", "bmp"}, {"b.PNG", "png"}, {"c.tif", "tiff"}, {"d.TIFF", "tiff"}}) {
        const std::string path = folder.file(name);
        write_picture_file(picture, path);
        EXPECT_EQ(file_kind(read_whole_file(path)), kind) << name;
        EXPECT_EQ(read_picture_file(path), picture) << name;
    }
}

TEST(picture_write, any_other_name_gets_the_bitmap_byte_for_byte_under_that_very_name) {
    testing::temporary_folder folder;
    const Bitmap picture = noise(13, 7, 6);
    const std::vector<std::uint8_t> bitmap = encode_bmp(picture);
    const std::string expected(bitmap.begin(), bitmap.end());
    const std::vector<std::string> names = {"a.bmp",  "b.Bmp", "c",    "d.",
                                            "e.gifs", "f.ico", "g.txt"};
    for (const std::string& name : names) {
        write_picture_file(picture, folder.file(name));
        EXPECT_EQ(read_whole_file(folder.file(name)), expected) << name;
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(files_in(folder.path()), sorted) << "no extension added, nothing else left";

    // The bitmap alone can hold a picture without pixels, as it always could.
    write_picture_file(Bitmap(), folder.file("empty.bmp"));
    EXPECT_EQ(read_whole_file(folder.file("empty.bmp")), read_whole_file([&] {
                  write_bmp_file(Bitmap(), folder.file("reference"));
                  return folder.file("reference");
              }()));
}

TEST(picture_write, jpeg_keeps_full_colour_resolution_at_the_quality_asked_for) {
    testing::temporary_folder folder;
    const Bitmap picture = colour_blocks(64, 40);
    std::vector<std::size_t> sizes;
    for (const int quality : {20, default_jpeg_quality, 100}) {
        const std::string path = folder.file("q" + std::to_string(quality) + ".JPEG");
        write_picture_file(picture, path, {quality});
        const std::string bytes = read_whole_file(path);
        ASSERT_EQ(file_kind(bytes), "jpeg");
        EXPECT_EQ(sampling_factors(bytes),
                  (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {1, 1}}))
            << "4:4:4 at quality " << quality;
        sizes.push_back(bytes.size());
        if (quality >= default_jpeg_quality) {
            // Subsampled chroma would blur every block edge by several levels and more.
            EXPECT_LE(worst_difference(read_picture_file(path), picture), 24) << quality;
        }
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);

    // Without options the default quality.
    write_picture_file(picture, folder.file("default.jpg"));
    EXPECT_EQ(read_whole_file(folder.file("default.jpg")),
              read_whole_file(folder.file("q92.JPEG")));
}

// The restart markers in a JPEG file's picture data, in order (0 to 7 for RST0 to RST7). Data
// bytes of 0xFF are followed by a 0 there, so any other 0xFF pair is a marker.
std::vector<int> restart_markers(const std::string& bytes) {
    std::vector<int> found;
    const std::size_t scan = bytes.find("\xFF\xDA");
    for (std::size_t at = scan + 2; at + 1 < bytes.size(); ++at) {
        const auto next = static_cast<unsigned char>(bytes[at + 1]);
        if (static_cast<unsigned char>(bytes[at]) == 0xFF && next >= 0xD0 && next <= 0xD7) {
            found.push_back(next - 0xD0);
        }
    }
    return found;
}

TEST(picture_write, a_jpeg_encoded_in_strips_on_several_threads_is_the_same_file) {
    testing::temporary_folder folder;
    // Heights around the 64-row strip unit and the 8-row blocks, widths with partial blocks.
    const std::vector<std::pair<int, int>> sizes = {{61, 1},   {61, 63},  {64, 64},  {7, 65},
                                                    {40, 130}, {33, 257}, {17, 1000}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bitmap picture = noise(width, height, static_cast<unsigned>(width * height));
        write_picture_file(picture, folder.file("one.jpg"), {}, 1);
        const std::string one_thread = read_whole_file(folder.file("one.jpg"));
        for (const unsigned threads : {2U, 3U, 8U}) {
            write_picture_file(picture, folder.file("many.jpg"), {}, threads);
            EXPECT_EQ(read_whole_file(folder.file("many.jpg")), one_thread) << threads;
        }
        // One restart marker after every row of blocks but the last, counting 0 to 7 over and over.
        const std::vector<int> markers = restart_markers(one_thread);
        ASSERT_EQ(markers.size(), static_cast<std::size_t>((height + 7) / 8 - 1));
        for (std::size_t i = 0; i < markers.size(); ++i) {
            ASSERT_EQ(markers[i], static_cast<int>(i % 8)) << "marker " << i;
        }
        EXPECT_EQ(read_picture_file(folder.file("many.jpg")).height(), height);
    }
    // Too tall for JPEG: refused whole, as in one piece, though each strip would fit.
    const Bitmap too_tall = noise(1, 65501, 3);
    std::vector<std::string> refusals;
    for (const unsigned threads : {1U, 4U}) {
        try {
            write_picture_file(too_tall, folder.file("tall.jpg"), {}, threads);
            refusals.push_back("<no error>");
        } catch (const error& failure) {
            refusals.push_back(failure.what());
        }
    }
    EXPECT_NE(refusals[0], "<no error>");
    EXPECT_EQ(refusals[1], refusals[0]);
    EXPECT_FALSE(std::filesystem::exists(folder.file("tall.jpg")));

    // A picture coded well by JPEG comes back close from a file made of strips.
    const Bitmap blocks = colour_blocks(96, 200);
    write_picture_file(blocks, folder.file("blocks.jpg"), {}, 3);
    EXPECT_LE(worst_difference(read_picture_file(folder.file("blocks.jpg")), blocks), 24);
}

TEST(picture_write, failures_leave_no_file_keep_the_old_one_and_name_the_file) {
    testing::temporary_folder folder;
    const Bitmap picture = noise(8, 8, 7);
    const std::string old_contents = "the previous file";
    struct failing_case {
        std::string name;
        picture_write_options options;
        Bitmap picture;
        std::string reason;
    };
    const std::vector<failing_case> cases = {
        {"empty.png", {}, Bitmap(), "A picture without pixels can only be written as a bitmap"},
        {"empty.jpg", {}, Bitmap(), "A picture without pixels can only be written as a bitmap"},
        {"empty.tiff", {}, Bitmap(), "A picture without pixels can only be written as a bitmap"},
        {"low.jpg", {0}, picture, "The JPEG quality must lie between 1 and 100, not 0"},
        {"high.jpeg", {101}, picture, "The JPEG quality must lie between 1 and 100, not 101"},
        {"empty.gif", {}, Bitmap(), "A picture without pixels can only be written as a bitmap"},
        {"empty.webp", {}, Bitmap(), "A picture without pixels can only be written as a bitmap"},
        {"low.webp", {0}, picture, "The JPEG quality must lie between 1 and 100, not 0"},
        {"wide.gif", {}, Bitmap(65536, 1),
         "A GIF picture is at most 65535 x 65535 pixels, not 65536 x 1"},
        {"tall.GIF", {}, Bitmap(2, 70000),
         "A GIF picture is at most 65535 x 65535 pixels, not 2 x 70000"},
        {"wide.webp", {}, Bitmap(16384, 1),
         "A WebP picture is at most 16383 x 16383 pixels, not 16384 x 1"},
        {"tall.webp", {}, Bitmap(3, 16384),
         "A WebP picture is at most 16383 x 16383 pixels, not 3 x 16384"},
    };
    for (const failing_case& c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(c.name + (existing ? " over an existing file" : ""));
            const std::string path = folder.file(c.name);
            std::filesystem::remove(path);
            if (existing) {
                testing::write_whole_file(path, old_contents);
            }
            EXPECT_EQ(failure_of(c.picture, path, c.options),
                      "Cannot write file \"" + path + "\". " + c.reason);
            if (existing) {
                EXPECT_EQ(read_whole_file(path), old_contents);
            } else {
                EXPECT_FALSE(std::filesystem::exists(path));
            }
        }
    }

    const std::string nowhere = folder.file(testing::native("missing/a.png"));
    EXPECT_EQ(failure_of(picture, nowhere).rfind("Cannot create file \"" + nowhere + "\". ", 0),
              0u);
    std::vector<std::string> expected;
    for (const failing_case& c : cases) {
        expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_in(folder.path()), expected) << "only the old files, no temporary ones";
}

// Smooth colour ramps, as in a photograph.
Bitmap ramps(int width, int height) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.scan_line(y) + x * 3;
            pixel[0] = static_cast<std::uint8_t>(x * 3 + 30);
            pixel[1] = static_cast<std::uint8_t>(y * 4 + 60);
            pixel[2] = static_cast<std::uint8_t>(255 - x * 2 - y);
        }
    }
    return picture;
}

TEST(picture_write, a_gif_or_webp_name_gets_a_still_picture_of_that_kind) {
    testing::temporary_folder folder;
    const Bitmap picture = ramps(70, 50);

    const std::string gif = folder.file("still.Gif");
    write_picture_file(picture, gif);
    EXPECT_EQ(read_whole_file(gif).substr(0, 4), "GIF8");
    const testing::gif_frames gif_read = testing::read_gif(gif);
    ASSERT_EQ(gif_read.rgba.size(), 1u);
    EXPECT_EQ(gif_read.width, 70);
    EXPECT_EQ(gif_read.height, 50);
    EXPECT_FALSE(gif_read.loops_for_ever);
    EXPECT_FALSE(gif_read.own_palette[0]) << "the file's one palette";
    EXPECT_EQ(gif_read.palette_sizes[0], 256);
    // A palette made for the picture and dithered: close on average, never far anywhere.
    const testing::difference gif_difference = testing::compare(picture, gif_read.rgba[0].data());
    EXPECT_LT(gif_difference.mean, 5.0);
    EXPECT_LT(gif_difference.largest, 48);

    std::vector<std::size_t> sizes;
    for (const int quality : {20, default_jpeg_quality}) {
        const std::string webp = folder.file("still" + std::to_string(quality) + ".WEBP");
        write_picture_file(picture, webp, {quality});
        const std::string bytes = read_whole_file(webp);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 8), "WEBPVP8 ") << "a lossy picture alone, no animation";
        sizes.push_back(bytes.size());
        const testing::webp_frames webp_read = testing::read_webp(webp);
        ASSERT_EQ(webp_read.rgba.size(), 1u);
        EXPECT_EQ(webp_read.width, 70);
        EXPECT_EQ(webp_read.height, 50);
        if (quality == default_jpeg_quality) {
            EXPECT_LT(testing::compare(picture, webp_read.rgba[0].data()).mean, 6.0);
        }
    }
    EXPECT_LT(sizes[0], sizes[1]) << "the quality asked for";

    // The largest each kind holds.
    write_picture_file(ramps(65535, 1), folder.file("widest.gif"));
    EXPECT_EQ(testing::read_gif(folder.file("widest.gif")).width, 65535);
    write_picture_file(ramps(1, 16383), folder.file("tallest.webp"));
    EXPECT_EQ(testing::read_webp(folder.file("tallest.webp")).height, 16383);
}

// TIFF files of other kinds than ours, made with libtiff.
std::string tiff_file(const std::string& path, int bits, int samples, int photometric,
                      int orientation, const std::vector<std::uint8_t>& data, int width,
                      int height) {
    TIFF* out = TIFFOpen(path.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    const std::size_t row_bytes = data.size() / static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row(data.begin() + y * row_bytes,
                                      data.begin() + (y + 1) * row_bytes);
        TIFFWriteScanline(out, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(out);
    return path;
}

TEST(picture_write, tiff_files_of_other_kinds_are_read_too) {
    testing::temporary_folder folder;
    // Grey 8-bit, top row 0 10 20, bottom row 30 40 50.
    const Bitmap grey =
        read_picture_file(tiff_file(folder.file("grey.tif"), 8, 1, PHOTOMETRIC_MINISBLACK,
                                    ORIENTATION_TOPLEFT, {0, 10, 20, 30, 40, 50}, 3, 2));
    ASSERT_EQ(grey.width(), 3);
    ASSERT_EQ(grey.height(), 2);
    EXPECT_EQ(grey.scan_line(0)[3], 10);
    EXPECT_EQ(grey.scan_line(1)[6], 50);
    EXPECT_EQ(grey.scan_line(1)[7], 50);

    // 16-bit RGB stored bottom row first: the picture still comes out top row first.
    std::vector<std::uint8_t> wide;
    for (const std::uint16_t sample : {0xFFFF, 0, 0, 0, 0, 0xFFFF}) { // red pixel, blue pixel
        wide.push_back(static_cast<std::uint8_t>(sample));
        wide.push_back(static_cast<std::uint8_t>(sample >> 8));
    }
    const Bitmap flipped = read_picture_file(tiff_file(
        folder.file("deep.tiff"), 16, 3, PHOTOMETRIC_RGB, ORIENTATION_BOTLEFT, wide, 1, 2));
    ASSERT_EQ(flipped.width(), 1);
    ASSERT_EQ(flipped.height(), 2);
    EXPECT_EQ(flipped.scan_line(0)[0], 255) << "the blue pixel, stored last, on top";
    EXPECT_EQ(flipped.scan_line(0)[2], 0);
    EXPECT_EQ(flipped.scan_line(1)[2], 255);

    const std::string png_named_tiff = folder.file("png.tif");
    write_picture_file(noise(4, 4, 8), folder.file("real.png"));
    std::filesystem::rename(folder.file("real.png"), png_named_tiff);
    EXPECT_EQ(read_picture_file(png_named_tiff), noise(4, 4, 8)) << "read as the PNG it is";
}

// Every orientation a TIFF can name, as a viewer shows it. The stored picture is grey
//     10 20 30
//     40 50 60
// and each row of the table is what the viewer's rows hold, top to bottom.
TEST(picture_write, tiff_orientations_show_as_a_viewer_shows_them) {
    struct orientation_case {
        int orientation;
        std::vector<std::vector<int>> shown;
    };
    const std::vector<orientation_case> cases = {
        {ORIENTATION_TOPLEFT, {{10, 20, 30}, {40, 50, 60}}},
        {ORIENTATION_TOPRIGHT, {{30, 20, 10}, {60, 50, 40}}},
        {ORIENTATION_BOTRIGHT, {{60, 50, 40}, {30, 20, 10}}},
        {ORIENTATION_BOTLEFT, {{40, 50, 60}, {10, 20, 30}}},
        {ORIENTATION_LEFTTOP, {{10, 40}, {20, 50}, {30, 60}}},
        {ORIENTATION_RIGHTTOP, {{40, 10}, {50, 20}, {60, 30}}},
        {ORIENTATION_RIGHTBOT, {{60, 30}, {50, 20}, {40, 10}}},
        {ORIENTATION_LEFTBOT, {{30, 60}, {20, 50}, {10, 40}}},
    };
    testing::temporary_folder folder;
    for (const orientation_case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const Bitmap picture = read_picture_file(
            tiff_file(folder.file("turned" + std::to_string(c.orientation) + ".tif"), 8, 1,
                      PHOTOMETRIC_MINISBLACK, c.orientation, {10, 20, 30, 40, 50, 60}, 3, 2));
        std::vector<std::vector<int>> shown(static_cast<std::size_t>(picture.height()));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                shown[static_cast<std::size_t>(y)].push_back(picture.scan_line(y)[x * 3]);
            }
        }
        EXPECT_EQ(shown, c.shown);
    }
}

} // namespace
} // namespace plexa
