/*
 * Checks the BMP reader and writer against files assembled byte by byte. bmp_fixture builds a
 * file, valid or deliberately broken, which goes to decode_bmp directly or through a temporary
 * folder to read_bmp_file; the outcome is compared with a picture_of or an error message. Tables
 * of good and bad cases drive most of the decoding tests, and a few shared fixtures serve as valid
 * starting points that a case copies and then changes. Encoding is checked once against literal
 * bytes and after that by reading back.
 */
#include "picture/bmp_codec.h"
#include "picture/bmp_header.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace plexa {
namespace {

using bytes = std::vector<std::uint8_t>;

// Low byte first, as BMP stores its numbers: 2835 is 0x0b13 and becomes 13 0b. Higher bits are
// dropped.
void put_u16(bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(bytes& out, std::uint32_t value) {
    put_u16(out, value & 0xffff);
    put_u16(out, value >> 16);
}

// A BMP file put together field by field, so that each test states exactly what the file holds.
class bmp_fixture {
public:
    // The size also selects the layout that file() writes: 12 gives 16-bit dimensions and 3-byte
    // palette entries, 40 or more adds compression and colour count.
    bmp_fixture& header(std::uint32_t size) { return set(header_size_, size); }
    bmp_fixture& width(std::int32_t width) { return set(width_, width); }
    bmp_fixture& height(std::int32_t height) { return set(height_, height); }
    bmp_fixture& planes(std::uint16_t planes) { return set(planes_, planes); }
    bmp_fixture& bits(std::uint16_t bit_count) { return set(bit_count_, bit_count); }
    bmp_fixture& compression(std::uint32_t compression) { return set(compression_, compression); }
    // Inside a V2 or longer header, else after a 40-byte one.
    bmp_fixture& masks(std::vector<std::uint32_t> masks) { return set(masks_, masks); }
    // 0xRRGGBB per entry.
    bmp_fixture& palette(std::vector<std::uint32_t> palette) { return set(palette_, palette); }
    // By default the palette's length.
    bmp_fixture& colours_used(std::uint32_t count) { return set(colours_used_, count); }
    // By default right after the palette.
    bmp_fixture& pixel_offset(std::uint32_t offset) { return set(pixel_offset_, offset); }
    bmp_fixture& pixels(bytes pixels) { return set(pixels_, pixels); }

    // Builds the info header, masks and palette first, because the file header in front of them
    // states the offset that follows from their length. Nothing is validated, so a contradictory
    // fixture yields a contradictory file. The fixture itself stays unchanged and can be used
    // again.
    bytes file() const {
        bytes info;
        put_u32(info, header_size_);
        // The core header has room for 16 bits per dimension only, so 65535 is the largest size it
        // can state.
        if (header_size_ == 12) {
            put_u16(info, static_cast<std::uint16_t>(width_));
            put_u16(info, static_cast<std::uint16_t>(height_));
            put_u16(info, planes_);
            put_u16(info, bit_count_);
        } else {
            put_u32(info, static_cast<std::uint32_t>(width_));
            put_u32(info, static_cast<std::uint32_t>(height_));
            put_u16(info, planes_);
            put_u16(info, bit_count_);
        }
        // A 16-byte header ends after the bit count: 4 + 4 + 4 + 2 + 2 bytes. It therefore has no
        // compression and no colour count.
        if (header_size_ >= 40) {
            put_u32(info, compression_);
            put_u32(info, static_cast<std::uint32_t>(pixels_.size()));
            put_u32(info, 2835);
            put_u32(info, 2835);
            put_u32(info, colours_used_.value_or(static_cast<std::uint32_t>(palette_.size())));
            put_u32(info, 0);
            // The common fields fill 40 bytes, and longer headers go on with the masks. The OS/2
            // header of 64 bytes has other fields there, which stay zero. The size test ends the
            // loop when the header is full: 52 bytes take three masks, 56 take four.
            if (header_size_ > 40 && header_size_ != 64) {
                for (std::size_t i = 0; i < masks_.size() && info.size() < header_size_; ++i) {
                    put_u32(info, masks_[i]);
                }
            }
        }
        // Fills the rest of a long header with zeros, so that the palette starts exactly where the
        // stated size says.
        info.resize(header_size_);
        if (header_size_ == 40) {
            for (const std::uint32_t mask : masks_) {
                put_u32(info, mask);
            }
        }
        // Entries are stored as blue, green, red and a zero byte: 0x102030 becomes 30 20 10 00.
        // The core header goes without the fourth byte.
        for (const std::uint32_t colour : palette_) {
            info.push_back(static_cast<std::uint8_t>(colour));
            info.push_back(static_cast<std::uint8_t>(colour >> 8));
            info.push_back(static_cast<std::uint8_t>(colour >> 16));
            if (header_size_ != 12) {
                info.push_back(0);
            }
        }
        // With a 40-byte header and four colours this is 14 + 40 + 16 = 70.
        const std::uint32_t offset =
            pixel_offset_.value_or(14 + static_cast<std::uint32_t>(info.size()));
        bytes out = {'B', 'M'};
        put_u32(out, static_cast<std::uint32_t>(14 + info.size() + pixels_.size()));
        put_u32(out, 0);
        put_u32(out, offset);
        out.insert(out.end(), info.begin(), info.end());
        // A larger offset leaves a gap of zeros. A smaller one moves nothing: the pixels still
        // follow the palette and only the stated offset is false.
        if (offset > out.size()) {
            out.resize(offset);
        }
        out.insert(out.end(), pixels_.begin(), pixels_.end());
        return out;
    }

private:
    // Returns the fixture so that calls can be chained, also on a temporary or on a copy of a
    // shared fixture.
    template <typename Field, typename Value> bmp_fixture& set(Field& field, Value value) {
        field = std::move(value);
        return *this;
    }

    std::uint32_t header_size_ = 40;
    std::int32_t width_ = 1;
    std::int32_t height_ = 1;
    std::uint16_t planes_ = 1;
    std::uint16_t bit_count_ = 24;
    std::uint32_t compression_ = 0;
    std::vector<std::uint32_t> masks_;
    std::vector<std::uint32_t> palette_;
    std::optional<std::uint32_t> colours_used_;
    std::optional<std::uint32_t> pixel_offset_;
    bytes pixels_;
};

// Rows from the top, 0xRRGGBB per pixel.
Bitmap picture_of(std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& rgb) {
    Bitmap picture(width, height);
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint8_t* pixel = picture.scan_line(row);
        for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
            // at() throws if a case lists fewer colours than the picture has pixels, so a slip in
            // a table cannot go unnoticed.
            const std::uint32_t colour = rgb.at(static_cast<std::size_t>(row * width + x));
            pixel[0] = static_cast<std::uint8_t>(colour);
            pixel[1] = static_cast<std::uint8_t>(colour >> 8);
            pixel[2] = static_cast<std::uint8_t>(colour >> 16);
        }
    }
    return picture;
}

