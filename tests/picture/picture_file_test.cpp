/*
 * Checks the JPEG and PNG decoders on pictures encoded in memory, then the reading of picture
 * files from disk. Expected colours come from functions of the pixel position: an encoder draws a
 * picture from such a function, the decoder reads the bytes back, and the result is compared with
 * the same function, in blue, green, red order. JPEG is allowed a small error, PNG none. Broken
 * input is made by cutting or patching good bytes, and failures are compared by message text. The
 * file tests write these same bytes into a temporary folder under various names and also check
 * what happens to the caller's Bitmap.
 */
#include "platform/core/error.h"
#include "picture/jpeg_codec.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "picture/png_codec.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace plexa {
namespace {

using bgr = std::array<std::uint8_t, 3>;
using pixel_function = std::function<bgr(int x, int y)>;

// Flat blocks of strong colours, one colour per `block` x `block` square.
pixel_function colour_blocks(int block) {
    // Being static, the table outlives this call, so the returned function can use it without
    // capturing it. The entries are in blue, green, red order, which makes the first one red.
    static const std::vector<bgr> colours = {
        {0, 0, 255},     {0, 255, 0},   {255, 0, 0},   {255, 255, 255}, {0, 0, 0},
        {128, 128, 128}, {0, 255, 255}, {255, 255, 0}, {40, 90, 200},
    };
    return [block](int x, int y) {
        // One step right moves the index by 1 and one step down by 3. With nine distinct colours,
        // blocks that share a side therefore always differ. With block 8, pixel (17, 9) gives 2 +
        // 3 * 1 = 5, the mid grey.
        return colours[static_cast<std::size_t>(x / block + 3 * (y / block)) % colours.size()];
    };
}

// The largest difference over the three channels, not their sum. `b` must point at three readable
// bytes in the same channel order as `a`.
int channel_distance(const bgr& a, const std::uint8_t* b) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::abs(int{a[c]} - int{b[c]}));
    }
    return worst;
}

// The largest difference from `expected` over the pixels at least `margin` pixels away from a
// change of colour: lossy coding and chroma subsampling blur the edges of flat areas.
int worst_difference(const Bitmap& picture, const pixel_function& expected, int margin) {
    // This stays 0 if no pixel is far enough from an edge, so a margin too large for the blocks
    // would make the comparison pass without checking anything.
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            bool flat = true;
            for (int dy = -margin; dy <= margin && flat; ++dy) {
                for (int dx = -margin; dx <= margin && flat; ++dx) {
                    // Clamping repeats the border pixels outwards, so the rim of the picture does
                    // not count as a change of colour. With margin 0 the window is the pixel
                    // itself, and every pixel is compared.
                    const int nx = std::clamp(x + dx, 0, picture.width() - 1);
                    const int ny = std::clamp(y + dy, 0, picture.height() - 1);
                    flat = expected(nx, ny) == expected(x, y);
                }
            }
            if (flat) {
                worst =
                    std::max(worst, channel_distance(expected(x, y), picture.scan_line(y) + 3 * x));
            }
        }
    }
    return worst;
}

// ---------------------------------------------------------------------------------------------
// JPEG files made with libjpeg itself.

enum class jpeg_kind { colour, colour_420, progressive, gray, adobe_cmyk, adobe_ycck, plain_cmyk };

