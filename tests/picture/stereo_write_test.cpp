#include "compose/composer.h"
#include "platform/core/error.h"
#include "picture/jpeg_codec.h"
#include "picture/jpeg_segments.h"
#include "picture/picture_file.h"
#include "picture/stereo_codec.h"
#include "test_support.h"

#include <gif_lib.h>
#include <webp/demux.h>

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

struct difference {
    double mean = 0;
    int largest = 0;
};

// `rgba` holds 4 bytes a pixel in red, green, blue, alpha order.
difference compare(const Bitmap& picture, const std::uint8_t* rgba) {
    difference d;
    double total = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* bgr = picture.scan_line(y) + x * 3;
            const std::uint8_t* got =
                rgba + (static_cast<std::size_t>(y) * picture.width() + x) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                const int error = std::abs(int{bgr[2 - channel]} - int{got[channel]});
                total += error;
                d.largest = std::max(d.largest, error);
            }
        }
    }
    d.mean = total / (3.0 * picture.width() * picture.height());
    return d;
}

struct gif_frames {
    std::vector<std::vector<std::uint8_t>> rgba;
    std::vector<int> delays; // hundredths
    bool loops_for_ever = false;
    int width = 0;
    int height = 0;
};

gif_frames read_gif(const std::string& path) {
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    EXPECT_NE(gif, nullptr);
    gif_frames frames;
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "the GIF does not decode";
        return frames;
    }
    frames.width = gif->SWidth;
    frames.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
                next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0) {
                frames.loops_for_ever = true;
            }
        }
        GraphicsControlBlock timing{};
        DGifSavedExtensionToGCB(gif, i, &timing);
        frames.delays.push_back(timing.DelayTime);
        const ColorMapObject* colours =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        std::vector<std::uint8_t> rgba;
        const int count = image.ImageDesc.Width * image.ImageDesc.Height;
        for (int p = 0; p < count; ++p) {
            const GifColorType colour = colours->Colors[image.RasterBits[p]];
            rgba.insert(rgba.end(), {colour.Red, colour.Green, colour.Blue, 255});
        }
        frames.rgba.push_back(std::move(rgba));
    }
    DGifCloseFile(gif, &code);
    return frames;
}

struct webp_frames {
    std::vector<std::vector<std::uint8_t>> rgba;
    std::vector<int> timestamps; // when each frame ends, in ms
    std::uint32_t loop_count = 1;
};

webp_frames read_webp(const std::string& path) {
    const std::string bytes = testing::read_whole_file(path);
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    webp_frames frames;
    if (decoder == nullptr) {
        ADD_FAILURE() << "the WebP does not decode";
        return frames;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    frames.loop_count = info.loop_count;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        WebPAnimDecoderGetNext(decoder, &pixels, &timestamp);
        frames.rgba.emplace_back(pixels,
                                 pixels + std::size_t{info.canvas_width} * info.canvas_height * 4);
        frames.timestamps.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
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

} // namespace
} // namespace plexa