// Puts size and pixels into text, so that a failed comparison prints both pictures row by row and
// the wrong pixel can be found.
std::string describe(const Bitmap& picture) {
    std::string text = std::to_string(picture.width()) + "x" + std::to_string(picture.height());
    for (std::int32_t row = 0; row < picture.height(); ++row) {
        text += "\n";
        const std::uint8_t* pixel = picture.scan_line(row);
        for (std::int32_t x = 0; x < picture.width(); ++x, pixel += 3) {
            // Room for a space, six hex digits and the closing zero.
            char colour[8];
            std::snprintf(colour, sizeof colour, " %02x%02x%02x", pixel[2], pixel[1], pixel[0]);
            text += colour;
        }
    }
    return text;
}

// Lets the decoder's error through, so callers that expect a refusal catch it themselves.
Bitmap decoded(const bytes& file) {
    Bitmap picture;
    decode_bmp(file.data(), file.size(), picture);
    return picture;
}

// Overwrites four bytes, low byte first, in a copy of the file. It reaches fields the fixture
// always fills in correctly. Useful offsets are 2 for the file size, 10 for the pixel offset, 14
// for the header size and 34 for the image size.
bytes patched(bytes file, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        file.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return file;
}

// Valid indices are 0 to 3, so 4 is the first one beyond the palette. The three channels of each
// colour differ, which makes swapped channels visible.
const std::vector<std::uint32_t> four_colours = {0x102030, 0x405060, 0x708090, 0xa0b0c0};

// Index n becomes the colour whose six hex digits are all n, so a nibble in the pixel data can be
// read straight off the result: 5 gives 0x555555.
const std::vector<std::uint32_t> sixteen_greys = [] {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < 16; ++i) {
        palette.push_back(i * 0x111111);
    }
    return palette;
}();

struct good_case {
    const char* name;
    bytes file;
    Bitmap expected;
};