// Encodes a picture at quality 100 and returns the complete file. The setup order matters: libjpeg
// derives its defaults from the input colour space, and the changes for each kind must follow
// those defaults or they would be overwritten.
std::string encode_jpeg(int width, int height, jpeg_kind kind, const pixel_function& colour) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the whole process on a fatal error, so a wrong setup here stops
    // the test program and does not merely fail one test.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one with malloc and may replace it as the output
    // grows. `buffer` and `size` hold the result only after jpeg_finish_compress, and freeing the
    // memory is left to the caller.
    jpeg_mem_dest(&info, &buffer, &size);

    const bool gray = kind == jpeg_kind::gray;
    const bool cmyk = kind == jpeg_kind::adobe_cmyk || kind == jpeg_kind::adobe_ycck ||
                      kind == jpeg_kind::plain_cmyk;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = gray ? 1 : cmyk ? 4 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // The input stays CMYK; only the stored form changes. This call resets the sampling factors
    // and the Adobe marker, so it has to come before both are adjusted below.
    if (kind == jpeg_kind::adobe_ycck) {
        jpeg_set_colorspace(&info, JCS_YCCK);
    }
    // The default for CMYK is to write the Adobe marker. Without it a reader has nothing to say
    // that the inks are inverted, which is why this kind also gets its samples the other way round
    // below.
    if (kind == jpeg_kind::plain_cmyk) {
        info.write_Adobe_marker = FALSE;
    }
    // By default libjpeg halves the chroma resolution in both directions for colour pictures.
    // Factors of 1 keep every component at full size, so colour edges stay sharp; colour_420 keeps
    // the default.
    if (kind != jpeg_kind::colour_420) {
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    // The scan script is built from the number of components and the stored colour space, so both
    // must be final by now.
    if (kind == jpeg_kind::progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    // Four samples per pixel is the most any kind needs; the others fill only the front of the
    // row.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const bgr c = colour(x, y);
            // Samples go out red first, the reverse of bgr. The colour {40, 90, 200} becomes 200,
            // 90, 40 for RGB, the same with a fourth sample of 255 for the Adobe kinds, and 55,
            // 165, 215, 0 for plain_cmyk.
            JSAMPLE* out = row.data() + x * info.input_components;
            if (gray) {
                // One channel stands for all three, so the colour function given for this kind
                // must return equal channels.
                out[0] = c[0];
            } else if (kind == jpeg_kind::plain_cmyk) {
                // Inks as they are: none of them gives white.
                out[0] = static_cast<JSAMPLE>(255 - c[2]);
                out[1] = static_cast<JSAMPLE>(255 - c[1]);
                out[2] = static_cast<JSAMPLE>(255 - c[0]);
                out[3] = 0;
            } else if (cmyk) {
                // Adobe's inverted inks, as Photoshop writes them.
                out[0] = c[2];
                out[1] = c[1];
                out[2] = c[0];
                out[3] = 255;
            } else {
                out[0] = c[2];
                out[1] = c[1];
                out[2] = c[0];
            }
        }
        JSAMPROW rows[1] = {row.data()};
        // This call advances next_scanline, which is what ends the loop.
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied before the cleanup. jpeg_destroy_compress does not release the output
    // buffer, hence the separate free.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// Runs either decoder on a string and lets its exceptions through to the caller.
Bitmap decode(void (*decoder)(const std::uint8_t*, std::size_t, Bitmap&),
              const std::string& bytes) {
    Bitmap picture;
    decoder(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), picture);
    return picture;
}

// Returns the message of a failed decode, or a marker text when it succeeds, so that tests can
// compare either with a plain string. Exceptions of types other than `error` are not caught and
// fail the test that called this.
std::string decode_error(void (*decoder)(const std::uint8_t*, std::size_t, Bitmap&),
                         const std::string& bytes) {
    try {
        decode(decoder, bytes);
    } catch (const error& failure) {
        return failure.what();
    }
    return "<no error>";
}

TEST(jpeg_codec, decodes_every_colour_model_to_blue_green_red) {
    struct jpeg_case {
        const char* what;
        jpeg_kind kind;
        int width;
        int height;
        int margin;
    };
    const std::vector<jpeg_case> cases = {
        {"colour, no subsampling", jpeg_kind::colour, 48, 24, 0},
        {"colour, odd size", jpeg_kind::colour, 37, 21, 0},
        {"colour, 4:2:0 odd size", jpeg_kind::colour_420, 45, 35, 2},
        {"progressive", jpeg_kind::progressive, 40, 32, 0},
        {"grayscale", jpeg_kind::gray, 29, 19, 0},
        {"Adobe CMYK", jpeg_kind::adobe_cmyk, 33, 17, 0},
        {"Adobe YCCK", jpeg_kind::adobe_ycck, 24, 24, 0},
        {"CMYK without Adobe marker", jpeg_kind::plain_cmyk, 16, 16, 0},
    };
    for (const auto& each : cases) {
        // Each block must cover whole coding units to stay flat: 8 x 8 pixels without subsampling,
        // 16 x 16 with 4:2:0. The 4:2:0 case also skips 2 pixels around each edge, where enlarged
        // chroma may blend neighbouring colours.
        const int block = each.kind == jpeg_kind::colour_420 ? 16 : 8;
        pixel_function colour = colour_blocks(block);
        if (each.kind == jpeg_kind::gray) {
            colour = [](int x, int y) {
                // The level changes per 8 x 8 block and wraps at 256: pixel (28, 18) gives 3 * 70
                // + 2 * 40 = 290, stored as 34.
                const auto level = static_cast<std::uint8_t>((x / 8 * 70 + y / 8 * 40) % 256);
                return bgr{level, level, level};
            };
        }
        const Bitmap picture =
            decode(decode_jpeg, encode_jpeg(each.width, each.height, each.kind, colour));
        EXPECT_EQ(picture.width(), each.width) << each.what;
        EXPECT_EQ(picture.height(), each.height) << each.what;
        // A difference of 4 leaves room for rounding in the colour conversion and the transform,
        // while swapped channels or inverted inks would be off by far more.
        EXPECT_LE(worst_difference(picture, colour, each.margin), 4) << each.what;
    }
}

