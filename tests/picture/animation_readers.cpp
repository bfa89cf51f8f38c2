/*
 * Decodes animations with giflib and libwebp, independently of the code that wrote them, and
 * measures how far pixels moved. Both readers copy everything into plain vectors before closing
 * the decoder, so the results outlive it. Their RGBA frames can be passed to compare beside the
 * source Bitmap.
 */
#include "picture/animation_readers.h"

#include "test_support.h"

#include <gif_lib.h>
#include <webp/demux.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace plexa::testing {

// The buffer must hold width * height * 4 bytes without row padding, and the picture must have
// pixels, as the mean divides by their number. One pixel with errors 0, 0 and 6 gives mean 2 and
// largest 6.
difference compare(const Bitmap& picture, const std::uint8_t* rgba) {
    difference d;
    double total = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* bgr = picture.scan_line(y) + x * 3;
            // Widening y first keeps the offset from being computed in int.
            const std::uint8_t* got =
                rgba + (static_cast<std::size_t>(y) * picture.width() + x) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                // Bitmap stores blue first, so red, channel 0, is byte 2 there. Alpha is not
                // compared.
                const int error = std::abs(int{bgr[2 - channel]} - int{got[channel]});
                total += error;
                d.largest = std::max(d.largest, error);
            }
        }
    }
    d.mean = total / (3.0 * picture.width() * picture.height());
    return d;
}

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
        // giflib keeps the loop count as a block of its own after the NETSCAPE one, so neighbours
        // are examined in pairs. Its bytes are 1 and a 16-bit count, where 0 means endless.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
                next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0) {
                frames.loops_for_ever = true;
            }
        }
        // A frame without timing information counts as delay 0.
        GraphicsControlBlock timing{};
        DGifSavedExtensionToGCB(gif, i, &timing);
        frames.delays.push_back(timing.DelayTime);
        // A frame's own palette takes precedence over the shared one.
        const ColorMapObject* colours =
            image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
        frames.own_palette.push_back(image.ImageDesc.ColorMap != nullptr);
        frames.palette_sizes.push_back(colours != nullptr ? colours->ColorCount : 0);
        if (colours == nullptr) {
            ADD_FAILURE() << "a frame without a palette";
            break;
        }
        std::vector<std::uint8_t> rgba;
        // Pixels cover the frame's own rectangle, which can be smaller than the screen size stored
        // above.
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

webp_frames read_webp(const std::string& path) {
    const std::string bytes = testing::read_whole_file(path);
    // This only points into bytes, which must live until the decoder is deleted.
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    // Init fills in defaults, so the colour mode is set after it.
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
    frames.width = static_cast<int>(info.canvas_width);
    frames.height = static_cast<int>(info.canvas_height);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        WebPAnimDecoderGetNext(decoder, &pixels, &timestamp);
        // The decoder reuses this canvas for the next frame, hence the copy.
        frames.rgba.emplace_back(pixels,
                                 pixels + std::size_t{info.canvas_width} * info.canvas_height * 4);
        // Times accumulate: 100 then 250 means the second frame lasts 150 ms.
        frames.timestamps.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
}

} // namespace plexa::testing