// Every depth and header kind, the bytes of each pixel written out by hand.
std::vector<good_case> good_cases() {
    std::vector<good_case> cases;
    // 3 x 2, bottom row first: 1 0 1, then 0 1 1.
    cases.push_back({"1 bit, rows bottom-up, padded to 4 bytes",
                     bmp_fixture()
                         .width(3)
                         .height(2)
                         .bits(1)
                         .palette({0x102030, 0xa0b0c0})
                         .pixels({0xa0, 0, 0, 0, 0x60, 0, 0, 0})
                         .file(),
                     picture_of(3, 2,
                                {0x102030, 0xa0b0c0, 0xa0b0c0, //
                                 0xa0b0c0, 0x102030, 0xa0b0c0})});
    // The highest bits are the leftmost pixel: 00 01 10 11 gives colours 0 to 3, and the fifth
    // pixel takes the top two bits of the next byte.
    cases.push_back({"2 bits",
                     bmp_fixture()
                         .width(5)
                         .height(1)
                         .bits(2)
                         .palette(four_colours)
                         .pixels({0b00011011, 0b01000000, 0, 0})
                         .file(),
                     picture_of(5, 1, {0x102030, 0x405060, 0x708090, 0xa0b0c0, 0x405060})});
    // The high nibble comes first. Three pixels use a byte and a half; the spare nibble and two
    // more bytes fill the row up to 4. The first row stored, 1 2 3, is the bottom one.
    cases.push_back({"4 bits, odd width",
                     bmp_fixture()
                         .width(3)
                         .height(2)
                         .bits(4)
                         .palette(sixteen_greys)
                         .pixels({0x12, 0x30, 0, 0, 0xfe, 0xd0, 0, 0})
                         .file(),
                     picture_of(3, 2,
                                {0xffffff, 0xeeeeee, 0xdddddd, //
                                 0x111111, 0x222222, 0x333333})});
    // A negative height means that the top row is stored first, so 3 2 is the upper row. Four
    // palette entries are enough as long as no pixel points past them.
    cases.push_back({"8 bits, short palette, top-down",
                     bmp_fixture()
                         .width(2)
                         .height(-2)
                         .bits(8)
                         .palette(four_colours)
                         .pixels({3, 2, 0, 0, 1, 0, 0, 0})
                         .file(),
                     picture_of(2, 2, {0xa0b0c0, 0x708090, 0x405060, 0x102030})});
    // A count of 0 stands for as many colours as the depth allows. Index 255 is the last of them
    // and would be refused with any shorter palette.
    cases.push_back({"8 bits, no colour count: the full palette of 256",
                     bmp_fixture()
                         .width(1)
                         .height(1)
                         .bits(8)
                         .palette(std::vector<std::uint32_t>(256, 0x0000ff))
                         .colours_used(0)
                         .pixels({255, 0, 0, 0})
                         .file(),
                     picture_of(1, 1, {0x0000ff})});
    // The palette ends at byte 70, and zeros follow up to 200. A reader that ignored the offset
    // would find index 0 and return 0x102030.
    cases.push_back({"8 bits, pixels well after the palette",
                     bmp_fixture()
                         .width(1)
                         .height(1)
                         .bits(8)
                         .palette(four_colours)
                         .pixel_offset(200)
                         .pixels({3, 0, 0, 0})
                         .file(),
                     picture_of(1, 1, {0xa0b0c0})});
    // This header has no colour count, so the length comes from the space before the pixels: 38 -
    // 26 = 12 bytes, or four entries of 3 bytes.
    cases.push_back({"OS/2 core header, 3-byte palette entries, palette as long as the gap",
                     bmp_fixture()
                         .header(12)
                         .width(2)
                         .height(2)
                         .bits(8)
                         .palette(four_colours)
                         .pixels({0, 1, 0, 0, 2, 3, 0, 0})
                         .file(),
                     picture_of(2, 2, {0x708090, 0xa0b0c0, 0x102030, 0x405060})});
    // No colour count exists here either; the sixteen entries of 4 bytes are what 4 bits per pixel
    // can address.
    cases.push_back({"OS/2 2.x header of 16 bytes",
                     bmp_fixture()
                         .header(16)
                         .width(2)
                         .height(1)
                         .bits(4)
                         .palette(sixteen_greys)
                         .pixels({0x5a, 0, 0, 0})
                         .file(),
                     picture_of(2, 1, {0x555555, 0xaaaaaa})});
    // Unlike the core header, this one is followed by palette entries of 4 bytes.
    cases.push_back({"OS/2 2.x header of 64 bytes",
                     bmp_fixture()
                         .header(64)
                         .width(1)
                         .height(2)
                         .bits(8)
                         .palette(four_colours)
                         .pixels({2, 0, 0, 0, 1, 0, 0, 0})
                         .file(),
                     picture_of(1, 2, {0x405060, 0x708090})});
    // Low byte first, the pixels are 0x7fff, 0x7c00, 0x03e0, 0x0001 and 0x4210. Five bits are
    // stretched to the full range: 1 becomes 8, 16 becomes 132 or 0x84, and 31 becomes 255. A
    // plain shift by three would end at 248.
    cases.push_back({"16 bits, default 5-5-5: all bits set give 255",
                     bmp_fixture()
                         .width(5)
                         .height(1)
                         .bits(16)
                         .pixels({0xff, 0x7f, 0x00, 0x7c, 0xe0, 0x03, 0x01, 0x00, 0x10, 0x42, 0, 0})
                         .file(),
                     picture_of(5, 1, {0xffffff, 0xff0000, 0x00ff00, 0x000008, 0x848484})});
    // Green has six bits, so its lowest step, 0x0020, gives 4 where a five-bit channel would give
    // 8. The third pixel, 0xf81f, has red and blue full and green empty.
    cases.push_back({"16 bits, 5-6-5 bit fields",
                     bmp_fixture()
                         .width(3)
                         .height(1)
                         .bits(16)
                         .compression(3)
                         .masks({0xf800, 0x07e0, 0x001f})
                         .pixels({0xff, 0xff, 0x20, 0x00, 0x1f, 0xf8, 0, 0})
                         .file(),
                     picture_of(3, 1, {0xffffff, 0x000400, 0xff00ff})});
    // Two pixels take 6 bytes and are padded to 8. The bytes 1 2 3 are blue, green and red, hence
    // 0x030201, and they belong to the bottom row.
    cases.push_back({"24 bits, padded rows",
                     bmp_fixture()
                         .width(2)
                         .height(2)
                         .bits(24)
                         .pixels({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0})
                         .file(),
                     picture_of(2, 2, {0x090807, 0x0c0b0a, 0x030201, 0x060504})});
    cases.push_back(
        {"24 bits, top-down",
         bmp_fixture().width(1).height(-2).bits(24).pixels({1, 2, 3, 0, 4, 5, 6, 0}).file(),
         picture_of(1, 2, {0x030201, 0x060504})});
    // Seven bytes hold all the pixels of two rows; only the fill after the last one is absent, and
    // that is no reason to refuse the file.
    cases.push_back({"24 bits, the last row without its padding",
                     bmp_fixture().width(1).height(2).bits(24).pixels({1, 2, 3, 0, 4, 5, 6}).file(),
                     picture_of(1, 2, {0x060504, 0x030201})});
    // The offsets are those of the file size, the image size and the two densities. None of them
    // is needed to find the pixels, so absurd values must not matter.
    cases.push_back(
        {"24 bits, wrong file size, image size and densities",
         patched(
             patched(
                 patched(
                     patched(bmp_fixture().width(1).height(1).bits(24).pixels({1, 2, 3, 0}).file(),
                             2, 0x7fffffff),
                     34, 0x7fffffff),
                 38, 0x80000000),
             42, 0x7fffffff),
         picture_of(1, 1, {0x030201})});
    cases.push_back(
        {"32 bits, default: the fourth byte is ignored",
         bmp_fixture().width(2).height(1).bits(32).pixels({1, 2, 3, 0xff, 4, 5, 6, 0x80}).file(),
         picture_of(2, 1, {0x030201, 0x060504})});
    // Red is the lowest byte here, the reverse of the default order. The pixel reads as
    // 0x04030201, so red is 1, green 2 and blue 3.
    cases.push_back({"32 bits, bit fields in a V2 header",
                     bmp_fixture()
                         .header(52)
                         .width(1)
                         .height(1)
                         .bits(32)
                         .compression(3)
                         .masks({0x000000ff, 0x0000ff00, 0x00ff0000})
                         .pixels({1, 2, 3, 4})
                         .file(),
                     picture_of(1, 1, {0x010203})});
    // Compression 6 puts four masks after the header instead of three, so the pixels start 16
    // bytes after it. The value is 0x01020377; its lowest byte is alpha and is dropped.
    cases.push_back({"32 bits, alpha bit fields after a 40-byte header",
                     bmp_fixture()
                         .width(1)
                         .height(1)
                         .bits(32)
                         .compression(6)
                         .masks({0xff000000, 0x00ff0000, 0x0000ff00, 0x000000ff})
                         .pixels({0x77, 3, 2, 1})
                         .file(),
                     picture_of(1, 1, {0x010203})});
    // The second pixel is 0x20000000. Shifted down by 20 bits, its red is 512 of 1023, which comes
    // to 128 or 0x80.
    cases.push_back({"32 bits, 10-10-10 in a V3 header: scaled down to 8 bits",
                     bmp_fixture()
                         .header(56)
                         .width(2)
                         .height(1)
                         .bits(32)
                         .compression(3)
                         .masks({0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000})
                         .pixels({0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x20})
                         .file(),
                     picture_of(2, 1, {0xffffff, 0x800000})});
    // The pixel is 0x0a5f: red a, green 5, blue f. Four bits widen by repeating the digit, which
    // gives aa, 55 and ff.
    cases.push_back({"16 bits, 4-4-4 with alpha in a V4 header",
                     bmp_fixture()
                         .header(108)
                         .width(1)
                         .height(1)
                         .bits(16)
                         .compression(3)
                         .masks({0x0f00, 0x00f0, 0x000f, 0xf000})
                         .pixels({0x5f, 0x0a, 0, 0})
                         .file(),
                     picture_of(1, 1, {0xaa55ff})});
    // The masks name red as the lowest byte, but without bit fields the default order holds. Had
    // they been applied, the result would be 0x010203.
    cases.push_back({"V5 header: its masks are ignored without bit fields",
                     bmp_fixture()
                         .header(124)
                         .width(1)
                         .height(1)
                         .bits(32)
                         .masks({0xff, 0xff00, 0xff0000})
                         .pixels({1, 2, 3, 4})
                         .file(),
                     picture_of(1, 1, {0x030201})});
    // Bottom row: a run of two 1s, a literal 2 3 2 with its pad byte, end of line; then a delta
    // 2 right and 1 up to the top row, a run of one 3, end of bitmap. Skipped pixels are colour 0.
    cases.push_back({"RLE8 runs, literal, delta, end of line and end of bitmap",
                     bmp_fixture()
                         .width(5)
                         .height(3)
                         .bits(8)
                         .compression(1)
                         .palette(four_colours)
                         .pixels({2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 1, 1, 3, 0, 1})
                         .file(),
                     picture_of(5, 3,
                                {0x102030, 0x102030, 0xa0b0c0, 0x102030, 0x102030, //
                                 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, //
                                 0x405060, 0x405060, 0x708090, 0xa0b0c0, 0x708090})});
    // A run alternates its two nibbles; a literal of 5 nibbles takes 3 bytes and a pad byte.
    cases.push_back({"RLE4 runs and literal, data ending without end of bitmap",
                     bmp_fixture()
                         .width(8)
                         .height(2)
                         .bits(4)
                         .compression(2)
                         .palette(four_colours)
                         .pixels({3, 0x12, 0, 5, 0x30, 0x21, 0x00, 0x00, 0, 0, 2, 0x33})
                         .file(),
                     picture_of(8, 2,
                                {0xa0b0c0, 0xa0b0c0, 0x102030, 0x102030, //
                                 0x102030, 0x102030, 0x102030, 0x102030, //
                                 0x405060, 0x708090, 0x405060, 0xa0b0c0, //
                                 0x102030, 0x708090, 0x405060, 0x102030})});
    return cases;
}