// Finds the first baseline (0xC0) or progressive (0xC2) frame marker, the two sorts encode_jpeg
// produces. Returns npos if there is none, and an empty string is handled too.
std::size_t frame_header_at(const std::string& jpeg) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
            (static_cast<unsigned char>(jpeg[i + 1]) == 0xC0 ||
             static_cast<unsigned char>(jpeg[i + 1]) == 0xC2)) {
            return i;
        }
    }
    return std::string::npos;
}

// Overwrites the size a JPEG claims and leaves its data alone. The string must contain a frame
// header, as the position is used without a check here; the test below asserts that first.
std::string with_frame_size(std::string jpeg, unsigned width, unsigned height) {
    const std::size_t frame = frame_header_at(jpeg);
    // After the marker come two bytes of length and one of precision, then height and width, each
    // with its high byte first. A width of 65000 is 0xFDE8, stored as 0xFD at offset 7 and 0xE8 at
    // offset 8.
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

TEST(jpeg_codec, refuses_what_is_no_jpeg_or_claims_more_than_it_holds) {
    const std::string good = encode_jpeg(32, 16, jpeg_kind::colour, colour_blocks(8));
    ASSERT_NE(frame_header_at(good), std::string::npos);
    struct refusal {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // The two patched sizes test different limits. 65000 x 65000 is 4225000000 pixels, over the
    // limit of 268435456; 16000 x 16000 is 256000000, just under it, so that file must be refused
    // for its lack of data instead.
    const std::vector<refusal> cases = {
        {"empty", "", "Empty input file"},
        {"text", "Just some text, no picture at all.", "Not a JPEG file: starts with 0x4a 0x75"},
        {"cut in the headers", good.substr(0, 40), ""},
        {"more than the pixel limit", with_frame_size(good, 65000, 65000),
         "Unsupported JPEG file: more than 268435456 pixels"},
        {"far more pixels than the file holds", with_frame_size(good, 16000, 16000),
         "Not a JPEG file: too little data for a picture of 16000 x 16000 pixels"},
        {"no width", with_frame_size(good, 0, 16), ""},
    };
    for (const auto& each : cases) {
        const std::string message = decode_error(decode_jpeg, each.bytes);
        EXPECT_NE(message, "<no error>") << each.what;
        // A case without an expected text must still fail, but its wording is left open.
        if (!each.message.empty()) {
            EXPECT_EQ(message, each.message) << each.what;
        }
    }
}

TEST(jpeg_codec, a_file_that_ends_early_is_refused) {
    // libjpeg would fill the missing part with grey and report success.
    const auto colour = colour_blocks(8);
    for (const jpeg_kind kind :
         {jpeg_kind::colour, jpeg_kind::progressive, jpeg_kind::adobe_cmyk}) {
        const std::string whole = encode_jpeg(64, 64, kind, colour);
        // The cuts fall at half, at three quarters and 40 bytes before the end, so both large and
        // small losses have to be noticed. The end marker alone takes 2 bytes, which is the one
        // loss accepted below.
        for (const std::size_t size : {whole.size() / 2, whole.size() * 3 / 4, whole.size() - 40}) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", " +
                         std::to_string(size) + " of " + std::to_string(whole.size()) + " bytes");
            EXPECT_EQ(decode_error(decode_jpeg, whole.substr(0, size)),
                      "Not a JPEG file: the file ends before the picture does");
        }
        EXPECT_EQ(decode(decode_jpeg, whole).width(), 64) << "the whole file still reads";
        EXPECT_TRUE(decode(decode_jpeg, whole.substr(0, whole.size() - 2)) ==
                    decode(decode_jpeg, whole))
            << "a file that lacks only its end marker still reads";
    }
}

