// Conformance with Jason Summers' BMP suite: good files read as their reference pictures show,
// bad ones are refused, and nothing in the suite crashes the reader.
#include "picture/bmp_codec.h"
#include "picture/bmp_header.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace plexa {
namespace {

const std::filesystem::path suite = std::filesystem::path(PLEXA_TESTDATA_DIR) / "bmpsuite";

struct reference_picture {
    Bitmap colours;
    // A transparent pixel's colour is the suite's choice, not the file's: only opaque ones count.
    std::vector<bool> opaque;
    // Set where the PNG holds 16-bit channels: rounding them to 8 bits may land one step away
    // from rounding the bitmap's own wider channels.
    int tolerance = 0;
};

// The raw samples of a PNG as blue, green, red, alpha, palette and grey expanded, without colour
// management (libpng's simplified reader would convert 16-bit files as linear light).
bool read_png(const char* path, std::uint32_t& width, std::uint32_t& height, int& bit_depth,
              std::vector<std::uint8_t>& samples) {
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(stream);
        return false;
    }
    png_init_io(png, stream);
    png_read_info(png, info);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_tRNS_to_alpha(png);
    png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    bit_depth = png_get_bit_depth(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    samples.resize(row_bytes * height);
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        rows[y] = samples.data() + y * row_bytes;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(stream);
    return true;
}

reference_picture read_reference(const std::string& name) {
    const std::string path = to_utf8(suite / "reference" / (name + ".png"));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    std::vector<std::uint8_t> samples;
    if (!read_png(path.c_str(), width, height, bit_depth, samples)) {
        throw std::runtime_error("cannot read " + path);
    }
    reference_picture reference{
        Bitmap(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)),
        std::vector<bool>(std::size_t{width} * height), bit_depth == 16 ? 1 : 0};
    const auto sample = [&](std::size_t i) -> unsigned {
        return bit_depth == 16 ? (samples[2 * i] << 8 | samples[2 * i + 1]) : samples[i];
    };
    const unsigned largest = bit_depth == 16 ? 65535 : 255;
    for (std::size_t pixel = 0; pixel < reference.opaque.size(); ++pixel) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            reference.colours.data()[pixel * 3 + channel] = static_cast<std::uint8_t>(
                (sample(pixel * 4 + channel) * 255 + largest / 2) / largest);
        }
        reference.opaque[pixel] = sample(pixel * 4 + 3) == largest;
    }
    return reference;
}

// Where two pictures first differ, for a readable failure.
std::string first_difference(const Bitmap& actual, const reference_picture& reference) {
    const Bitmap& expected = reference.colours;
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) +
               ", expected " + std::to_string(expected.width()) + "x" +
               std::to_string(expected.height());
    }
    for (std::size_t i = 0; i < actual.byte_count(); ++i) {
        if (reference.opaque[i / 3] &&
            std::abs(actual.data()[i] - expected.data()[i]) > reference.tolerance) {
            const std::size_t pixel = i / 3;
            return "x " + std::to_string(pixel % static_cast<std::size_t>(actual.width())) +
                   ", y " + std::to_string(pixel / static_cast<std::size_t>(actual.width())) +
                   ", byte " + std::to_string(i % 3) + ": " + std::to_string(actual.data()[i]) +
                   ", expected " + std::to_string(expected.data()[i]);
        }
    }
    return "";
}

struct reads_as {
    const char* reference;
};
struct refused_with {
    std::string message;
};
// Read without a reference to compare with.
struct reads {};

struct suite_case {
    const char* file;
    std::variant<reads_as, refused_with, reads> outcome;
};