// A refused file is reported and skipped, so one broken case does not hide the ones after it.
TEST(bmp_codec, reads_every_depth_and_header_kind) {
    for (const good_case& test : good_cases()) {
        SCOPED_TRACE(test.name);
        Bitmap picture;
        try {
            decode_bmp(test.file.data(), test.file.size(), picture);
        } catch (const error& failure) {
            ADD_FAILURE() << failure.what();
            continue;
        }
        EXPECT_EQ(describe(picture), describe(test.expected));
    }
}

// The old picture is larger than the new one, so a size or pixels left over from it would show in
// the description.
TEST(bmp_codec, decoding_into_a_used_picture_leaves_only_the_new_one) {
    Bitmap picture(64, 64);
    picture.fill(0x55);
    const bytes file =
        bmp_fixture().width(2).height(1).bits(24).pixels({1, 2, 3, 4, 5, 6, 0, 0}).file();
    decode_bmp(file.data(), file.size(), picture);
    EXPECT_EQ(describe(picture), describe(picture_of(2, 1, {0x030201, 0x060504})));
}

// Two rows of 6 bytes padded to 8, filled with a single value. The cases built on this fixture are
// about headers and lengths, not colours.
const bmp_fixture rgb24_2x2 = bmp_fixture().width(2).height(2).bits(24).pixels(bytes(16, 0x40));
// Has to stand below four_colours: objects at namespace scope are initialised in the order of
// their definition, and this one copies the palette.
const bmp_fixture pal8_2x2 =
    bmp_fixture().width(2).height(2).bits(8).palette(four_colours).pixels({0, 1, 0, 0, 2, 3, 0, 0});
// A run of four 1s, end of line, a run of four 2s, end of bitmap. Both rows are filled exactly.
const bmp_fixture rle8_4x2 = bmp_fixture()
                                 .width(4)
                                 .height(2)
                                 .bits(8)
                                 .compression(1)
                                 .palette(four_colours)
                                 .pixels({4, 1, 0, 0, 4, 2, 0, 1});
// One run of four pixels alternating between colours 1 and 2, then end of bitmap.
const bmp_fixture rle4_4x2 = bmp_fixture()
                                 .width(4)
                                 .height(2)
                                 .bits(4)
                                 .compression(2)
                                 .palette(four_colours)
                                 .pixels({4, 0x12, 0, 1});
// One black pixel of 2 bytes with its padding. The masks are valid, so a case that replaces them
// fails because of the masks alone.
const bmp_fixture rgb16_1x1 = bmp_fixture()
                                  .width(1)
                                  .height(1)
                                  .bits(16)
                                  .compression(3)
                                  .masks({0xf800, 0x07e0, 0x001f})
                                  .pixels({0, 0, 0, 0});

// The message is compared in full, so a file refused for some other reason than the intended one
// fails the test.
struct bad_case {
    const char* name;
    bytes file;
    std::string message;
};