// ---------------------------------------------------------------------------------------------
// PNG files made with libpng itself, every colour type and bit depth.

struct png_layout {
    // Names the layout in failure messages. The layouts are initialised by position, so the order
    // of these fields matters.
    const char* what;
    int colour_type;
    int bit_depth;
    bool transparency = false; // a tRNS chunk
};

// The sample values of pixel (x, y) as stored, and the 8-bit colour they stand for.
struct png_pixel {
    std::vector<unsigned> samples;
    // Alpha is no part of this: the decoder is expected to drop it, not to blend the picture with
    // a background.
    bgr colour;
};

// Computes one pixel from its position alone. encode_png takes the samples from here and the test
// takes the expected colour, so the two cannot drift apart. For RGB 8, pixel (2, 1) has samples
// 17, 22, 21 and the colour {21, 22, 17}.
png_pixel png_sample(const png_layout& layout, int x, int y) {
    const unsigned max = (1u << layout.bit_depth) - 1;
    const auto to_8 = [&](unsigned v) {
        // The largest value of each depth up to 8 divides 255 exactly, so the scaling has no
        // rounding: at 4 bits, 7 becomes 7 * 255 / 15 = 119.
        return static_cast<std::uint8_t>(layout.bit_depth == 16 ? v / 257 : v * 255 / max);
    };
    // 16-bit samples are multiples of 257, so scaling and stripping agree on their 8 bits.
    const auto level = [&](unsigned seed) {
        return layout.bit_depth == 16 ? (seed % 256) * 257 : seed % (max + 1);
    };
    const unsigned a = level(static_cast<unsigned>(x * 7 + y * 3));
    const unsigned b = level(static_cast<unsigned>(x * 5 + y * 11 + 1));
    const unsigned c = level(static_cast<unsigned>(x * 3 + y * 13 + 2));
    const unsigned alpha = level(static_cast<unsigned>(x + y));
    switch (layout.colour_type) {
    case PNG_COLOR_TYPE_GRAY:
        return {{a}, {to_8(a), to_8(a), to_8(a)}};
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return {{a, alpha}, {to_8(a), to_8(a), to_8(a)}};
    case PNG_COLOR_TYPE_RGB:
        return {{a, b, c}, {to_8(c), to_8(b), to_8(a)}};
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return {{a, b, c, alpha}, {to_8(c), to_8(b), to_8(a)}};
    default: { // palette: entry i holds a colour made from i
        const auto i = a;
        // These formulas must match the palette built in encode_png, which lists the same values
        // in red, green, blue order. Entry 3 has blue 159, green 280 - 256 = 24 and red 211.
        return {{i},
                {static_cast<std::uint8_t>(i * 53), static_cast<std::uint8_t>(i * 91 + 7),
                 static_cast<std::uint8_t>(i * 37 + 100)}};
    }
    }
}

// Write callback for libpng, called repeatedly as pieces of the file are ready. The io pointer is
// the string that encode_png registered.
void append_to_string(png_structp png, png_bytep bytes, std::size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(bytes), count);
}