class bmpsuite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(suite)) {
            GTEST_SKIP() << "no BMP suite at " << suite;
        }
    }

    static void check(const std::string& folder, const std::vector<suite_case>& cases) {
        std::set<std::string> listed;
        for (const suite_case& test : cases) {
            listed.insert(test.file);
            SCOPED_TRACE(folder + "/" + test.file);
            const std::string path = to_utf8(suite / folder / test.file);
            Bitmap picture;
            std::string failure;
            try {
                read_bmp_file(path, picture);
            } catch (const error& refusal) {
                failure = refusal.what();
            }
            if (const auto* expected = std::get_if<refused_with>(&test.outcome)) {
                EXPECT_EQ(failure, expected->message);
            } else if (!failure.empty()) {
                ADD_FAILURE() << "refused: " << failure;
            } else if (const auto* expected = std::get_if<reads_as>(&test.outcome)) {
                EXPECT_EQ(first_difference(picture, read_reference(expected->reference)), "");
            }
        }
        for (const auto& entry : std::filesystem::directory_iterator(suite / folder)) {
            EXPECT_TRUE(listed.contains(to_utf8(entry.path().filename())))
                << folder << "/" << entry.path().filename() << " has no expected outcome";
        }
    }
};

TEST_F(bmpsuite, every_good_file_reads_as_its_reference) {
    check("g", {
                   {"pal1.bmp", reads_as{"pal1"}},
                   {"pal1bg.bmp", reads_as{"pal1bg"}},
                   {"pal1wb.bmp", reads_as{"pal1"}},
                   {"pal4.bmp", reads_as{"pal4"}},
                   {"pal4gs.bmp", reads_as{"pal4gs"}},
                   {"pal4rle.bmp", reads_as{"pal4"}},
                   {"pal8-0.bmp", reads_as{"pal8"}},
                   {"pal8.bmp", reads_as{"pal8"}},
                   {"pal8gs.bmp", reads_as{"pal8gs"}},
                   {"pal8nonsquare.bmp", reads_as{"pal8nonsquare-e"}},
                   {"pal8os2.bmp", reads_as{"pal8"}},
                   {"pal8rle.bmp", reads_as{"pal8"}},
                   {"pal8topdown.bmp", reads_as{"pal8"}},
                   {"pal8v4.bmp", reads_as{"pal8"}},
                   {"pal8v5.bmp", reads_as{"pal8"}},
                   {"pal8w124.bmp", reads_as{"pal8w124"}},
                   {"pal8w125.bmp", reads_as{"pal8w125"}},
                   {"pal8w126.bmp", reads_as{"pal8w126"}},
                   {"rgb16-565.bmp", reads_as{"rgb16-565"}},
                   {"rgb16-565pal.bmp", reads_as{"rgb16-565"}},
                   {"rgb16.bmp", reads_as{"rgb16"}},
                   {"rgb16bfdef.bmp", reads_as{"rgb16"}},
                   {"rgb24.bmp", reads_as{"rgb24"}},
                   {"rgb24pal.bmp", reads_as{"rgb24"}},
                   {"rgb32.bmp", reads_as{"rgb24"}},
                   {"rgb32bf.bmp", reads_as{"rgb24"}},
                   {"rgb32bfdef.bmp", reads_as{"rgb24"}},
               });
}

TEST_F(bmpsuite, bad_files_are_refused_unless_a_tolerant_reader_sensibly_recovers) {
    using namespace bmp_messages;
    check("b", {
                   {"badbitcount.bmp", refused_with{bad_bit_count}},
                   {"badbitssize.bmp", reads_as{"pal1"}},
                   {"baddens1.bmp", reads_as{"pal1"}},
                   {"baddens2.bmp", reads_as{"pal1"}},
                   {"badfilesize.bmp", reads_as{"pal1"}},
                   {"badheadersize.bmp", refused_with{unknown_header}},
                   {"badpalettesize.bmp", refused_with{bad_palette}},
                   {"badplanes.bmp", refused_with{bad_planes}},
                   // Their runs and deltas reach past the right edge or the last row: the
                   // pixels out there are dropped, as for rows padded by ImageMagick.
                   {"badrle.bmp", reads{}},
                   {"badrle4.bmp", reads{}},
                   {"badrle4bis.bmp", reads{}},
                   {"badrle4ter.bmp", reads{}},
                   {"badrlebis.bmp", reads{}},
                   {"badrleter.bmp", reads{}},
                   {"badwidth.bmp", refused_with{bad_width}},
                   {"pal8badindex.bmp", refused_with{bad_palette_index}},
                   {"reallybig.bmp", refused_with{too_large}},
                   {"rgb16-880.bmp", refused_with{bad_masks}},
                   {"rletopdown.bmp", refused_with{rle_top_down}},
                   {"shortfile.bmp", refused_with{pixels_cut_short}},
               });
}