// Cases mostly start from a valid fixture and spoil one thing. Where two rules are broken at once,
// the message expected tells which check has to come first.
std::vector<bad_case> bad_cases() {
    using namespace bmp_messages;
    // Copies the shared fixture and swaps only the pixel data, leaving header and palette valid.
    const auto rle8 = [](bytes data) { return bmp_fixture(rle8_4x2).pixels(data).file(); };
    const auto rle4 = [](bytes data) { return bmp_fixture(rle4_4x2).pixels(data).file(); };
    const auto masks = [](std::vector<std::uint32_t> values) {
        return bmp_fixture(rgb16_1x1).masks(values).file();
    };
    const auto unsupported = [](const char* compression) {
        return format_message(unsupported_compression, compression);
    };
    bytes short_header = rgb24_2x2.file();
    // Cuts the file 16 bytes into the info header, just before the compression field.
    short_header.resize(30);
    bytes short_pixels = rgb24_2x2.file();
    // Takes one byte more than the two bytes of padding at the end, so a real pixel is damaged.
    // Losing the padding alone would be accepted.
    short_pixels.resize(short_pixels.size() - 3);
    bytes masks_missing = rgb16_1x1.file();
    // Leaves the file header, the 40-byte header and two of the three masks.
    masks_missing.resize(14 + 40 + 8);
    const std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
    const std::uint32_t rgb24_size = static_cast<std::uint32_t>(rgb24_2x2.file().size());

    // Some of the numbers: 2^14 by 2^14 + 1 is one row above the 2^28 pixels a Bitmap allows. 300
    // colours would need 1200 bytes where 16 are free. Mask 0x0fe0 shares bit 0x0800 with 0xf800,
    // 0x0015 has holes between its bits, and 0x1f0000 lies above a 16-bit pixel. The RLE4 literal
    // 0x15 holds index 5 in a palette of four. 5000 by 5000 pixels are claimed by 8 bytes of runs.
    return {
        {"empty", {}, header_cut_short},
        {"only the signature", {'B', 'M'}, header_cut_short},
        {"an OS/2 bitmap array", patched(rgb24_2x2.file(), 0, 'B' | 'A' << 8 | 0x3a << 16),
         no_signature},
        {"a PNG file",
         {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
         no_signature},
        {"header cut short", short_header, header_cut_short},
        {"header of 66 bytes", patched(rgb24_2x2.file(), 14, 66), unknown_header},
        {"width 0", bmp_fixture(rgb24_2x2).width(0).file(), bad_width},
        {"negative width", bmp_fixture(rgb24_2x2).width(-2).file(), bad_width},
        {"height 0", bmp_fixture(rgb24_2x2).height(0).file(), bad_height},
        {"smallest height", bmp_fixture(rgb24_2x2).height(int_min).file(), bad_height},
        {"2 planes", bmp_fixture(rgb24_2x2).planes(2).file(), bad_planes},
        {"3 bits per pixel", bmp_fixture(pal8_2x2).bits(3).file(), bad_bit_count},
        {"64 bits per pixel", bmp_fixture(rgb24_2x2).bits(64).file(), bad_bit_count},
        {"RLE8 at 24 bits", bmp_fixture(rgb24_2x2).compression(1).file(), bad_compression},
        {"RLE4 at 8 bits", bmp_fixture(rle8_4x2).compression(2).file(), bad_compression},
        {"bit fields at 8 bits", bmp_fixture(pal8_2x2).compression(3).file(), bad_compression},
        {"embedded JPEG", bmp_fixture(rgb24_2x2).compression(4).file(), unsupported("4")},
        {"embedded PNG", bmp_fixture(rgb24_2x2).compression(5).file(), unsupported("5")},
        {"OS/2 Huffman coding", bmp_fixture(rgb24_2x2).header(64).bits(1).compression(3).file(),
         unsupported("3")},
        {"OS/2 24-bit RLE", bmp_fixture(rgb24_2x2).header(64).compression(4).file(),
         unsupported("4")},
        {"bit fields in an OS/2 header", bmp_fixture(rgb16_1x1).header(64).compression(6).file(),
         unsupported("6")},
        {"CMYK", bmp_fixture(rgb24_2x2).compression(11).file(), unsupported("11")},
        {"RLE top-down", bmp_fixture(rle8_4x2).height(-2).file(), rle_top_down},
        {"one row over the pixel limit",
         bmp_fixture(rgb24_2x2).width(1 << 14).height((1 << 14) + 1).file(), too_large},
        {"largest OS/2 core picture",
         bmp_fixture(pal8_2x2).header(12).width(65535).height(65535).file(), too_large},
        {"a vast RLE picture from a few bytes",
         bmp_fixture(rle8_4x2).width(5000).height(5000).file(), rle_too_sparse},
        {"a colour mask without bits", masks({0xf800, 0x07e0, 0}), bad_masks},
        {"overlapping colour masks", masks({0xf800, 0x0fe0, 0x001f}), bad_masks},
        {"a colour mask with a gap", masks({0xf800, 0x07e0, 0x0015}), bad_masks},
        {"a colour mask beyond 16 bits", masks({0x1f0000, 0x07e0, 0x001f}), bad_masks},
        {"colour masks cut short", masks_missing, header_cut_short},
        {"more colours than fit before the pixels", bmp_fixture(pal8_2x2).colours_used(300).file(),
         bad_palette},
        {"a huge colour count", bmp_fixture(pal8_2x2).colours_used(0x12345678).file(), bad_palette},
        {"OS/2 core header without room for a palette",
         bmp_fixture(pal8_2x2).header(12).palette({}).file(), bad_palette},
        {"an index beyond the palette",
         bmp_fixture(pal8_2x2).pixels({0, 1, 0, 0, 2, 4, 0, 0}).file(), bad_palette_index},
        {"1 bit with a one-colour palette",
         bmp_fixture(pal8_2x2)
             .bits(1)
             .palette({0xffffff})
             .pixels({0x00, 0, 0, 0, 0x40, 0, 0, 0})
             .file(),
         bad_palette_index},
        {"RLE8 run beyond the palette", rle8({4, 4, 0, 1}), bad_palette_index},
        {"RLE4 literal beyond the palette", rle4({0, 3, 0x15, 0x00, 0, 1}), bad_palette_index},
        {"pixel offset beyond the file", patched(rgb24_2x2.file(), 10, rgb24_size + 1),
         bad_pixel_offset},
        {"pixel offset inside the headers", patched(rgb24_2x2.file(), 10, 20), bad_pixel_offset},
        {"pixels cut short", short_pixels, pixels_cut_short},
        {"RLE run without its colour", rle8({4}), rle_cut_short},
        {"delta without its offsets", rle8({0, 2, 1}), rle_cut_short},
        {"literal without its pixels", rle8({0, 4, 1, 2}), rle_cut_short},
        {"RLE4 literal without its pixels", rle4({0, 5, 0x12, 0x12}), rle_cut_short},
        {"a run past the right edge, then data cut short", rle8({6, 1, 0}), rle_cut_short},
    };
}

// The decoder must finish or leave its target untouched; callers can keep showing the old picture
// after an error.
TEST(bmp_codec, refuses_malformed_files_and_leaves_the_picture_alone) {
    const Bitmap before = picture_of(1, 1, {0x123456});
    for (const bad_case& test : bad_cases()) {
        SCOPED_TRACE(test.name);
        // A new copy for each case, so damage done by one cannot carry over to the next.
        Bitmap picture = before;
        try {
            decode_bmp(test.file.data(), test.file.size(), picture);
            ADD_FAILURE() << "read as " << describe(picture);
        } catch (const error& failure) {
            EXPECT_EQ(failure.what(), test.message);
        }
        EXPECT_EQ(picture, before);
    }
}

// Encoders may pad rows, so pixels beyond the width are consumed but not stored, and a new row
// begins only at an end of line or through a delta. Once the position is above the top row,
// decoding stops without an error.
TEST(bmp_codec, runs_past_the_right_edge_are_dropped_and_rows_past_the_last_end_the_picture) {
    const std::uint32_t c0 = four_colours[0], c1 = four_colours[1], c2 = four_colours[2],
                        c3 = four_colours[3];
    // The size varies from case to case, because what is tested is how the data relates to the
    // width and height.
    const auto rle8 = [](std::int32_t width, std::int32_t height, bytes data) {
        return bmp_fixture()
            .width(width)
            .height(height)
            .bits(8)
            .compression(1)
            .palette(four_colours)
            .pixels(std::move(data))
            .file();
    };
    // The same palette serves here, so the nibbles in the data must stay between 0 and 3 wherever
    // a pixel is kept.
    const auto rle4 = [](std::int32_t width, std::int32_t height, bytes data) {
        return bmp_fixture()
            .width(width)
            .height(height)
            .bits(4)
            .compression(2)
            .palette(four_colours)
            .pixels(std::move(data))
            .file();
    };
    // In the first case the run of four 1s fills the 3 pixels of the bottom row and loses one;
    // then 2 2 3 3 loses its last 3. In the literal of eight all eight bytes are read although
    // five are kept, otherwise the end marker would be missed. In the delta case the position
    // moves from 2 to 7, so the run of 3s vanishes and the skipped pixels keep colour 0.
    const std::vector<good_case> cases = {
        // Rows padded to 4 pixels (RLE8) or 8 pixels (RLE4), as ImageMagick writes them.
        {"RLE8 runs, 3 wide", rle8(3, 2, {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 0, 1}),
         picture_of(3, 2, {c2, c2, c3, c1, c1, c1})},
        {"RLE8 literal, 5 wide", rle8(5, 1, {0, 8, 3, 2, 1, 0, 3, 0, 0, 0, 0, 1}),
         picture_of(5, 1, {c3, c2, c1, c0, c3})},
        {"RLE4 runs, 5 wide", rle4(5, 1, {5, 0x12, 3, 0x33, 0, 0, 0, 1}),
         picture_of(5, 1, {c1, c2, c1, c2, c1})},
        {"RLE4 run and literal, 3 wide",
         rle4(3, 2, {8, 0x12, 0, 0, 0, 8, 0x30, 0x21, 0x00, 0x00, 0, 1}),
         picture_of(3, 2, {c3, c0, c2, c1, c2, c1})},
        {"RLE4 odd literal, 7 wide", rle4(7, 1, {0, 9, 0x12, 0x31, 0x23, 0x12, 0x30, 0, 0, 1}),
         picture_of(7, 1, {c1, c2, c3, c1, c2, c3, c1})},
        // A picture 7 wide and 5 high exactly as ImageMagick 6 wrote it.
        {"ImageMagick's own stream, 7 wide",
         rle8(7, 5, {4, 0, 3, 1, 1, 0, 0, 0, 4, 0, 3, 1, 1, 0, 0, 0, 1, 0, 6, 1, 1,
                     0, 0, 0, 2, 0, 5, 1, 1, 0, 0, 0, 1, 0, 6, 1, 1, 0, 0, 0, 0, 1}),
         picture_of(7, 5, {c0, c1, c1, c1, c1, c1, c1, //
                           c0, c0, c1, c1, c1, c1, c1, //
                           c0, c1, c1, c1, c1, c1, c1, //
                           c0, c0, c0, c0, c1, c1, c1, //
                           c0, c0, c0, c0, c1, c1, c1})},
        {"a delta past the right edge drops the rest of its row",
         rle8(4, 2, {2, 1, 0, 2, 5, 0, 2, 3, 0, 0, 4, 2, 0, 1}),
         picture_of(4, 2, {c2, c2, c2, c2, c1, c1, c0, c0})},
        // Whatever follows is not looked at, not even an index beyond the palette or a
        // literal cut short.
        {"pixels past the last row end the picture",
         rle8(4, 2, {4, 1, 0, 0, 4, 2, 0, 0, 1, 9, 0, 5, 1}),
         picture_of(4, 2, {c2, c2, c2, c2, c1, c1, c1, c1})},
        {"a delta past the last row ends the picture", rle8(4, 2, {4, 1, 0, 2, 0, 5, 4, 3, 0, 1}),
         picture_of(4, 2, {c0, c0, c0, c0, c1, c1, c1, c1})},
    };
    for (const good_case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            EXPECT_EQ(describe(decoded(test.file)), describe(test.expected));
        } catch (const error& failure) {
            // An error here means that padding was taken for a fault, so it is reported under the
            // name of the case.
            ADD_FAILURE() << failure.what();
        }
    }
}