// With `header_only`, the headers and an empty data chunk: a file that ends before its pixels.
std::string encode_png(const png_layout& layout, int width, int height, bool interlaced,
                       bool header_only = false) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, append_to_string, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 layout.bit_depth, layout.colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Enough palette entries for every index the bit depth can express, 16 at 4 bits. The cap at 8
    // bits keeps the count sensible for 16-bit layouts, which use no palette.
    const int entries = 1 << std::min(layout.bit_depth, 8);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (layout.colour_type == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < entries; ++i) {
            palette.push_back({static_cast<png_byte>(i * 37 + 100),
                               static_cast<png_byte>(i * 91 + 7), static_cast<png_byte>(i * 53)});
            alphas.push_back(static_cast<png_byte>(i * 40));
        }
        png_set_PLTE(png, info, palette.data(), entries);
    }
    if (layout.transparency) {
        png_color_16 transparent{};
        transparent.gray = 1;
        transparent.red = 1;
        // What tRNS holds depends on the colour type: one alpha per entry for a palette, a single
        // transparent colour for gray and RGB. Both are passed, and `alphas` is empty for
        // everything but a palette.
        png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(),
                     static_cast<int>(alphas.size()), &transparent);
    }
    png_write_info(png, info);
    // Returning to the cleanup without building any rows lets a test claim 20000 x 20000 pixels
    // without needing memory for them.
    if (header_only) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), nullptr, 0);
    } else {
        const int channels = static_cast<int>(png_sample(layout, 0, 0).samples.size());
        const std::size_t row_bytes =
            (static_cast<std::size_t>(width) * channels * layout.bit_depth + 7) / 8;
        std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height),
                                                std::vector<png_byte>(row_bytes));
        for (int y = 0; y < height; ++y) {
            std::size_t bit = 0;
            for (int x = 0; x < width; ++x) {
                for (const unsigned sample : png_sample(layout, x, y).samples) {
                    auto& row = rows[static_cast<std::size_t>(y)];
                    if (layout.bit_depth == 16) {
                        // PNG stores 16-bit samples with the high byte first.
                        row[bit / 8] = static_cast<png_byte>(sample >> 8);
                        row[bit / 8 + 1] = static_cast<png_byte>(sample & 0xFF);
                    } else {
                        // Small samples are packed from the high bits down. At 2 bits the third
                        // sample starts at bit 4 and is shifted by 8 - 2 - 4 = 2. The OR relies on
                        // the rows starting out as zeros.
                        const int shift = 8 - layout.bit_depth - static_cast<int>(bit % 8);
                        row[bit / 8] = static_cast<png_byte>(row[bit / 8] | (sample << shift));
                    }
                    bit += static_cast<std::size_t>(layout.bit_depth);
                }
            }
        }
        std::vector<png_bytep> pointers;
        for (auto& row : rows) {
            pointers.push_back(row.data());
        }
        // png_write_image goes over the rows once per Adam7 pass when the picture is interlaced,
        // so the whole picture has to be in memory rather than one row at a time.
        png_write_image(png, pointers.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

TEST(png_codec, decodes_every_colour_type_and_bit_depth_to_blue_green_red) {
    const std::vector<png_layout> layouts = {
        {"gray 1", PNG_COLOR_TYPE_GRAY, 1},
        {"gray 2", PNG_COLOR_TYPE_GRAY, 2},
        {"gray 4", PNG_COLOR_TYPE_GRAY, 4},
        {"gray 8", PNG_COLOR_TYPE_GRAY, 8},
        {"gray 16", PNG_COLOR_TYPE_GRAY, 16},
        {"gray 8 with tRNS", PNG_COLOR_TYPE_GRAY, 8, true},
        {"gray+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"gray+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
        {"RGB 8 with tRNS", PNG_COLOR_TYPE_RGB, 8, true},
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
        {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
        {"palette 4 with tRNS", PNG_COLOR_TYPE_PALETTE, 4, true},
    };
    // With an odd width, rows of less than 8 bits per pixel end in the middle of a byte, so the
    // padding bits are exercised too.
    constexpr int width = 13;
    constexpr int height = 7;
    for (const auto& layout : layouts) {
        for (const bool interlaced : {false, true}) {
            const Bitmap picture =
                decode(decode_png, encode_png(layout, width, height, interlaced));
            // The size is asserted, not just expected, because the loop below would read outside a
            // smaller picture.
            ASSERT_EQ(picture.width(), width) << layout.what;
            ASSERT_EQ(picture.height(), height) << layout.what;
            int wrong = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // PNG is lossless, so a pixel counts as wrong at any difference. Pixels are
                    // counted and reported once per layout instead of one failure each.
                    wrong += channel_distance(png_sample(layout, x, y).colour,
                                              picture.scan_line(y) + 3 * x) != 0;
                }
            }
            EXPECT_EQ(wrong, 0) << layout.what << (interlaced ? ", interlaced" : "");
        }
    }
}

TEST(png_codec, refuses_what_is_no_png_or_claims_more_than_it_holds) {
    const png_layout rgb{"RGB 8", PNG_COLOR_TYPE_RGB, 8};
    const std::string good = encode_png(rgb, 40, 30, false);
    std::string damaged = good;
    // The file ends with the 4-byte checksum of the data chunk and the 12-byte end chunk. The byte
    // 20 from the end is therefore still inside the compressed data, and flipping bits there
    // spoils the data without changing its length.
    damaged[damaged.size() - 20] = static_cast<char>(damaged[damaged.size() - 20] ^ 0x55);
    struct refusal {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // 20000 x 20000 is 400000000 pixels, over the limit of 268435456. 1000 x 1000 is well below
    // it, so that file has to be refused for its empty data chunk.
    const std::vector<refusal> cases = {
        {"empty", "", "Not a PNG file: the file ends early"},
        {"text", "Just some text, no picture at all.", "Not a PNG file"},
        {"cut in the pixel data", good.substr(0, good.size() - 30), ""},
        {"damaged pixel data", damaged, ""},
        {"only a header", encode_png(rgb, 4, 4, false, true), ""},
        {"more than the pixel limit", encode_png(rgb, 20000, 20000, false, true),
         "Unsupported PNG file: more than 268435456 pixels"},
        {"far more pixels than the file holds", encode_png(rgb, 1000, 1000, false, true),
         "Not a PNG file: too little data for a picture of 1000 x 1000 pixels"},
    };
    for (const auto& each : cases) {
        const std::string message = decode_error(decode_png, each.bytes);
        EXPECT_NE(message, "<no error>") << each.what;
        if (!each.message.empty()) {
            EXPECT_EQ(message, each.message) << each.what;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reading files by their extension.

// A 2 x 1 24-bit bitmap: blue, then red.
std::string tiny_bmp() {
    // 14 bytes of file header, 40 of picture header, and one row of 2 * 3 = 6 bytes padded to a
    // multiple of 4, which makes 54 + 8 = 62.
    std::string bytes(62, '\0');
    // Writes `count` bytes with the lowest first, as BMP stores numbers.
    const auto put = [&bytes](std::size_t at, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bytes[at + i] = static_cast<char>(value >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 62, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 2, 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, 8, 4);
    // Lowest byte first, 0x0000FF is stored as FF 00 00, which is blue in BMP's blue, green, red
    // order. The next pixel becomes 00 00 FF, red.
    put(54, 0x0000FF, 3);
    put(57, 0xFF0000, 3);
    return bytes;
}

// GoogleTest builds a new fixture for each test, so every test has its own folder and files
// written by one are not seen by another.
class picture_file_test : public ::testing::Test {
protected:
    // Returns the full path, so a table of cases can create its files while it is being filled.
    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = folder_.file(name);
        testing::write_whole_file(path, contents);
        return path;
    }

    // Like decode_error, but for reading from disk. The picture belongs to the caller, who can
    // reuse it from one failure to the next.
    std::string message_of(const std::string& path, Bitmap& picture) {
        try {
            read_picture_file(path, picture);
        } catch (const error& failure) {
            return failure.what();
        }
        return "<no error>";
    }

    testing::temporary_folder folder_;
    const std::string jpeg_ = encode_jpeg(24, 16, jpeg_kind::colour, colour_blocks(8));
    const std::string png_ = encode_png({"RGB 8", PNG_COLOR_TYPE_RGB, 8}, 5, 3, false);
};

TEST_F(picture_file_test, the_extension_chooses_the_kind_regardless_of_case) {
    const std::vector<std::tuple<std::string, std::string, int, int>> cases = {
        {"a.jpg", jpeg_, 24, 16},    {"b.JPG", jpeg_, 24, 16},    {"c.jpeg", jpeg_, 24, 16},
        {"d.JpEg", jpeg_, 24, 16},   {"e.png", png_, 5, 3},       {"f.PNG", png_, 5, 3},
        {"g.bmp", tiny_bmp(), 2, 1}, {"h.BMP", tiny_bmp(), 2, 1}, {"i.x.Png", png_, 5, 3},
        {".png", png_, 5, 3},
    };
    for (const auto& [name, contents, width, height] : cases) {
        const Bitmap picture = read_picture_file(write(name, contents));
        EXPECT_EQ(picture.width(), width) << name;
        EXPECT_EQ(picture.height(), height) << name;
    }
    // Reads the file the loop above has left in the folder, to check the channel order as well as
    // the size.
    const Bitmap bmp = read_picture_file(folder_.file("g.bmp"));
    EXPECT_EQ(channel_distance({255, 0, 0}, bmp.scan_line(0)), 0) << "blue first";
    EXPECT_EQ(channel_distance({0, 0, 255}, bmp.scan_line(0) + 3), 0) << "then red";
}

// Files named for another kind, or for none, are read as what they hold.
TEST_F(picture_file_test, the_content_chooses_the_kind_whatever_the_name) {
    Bitmap small(3, 2);
    for (std::size_t i = 0; i < small.byte_count(); ++i) {
        small.data()[i] = static_cast<std::uint8_t>(i * 11);
    }
    write_picture_file(small, folder_.file("real.tif"));
    // The TIFF sample comes from the program's own writer, so this test depends on writing as well
    // as reading.
    const std::string tiff = testing::read_whole_file(folder_.file("real.tif"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"real.png", png_},      {"png.jpg", png_},       {"png.bmp", png_},
        {"png.TIF", png_},       {"png.txt", png_},       {"png", png_},
        {"png.", png_},          {"real.jpg", jpeg_},     {"jpeg.png", jpeg_},
        {"jpeg.bmp", jpeg_},     {"jpeg.tiff", jpeg_},    {"real.bmp", tiny_bmp()},
        {"bmp.jpg", tiny_bmp()}, {"bmp.gif", tiny_bmp()}, {"real.tiff", tiff},
        {"tiff.jpg", tiff},
    };
    std::map<std::string, Bitmap> read_as_named;
    for (const auto& [name, contents] : cases) {
        SCOPED_TRACE(name);
        const Bitmap picture = read_picture_file(write(name, contents));
        // The first file with given contents becomes the reference, and later ones must decode to
        // the same picture. In the table each kind must therefore start with its properly named
        // file.
        const auto [known, first] = read_as_named.try_emplace(contents, picture);
        EXPECT_FALSE(picture.empty());
        EXPECT_EQ(picture, known->second) << "as the file named for its kind";
    }
    // One entry for each of PNG, JPEG, BMP and TIFF; fewer would mean that two samples had the
    // same bytes.
    EXPECT_EQ(read_as_named.size(), 4u);
}

TEST_F(picture_file_test, every_listed_extension_is_read) {
    for (const auto& extension : readable_picture_extensions()) {
        Bitmap picture;
        const std::string missing = folder_.file("missing" + extension);
        // rfind with position 0 tests for a prefix, so the system's own reason after the file name
        // is not compared.
        EXPECT_EQ(message_of(missing, picture).rfind("Cannot open file \"" + missing + "\".", 0),
                  0u)
            << extension << " is looked for, not refused as a kind";
    }
}

// GIF and WebP are written, never read: the kinds read, the dialogs' list among them, leave
// them out, and a file of either is refused as its name's kind, or as no kind.
TEST_F(picture_file_test, kinds_only_written_are_never_read) {
    const auto& readable = readable_picture_extensions();
    for (const char* extension : {".gif", ".webp"}) {
        EXPECT_EQ(std::find(readable.begin(), readable.end(), extension), readable.end())
            << extension;
    }
    Bitmap small(6, 4);
    small.fill(90);
    write_picture_file(small, folder_.file("real.gif"));
    write_picture_file(small, folder_.file("real.webp"));
    const std::string gif = testing::read_whole_file(folder_.file("real.gif"));
    const std::string webp = testing::read_whole_file(folder_.file("real.webp"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {folder_.file("real.gif"), "Unsupported picture kind \".gif\""},
        {folder_.file("real.webp"), "Unsupported picture kind \".webp\""},
        {write("gif.png", gif), "Not a PNG file"},
        {write("webp.jpg", webp), "Not a JPEG file"},
        {write("gif", gif), "Unsupported picture kind: the name has no extension"},
    };
    for (const auto& [path, reason] : cases) {
        Bitmap picture;
        const std::string message = message_of(path, picture);
        // Only the start of the message is compared; the decoders may add details after the
        // reason.
        EXPECT_EQ(message.rfind("Cannot read file \"" + path + "\". " + reason, 0), 0u) << message;
    }
}

TEST_F(picture_file_test, failures_name_the_file_and_the_reason) {
    std::filesystem::create_directory(folder_.path() / "folder.png");
    const std::string missing = folder_.file("missing.jpg");
    // A missing file with an unknown extension is reported for its extension, not for being
    // missing. The four bytes in text.png are fewer than the 8-byte PNG signature, so they count
    // as a file that ends early.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {write("notes.txt", "text"), "Unsupported picture kind \".txt\""},
        {write("picture.GIF", "GIF89a"), "Unsupported picture kind \".gif\""},
        {write("picture.", "text"), "Unsupported picture kind \".\""},
        {write("picture", "text"), "Unsupported picture kind: the name has no extension"},
        {folder_.file("missing.txt"), "Unsupported picture kind \".txt\""},
        {write("text.jpg", "text"), "Not a JPEG file: starts with 0x74 0x65"},
        {write("text.png", "text"), "Not a PNG file: the file ends early"},
        {write("png.mpo", png_), "Not a stereo pair: the file holds fewer than two pictures"},
        {write("empty.png", ""), "Not a PNG file: the file ends early"},
        {write("cut.jpg", jpeg_.substr(0, jpeg_.size() - 30)),
         "Not a JPEG file: the file ends before the picture does"},
        {write("text.bmp", "hello"), ""},
    };
    for (const auto& [path, reason] : cases) {
        Bitmap picture;
        const std::string message = message_of(path, picture);
        const std::string prefix = "Cannot read file \"" + path + "\". ";
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
        if (!reason.empty()) {
            EXPECT_EQ(message, prefix + reason);
        }
    }
    // Files that cannot be opened get a different first sentence from files that open but cannot
    // be decoded.
    Bitmap picture;
    EXPECT_EQ(message_of(missing, picture),
              "Cannot open file \"" + missing + "\". No such file or directory");
    const std::string folder = folder_.file("folder.png");
    EXPECT_EQ(message_of(folder, picture), "Cannot open file \"" + folder + "\". Is a directory");
#ifndef _WIN32
    // Read whatever its name, never waited on: nobody writes to these FIFOs.
    for (const char* name : {"fifo.jpg", "fifo.bmp", "fifo.mpo", "fifo"}) {
        const std::string fifo = folder_.file(name);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        // The FIFO without an extension gets this message too, so the check for a regular file has
        // to come before the complaint about the name.
        EXPECT_EQ(message_of(fifo, picture),
                  "Cannot open file \"" + fifo + "\". Not a regular file");
    }
#endif
}

TEST_F(picture_file_test, a_failed_read_leaves_the_picture_as_it_was) {
    std::filesystem::create_directory(folder_.path() / "folder.jpg");
    const std::string cut_jpeg = jpeg_.substr(0, 100);
    // The files fail at different stages: on opening, on the kind, and during decoding. The BMP
    // keeps its 54 header bytes and 4 of its 8 pixel bytes, so its size is known before the data
    // runs out.
    const std::vector<std::string> failing = {
        write("cut.jpg", cut_jpeg),
        write("cut.png", png_.substr(0, png_.size() - 20)),
        write("cut.bmp", tiny_bmp().substr(0, 58)),
        write("notes.txt", "x"),
        folder_.file("missing.png"),
        folder_.file("folder.jpg"),
    };
    for (const auto& path : failing) {
        Bitmap picture(7, 5);
        picture.fill(42);
        const Bitmap before = picture;
        EXPECT_THROW(read_picture_file(path, picture), error) << path;
        EXPECT_EQ(picture, before) << path;

        // An empty picture must stay empty as well, and not take on the size announced by a header
        // whose pixels never arrived.
        Bitmap empty;
        EXPECT_THROW(read_picture_file(path, empty), error) << path;
        EXPECT_EQ(empty.width(), 0) << path;
        EXPECT_EQ(empty.height(), 0) << path;
    }
}

TEST_F(picture_file_test, a_successful_read_replaces_the_picture_and_reuses_an_empty_buffer) {
    const std::string path = write("picture.jpg", jpeg_);
    // Starts larger than the file's picture, so leftovers of the old size or contents would show
    // up in the comparison.
    Bitmap picture(100, 100);
    picture.fill(42);
    read_picture_file(path, picture);
    EXPECT_EQ(picture, read_picture_file(path));
    EXPECT_EQ(picture.width(), 24);

    Bitmap emptied(100, 100);
    const auto* buffer = emptied.data();
    // The pointer was taken before this call. The check below holds only if shrinking to nothing
    // keeps the allocation and the read then uses it for the smaller 24 x 16 picture.
    emptied.resize(0, 0);
    read_picture_file(path, emptied);
    EXPECT_EQ(emptied.data(), buffer);
    EXPECT_EQ(emptied, picture);
}

} // namespace
} // namespace plexa