TEST_F(bmpsuite, questionable_files_are_read_where_it_makes_sense) {
    using namespace bmp_messages;
    const auto unsupported = [](const char* compression) {
        return refused_with{format_message(unsupported_compression, compression)};
    };
    check("q", {
                   {"pal1huffmsb.bmp", unsupported("3")},
                   {"pal1p1.bmp", reads_as{"pal1p1"}},
                   {"pal2.bmp", reads_as{"pal2"}},
                   {"pal2color.bmp", reads_as{"pal2color"}},
                   // Pixels the runs skip take palette colour 0, one of the looks the suite
                   // accepts.
                   {"pal4rlecut.bmp", reads_as{"pal4rlecut-0"}},
                   {"pal4rletrns.bmp", reads_as{"pal4rletrns-0"}},
                   {"pal8rlecut.bmp", reads_as{"pal8rlecut-0"}},
                   {"pal8rletrns.bmp", reads_as{"pal8rletrns-0"}},
                   {"pal8offs.bmp", reads_as{"pal8"}},
                   {"pal8os2-hs.bmp", reads_as{"pal8"}},
                   {"pal8os2-sz.bmp", reads_as{"pal8"}},
                   {"pal8os2sp.bmp", reads_as{"pal8"}},
                   {"pal8os2v2-16.bmp", reads_as{"pal8"}},
                   {"pal8os2v2-40sz.bmp", reads_as{"pal8"}},
                   {"pal8os2v2-sz.bmp", reads_as{"pal8"}},
                   {"pal8os2v2.bmp", reads_as{"pal8"}},
                   {"pal8oversizepal.bmp", reads_as{"pal8"}},
                   {"rgb16-231.bmp", reads_as{"rgb16-231"}},
                   {"rgb16-3103.bmp", reads_as{"rgb16-3103"}},
                   {"rgb16faketrns.bmp", reads_as{"rgb16faketrns"}},
                   {"rgb24jpeg.bmp", unsupported("4")},
                   {"rgb24largepal.bmp", reads_as{"rgb24"}},
                   {"rgb24lprof.bmp", reads_as{"rgb24"}},
                   {"rgb24png.bmp", unsupported("5")},
                   {"rgb24rle24.bmp", unsupported("4")},
                   {"rgb32-111110.bmp", reads{}},
                   {"rgb32-7187.bmp", reads_as{"rgb32-7187"}},
                   {"rgb32-xbgr.bmp", reads_as{"rgb24"}},
                   {"rgb32fakealpha.bmp", reads_as{"rgb24"}},
                   {"rgb32h52.bmp", reads_as{"rgb24"}},
                   {"rgba16-1924.bmp", reads_as{"rgba16-1924"}},
                   {"rgba16-4444.bmp", reads_as{"rgba16-4444"}},
                   {"rgba16-5551.bmp", reads_as{"rgba16-5551"}},
                   {"rgba32-1.bmp", reads_as{"rgba32"}},
                   {"rgba32-1010102.bmp", reads_as{"rgba32-1010102"}},
                   {"rgba32-2.bmp", reads_as{"rgba32"}},
                   {"rgba32-61754.bmp", reads_as{"rgba32-61754"}},
                   {"rgba32-81284.bmp", reads_as{"rgba32-81284"}},
                   {"rgba32abf.bmp", reads_as{"rgba32"}},
                   {"rgba32h56.bmp", reads_as{"rgba32"}},
                   {"rgba64.bmp", refused_with{bad_bit_count}},
               });
}

TEST_F(bmpsuite, an_os2_bitmap_array_is_refused) {
    check("x", {{"ba-bm.bmp", refused_with{bmp_messages::no_signature}}});
}

} // namespace
} // namespace plexa