// ImageMagick is the most common writer of padded runs; where it is installed, what it writes
// must read as what it reads back. Elsewhere the fixtures above stand in for it.
TEST(bmp_file, reads_run_length_files_written_by_imagemagick_as_imagemagick_does) {
#ifdef _WIN32
    GTEST_SKIP() << "compared on Linux and macOS only";
#else
    // The shell returns a non-zero status when the command does not exist, and its output is
    // thrown away to keep the test log short.
    if (std::system("convert -version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    testing::temporary_folder folder;
    // Six colours in stretches of three, so that the encoder mixes runs and literals.
    Bitmap source(100, 9);
    const std::uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0x808080};
    for (std::int32_t y = 0; y < source.height(); ++y) {
        for (std::int32_t x = 0; x < source.width(); ++x) {
            // In row 0 only x / 3 counts, so x = 7 gives colour 2. In row 1 the same x gives 2 + 1
            // + 2 = 5, and since the last term changes with each x, the stretches break up there.
            const std::uint32_t colour = colours[(x / 3 + y + x * y % 5) % 6];
            std::uint8_t* pixel = source.scan_line(y) + x * 3;
            pixel[0] = static_cast<std::uint8_t>(colour);
            pixel[1] = static_cast<std::uint8_t>(colour >> 8);
            pixel[2] = static_cast<std::uint8_t>(colour >> 16);
        }
    }
    const std::string source_path = folder.file("source.bmp");
    write_bmp_file(source, source_path);
    // None of these widths is a multiple of 4, so a row that the encoder pads to 4 pixels runs
    // past the right edge.
    for (const int width : {3, 5, 7, 61, 97}) {
        SCOPED_TRACE(width);
        const std::string rle_path = folder.file("rle.bmp");
        const std::string plain_path = folder.file("plain.bmp");
        // Cuts the left part of all nine rows. Without +repage the cropped image would keep the
        // old canvas and its offset.
        const std::string crop = " -crop " + std::to_string(width) + "x9+0+0 +repage ";
        // The BMP3 prefix fixes the header version, whatever the default of the installed program
        // is.
        ASSERT_EQ(std::system(("convert '" + source_path + "'" + crop +
                               "-type Palette -compress RLE 'BMP3:" + rle_path + "'")
                                  .c_str()),
                  0);
        // ImageMagick unpacks its own file into 24 bits, so the comparison needs nothing but the
        // plain reading path on that side.
        ASSERT_EQ(
            std::system(
                ("convert '" + rle_path + "' -type TrueColor 'BMP3:" + plain_path + "'").c_str()),
            0);
        const std::string rle = testing::read_whole_file(rle_path);
        // Makes sure that the compression field at bytes 30 to 33 exists before it is looked at.
        ASSERT_GE(rle.size(), 34u);
        // Without this check the test could pass on an uncompressed file and prove nothing about
        // runs.
        ASSERT_EQ(rle[30], 1) << "ImageMagick wrote no RLE8";
        Bitmap ours;
        Bitmap theirs;
        read_bmp_file(rle_path, ours);
        read_bmp_file(plain_path, theirs);
        EXPECT_EQ(describe(ours), describe(theirs));
    }
#endif
}

// Spelled out in full, because reading back alone would not notice a mistake that writer and
// reader share. The size 70 is 54 bytes of headers plus two rows of 8.
TEST(bmp_codec, encodes_a_24_bit_file_bottom_up_with_padded_rows) {
    const Bitmap picture = picture_of(2, 2, {0x030201, 0x060504, 0x090807, 0x0c0b0a});
    const bytes expected = {
        'B', 'M', 70, 0,  0,  0,  0, 0, 0, 0, 54, 0, 0, 0, // file header
        40,  0,   0,  0,  2,  0,  0, 0, 2, 0, 0,  0, 1, 0, 24, 0,
        0,   0,   0,  0,  16, 0,  0, 0,                           // info header
        0,   0,   0,  0,  0,  0,  0, 0, 0, 0, 0,  0, 0, 0, 0,  0, //
        7,   8,   9,  10, 11, 12, 0, 0,                           // bottom row first
        1,   2,   3,  4,  5,  6,  0, 0,
    };
    EXPECT_EQ(encode_bmp(picture), expected);
}

TEST(bmp_codec, encoded_files_read_back_unchanged_for_every_padding) {
    // Widths 1 to 5 need 1, 2, 3, 0 and 1 bytes of padding, so each possible amount occurs.
    for (std::int32_t width = 1; width <= 5; ++width) {
        for (std::int32_t height = 1; height <= 3; ++height) {
            Bitmap picture(width, height);
            for (std::size_t i = 0; i < picture.byte_count(); ++i) {
                // 37 is odd, so the values repeat only after 256 bytes. The largest picture here
                // has 45, so no two of its bytes are equal and any shift shows.
                picture.data()[i] = static_cast<std::uint8_t>(i * 37 + width);
            }
            const bytes file = encode_bmp(picture);
            // Rounds a row up to a multiple of 4: width 3 gives 9 bytes, stored as 12, so a height
            // of 2 makes 54 + 24 = 78.
            EXPECT_EQ(file.size(), static_cast<std::size_t>(54 + (width * 3 + 3) / 4 * 4 * height));
            EXPECT_EQ(decoded(file), picture) << width << "x" << height;
        }
    }
}

// Encoding nothing is allowed, but the reader refuses the result, so the empty picture does not
// survive a round trip.
TEST(bmp_codec, the_empty_picture_encodes_as_headers_only_and_is_not_read_back) {
    const bytes file = encode_bmp(Bitmap());
    ASSERT_EQ(file.size(), 54u);
    EXPECT_EQ(file[2], 54);
    // Bytes 18 and 22 are the low bytes of width and height.
    EXPECT_EQ(file[18] | file[22], 0) << "width and height 0";
    try {
        decoded(file);
        ADD_FAILURE() << "a picture without pixels was read";
    } catch (const error& failure) {
        // Both dimensions are 0; the width is checked first and so gives the message.
        EXPECT_STREQ(failure.what(), bmp_messages::bad_width);
    }
}

TEST(bmp_file, writes_a_bitmap_whatever_the_extension_and_replaces_the_old_file) {
    testing::temporary_folder folder;
    const std::string path = folder.file("anaglyph.jpg");
    // The old content is 500 bytes and the new file only 78, so a file overwritten in place
    // without being shortened would keep a tail.
    testing::write_whole_file(path, std::string(500, 'x'));
    const Bitmap picture = picture_of(3, 2, {1, 2, 3, 4, 5, 6});
    write_bmp_file(picture, path);
    const bytes expected = encode_bmp(picture);
    EXPECT_EQ(testing::read_whole_file(path), std::string(expected.begin(), expected.end()));
    Bitmap read_back;
    read_bmp_file(path, read_back);
    EXPECT_EQ(read_back, picture);
    // One entry in the folder means that writing left no helper file beside the result.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(bmp_file, pictures_of_many_megabytes_with_padded_rows_survive_writing_and_reading) {
    // Big files are read and written in blocks of rows; a row's padding must not shift the next.
    testing::temporary_folder folder;
    const std::string path = folder.file("big.bmp");
    // A row is 3003 bytes and padded to 3004. If the single extra byte were lost between two
    // blocks, everything after it would shift.
    Bitmap picture(1001, 1500);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        // The second term grows slowly along the picture, so blocks that are swapped or repeated
        // do not look alike.
        picture.data()[i] = static_cast<std::uint8_t>(i % 251 + i / 7919);
    }
    write_bmp_file(picture, path);
    const std::string written = testing::read_whole_file(path);
    const bytes expected = encode_bmp(picture);
    // Compared as a plain truth value, because a failed EXPECT_EQ would print megabytes.
    EXPECT_TRUE(written == std::string(expected.begin(), expected.end()));
    Bitmap read_back;
    read_bmp_file(path, read_back);
    EXPECT_TRUE(read_back == picture);
    EXPECT_TRUE(decoded(expected) == picture);
}

TEST(bmp_file, a_file_that_cannot_be_created_is_an_error_naming_it) {
    testing::temporary_folder folder;
    // The folder in the path does not exist, which makes creating the file fail.
    const std::string path = folder.file("missing/anaglyph.bmp");
    try {
        write_bmp_file(picture_of(1, 1, {0}), path);
        ADD_FAILURE() << "written";
    } catch (const error& failure) {
        EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
    }
    // The writer must not create the folder in order to succeed.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

TEST(bmp_file, reading_a_file_gives_what_decoding_its_bytes_gives) {
    // 24-bit files take their own path, read in blocks of rows.
    bytes counting(36);
    // The values 0 to 35 fill three rows of 9 bytes and 3 of padding. Each byte differs, so
    // padding taken for pixels would be seen.
    std::iota(counting.begin(), counting.end(), std::uint8_t{0});
    // The 24-bit entries vary what reading in blocks depends on: row order, padding, its absence
    // at the end, and a gap before the pixels. The last two files take the route of the other
    // formats.
    const std::vector<std::pair<const char*, bytes>> files = {
        {"24 bits bottom-up, padded",
         bmp_fixture().width(3).height(3).bits(24).pixels(counting).file()},
        {"24 bits top-down",
         bmp_fixture().width(1).height(-2).bits(24).pixels({1, 2, 3, 0, 4, 5, 6, 0}).file()},
        {"24 bits, last padding missing",
         bmp_fixture().width(1).height(2).bits(24).pixels({1, 2, 3, 0, 4, 5, 6}).file()},
        {"24 bits, pixels after a gap",
         bmp_fixture().width(1).height(1).bits(24).pixel_offset(3000).pixels({7, 8, 9, 0}).file()},
        {"8 bits", pal8_2x2.file()},
        {"RLE8", rle8_4x2.file()},
    };
    testing::temporary_folder folder;
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        // The same name is used again each time, so every file replaces the one before.
        const std::string path = folder.file("picture.bmp");
        testing::write_whole_file(path, std::string(file.begin(), file.end()));
        Bitmap picture;
        read_bmp_file(path, picture);
        // decoded() serves as the reference here; its own results are checked against written-out
        // pictures by the tests above.
        EXPECT_EQ(describe(picture), describe(decoded(file)));
    }
}

TEST(bmp_file, refusals_name_the_file_or_the_fault_and_leave_the_picture_alone) {
    testing::temporary_folder folder;
    const Bitmap before = picture_of(1, 1, {0x123456});
    bytes truncated = rgb24_2x2.file();
    // Three bytes are one more than the last row's padding, so a pixel is incomplete.
    truncated.resize(truncated.size() - 3);
    testing::write_whole_file(folder.file("short.bmp"),
                              std::string(truncated.begin(), truncated.end()));
    // The second entry is the folder itself, which exists but cannot be read as a file and has to
    // give the same message as an absent one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {folder.file("absent.bmp"),
         format_message(bmp_messages::cannot_open, folder.file("absent.bmp"))},
        {to_utf8(folder.path()), format_message(bmp_messages::cannot_open, to_utf8(folder.path()))},
        {folder.file("short.bmp"), bmp_messages::pixels_cut_short},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        Bitmap picture = before;
        try {
            read_bmp_file(path, picture);
            ADD_FAILURE() << "read";
        } catch (const error& failure) {
            // Only the beginning is compared, so the message may go on with further detail after
            // it.
            EXPECT_TRUE(std::string(failure.what()).starts_with(message)) << failure.what();
        }
        // The promise made by decode_bmp holds for files too, including the 24-bit one that ends
        // in the middle of its pixels.
        EXPECT_EQ(picture, before);
    }
}

} // namespace
} // namespace plexa
