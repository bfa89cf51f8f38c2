/*
 * Turns two views of equal size into a looping two-frame animation held in memory, either a GIF
 * made with giflib and libimagequant or a WebP made with libwebp. Both entry points check the
 * views first, then add the left one and the right one in that order. The GIF path writes its
 * header and loop block before the frames, and its bytes reach the result through a callback while
 * encoding runs. The WebP path gives the encoder timestamps and copies out the finished file at
 * the end. Library handles sit in owning wrappers, so a throw part way releases them.
 */
#include "picture/wiggle_codec.h"

#include "platform/core/error.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace plexa {

namespace {

namespace wiggle_messages {
constexpr const char* gif_failed = "The GIF encoder failed: %s";
constexpr const char* palette_failed = "No palette could be made for the GIF";
constexpr const char* webp_failed = "The WebP encoder failed";
constexpr const char* views_differ = "The two views of a wiggle must be of one size";
} // namespace wiggle_messages

// Emptiness is tested on the left view alone, once the sizes are known to match.
void check_views(const Bitmap& left, const Bitmap& right) {
    if (left.width() != right.width() || left.height() != right.height() || left.empty()) {
        throw error(wiggle_messages::views_differ);
    }
}

// --- GIF ---

struct gif_closer {
    // Serves the paths that throw, where the close status no longer matters; a successful encode
    // releases the handle and closes it itself.
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
struct liq_attr_free {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct liq_image_free {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct liq_result_free {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// giflib hands over its output here piece by piece. UserData is the vector given to EGifOpen, and
// returning less than `count` would count as a failed write.
int append_to_vector(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

void check_gif(int status, int code) {
    if (status == GIF_ERROR) {
        // GifErrorString gives null for a code it doesn't know, hence the "?".
        const char* text = GifErrorString(code);
        throw error(format_message(wiggle_messages::gif_failed, text != nullptr ? text : "?"));
    }
}

// A frame as palette indices and its palette.
struct indexed_frame {
    // One index a pixel, row after row without padding.
    std::vector<GifByteType> pixels;
    // Entries past the colours libimagequant chose stay black, and no pixel refers to them.
    std::array<GifColorType, 256> palette{};
};

indexed_frame quantise(const Bitmap& view) {
    const std::size_t pixel_count =
        static_cast<std::size_t>(view.width()) * static_cast<std::size_t>(view.height());
    std::vector<std::uint8_t> rgba(pixel_count * 4);
    const std::uint8_t* bgr = view.data();
    // BGR becomes opaque RGBA: pixel 2 is read from bytes 6 to 8 and written to bytes 8 to 11. The
    // picture is walked as one run, which relies on rows having no padding between them.
    for (std::size_t at = 0; at < pixel_count; ++at) {
        rgba[at * 4] = bgr[at * 3 + 2];
        rgba[at * 4 + 1] = bgr[at * 3 + 1];
        rgba[at * 4 + 2] = bgr[at * 3];
        rgba[at * 4 + 3] = 255;
    }
    const std::unique_ptr<liq_attr, liq_attr_free> attr(liq_attr_create());
    // Speed 8 keeps a camera-sized frame to seconds; the difference in quality hides in the
    // dithering.
    if (!attr || liq_set_speed(attr.get(), 8) != LIQ_OK) {
        throw error(wiggle_messages::palette_failed);
    }
    // libimagequant keeps a pointer to `rgba` instead of copying it, so the buffer must outlive
    // `image`.
    const std::unique_ptr<liq_image, liq_image_free> image(
        liq_image_create_rgba(attr.get(), rgba.data(), view.width(), view.height(), 0));
    liq_result* made = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &made) != LIQ_OK) {
        throw error(wiggle_messages::palette_failed);
    }
    const std::unique_ptr<liq_result, liq_result_free> result(made);
    liq_set_dithering_level(result.get(), 1.0F);

    indexed_frame frame;
    frame.pixels.resize(pixel_count);
    if (liq_write_remapped_image(result.get(), image.get(), frame.pixels.data(),
                                 frame.pixels.size()) != LIQ_OK) {
        throw error(wiggle_messages::palette_failed);
    }
    // Read after the remapping, which may still adjust the palette's colours. The palette belongs
    // to `result` and is copied out here.
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned entry = 0; entry < palette->count && entry < frame.palette.size(); ++entry) {
        frame.palette[entry] = {palette->entries[entry].r, palette->entries[entry].g,
                                palette->entries[entry].b};
    }
    return frame;
}

void put_loop_forever(GifFileType* gif) {
    static constexpr char application[] = "NETSCAPE2.0";
    static constexpr GifByteType loop_forever[] = {1, 0, 0};
    // The name block is 11 bytes, without the string's terminating zero. In the data block, 1 is
    // the sub-block's id and the two zeros are a 16-bit repeat count, where 0 means without end.
    check_gif(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif->Error);
    check_gif(EGifPutExtensionBlock(gif, 11, application), gif->Error);
    check_gif(EGifPutExtensionBlock(gif, sizeof loop_forever, loop_forever), gif->Error);
    check_gif(EGifPutExtensionTrailer(gif), gif->Error);
}

void put_frame(GifFileType* gif, const Bitmap& view, int hundredths) {
    GraphicsControlBlock timing{};
    // The first frame may stay on screen, because the next one is opaque and covers it entirely.
    timing.DisposalMode = DISPOSE_DO_NOT;
    timing.DelayTime = hundredths;
    timing.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extension_size = EGifGCBToExtension(&timing, extension);
    // A graphics control extension applies to the image that follows it, so it must precede the
    // image descriptor.
    check_gif(
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_size), extension),
        gif->Error);

    indexed_frame frame = quantise(view);
    // GifMakeMapObject accepts only a power of two as the count, so all 256 entries go in even
    // when fewer are used.
    const std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> colours(
        GifMakeMapObject(static_cast<int>(frame.palette.size()), frame.palette.data()),
        GifFreeMapObject);
    if (!colours) {
        throw error(wiggle_messages::palette_failed);
    }
    check_gif(EGifPutImageDesc(gif, 0, 0, view.width(), view.height(), false, colours.get()),
              gif->Error);
    const std::size_t width = static_cast<std::size_t>(view.width());
    for (std::int32_t row = 0; row < view.height(); ++row) {
        // Rows go out top to bottom, not interlaced: at a width of 640, row 2 starts at index
        // 1280.
        check_gif(EGifPutLine(gif, frame.pixels.data() + width * static_cast<std::size_t>(row),
                              view.width()),
                  gif->Error);
    }
}

// --- WebP ---

struct anim_encoder_free {
    void operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }
};

struct webp_picture {
    WebPPicture picture{};
    webp_picture() { WebPPictureInit(&picture); }
    ~webp_picture() { WebPPictureFree(&picture); }
    webp_picture(const webp_picture&) = delete;
    webp_picture& operator=(const webp_picture&) = delete;
};

void add_webp_frame(WebPAnimEncoder* encoder, const Bitmap& view, const WebPConfig& config,
                    int timestamp) {
    webp_picture frame;
    // The animation encoder works on ARGB frames. This flag and the size must be set before the
    // import, which allocates the pixels from them.
    frame.picture.use_argb = 1;
    frame.picture.width = view.width();
    frame.picture.height = view.height();
    if (!WebPPictureImportBGR(&frame.picture, view.data(), static_cast<int>(view.row_bytes())) ||
        !WebPAnimEncoderAdd(encoder, &frame.picture, timestamp, &config)) {
        throw error(wiggle_messages::webp_failed);
    }
}

} // namespace

std::vector<std::uint8_t> encode_gif_wiggle(const Bitmap& left, const Bitmap& right, int frame_ms) {
    check_views(left, right);
    // Rounds to the nearest hundredth: 125 ms gives 130 / 10 = 13, while 4 ms gives 0 and is
    // raised to 1. The upper bound is the largest delay GIF's 16-bit field holds.
    const int hundredths = std::clamp((frame_ms + 5) / 10, 1, 65535);
    std::vector<std::uint8_t> bytes;
    int code = 0;
    // `bytes` is declared before the handle and so outlives it, since closing can still write to
    // it, even during a throw.
    std::unique_ptr<GifFileType, gif_closer> gif(EGifOpen(&bytes, append_to_vector, &code));
    if (!gif) {
        check_gif(GIF_ERROR, code);
    }
    // Selects GIF89a, which the extensions need, and must come before the screen descriptor
    // because that call writes the version.
    EGifSetGifVersion(gif.get(), true);
    check_gif(EGifPutScreenDesc(gif.get(), left.width(), left.height(), 8, 0, nullptr), gif->Error);
    put_loop_forever(gif.get());
    put_frame(gif.get(), left, hundredths);
    put_frame(gif.get(), right, hundredths);
    // Released first so that the deleter doesn't close it a second time. Closing writes the GIF
    // trailer, so `bytes` is complete only afterwards.
    GifFileType* closing = gif.release();
    check_gif(EGifCloseFile(closing, &code), code);
    return bytes;
}

std::vector<std::uint8_t> encode_webp_wiggle(const Bitmap& left, const Bitmap& right, int frame_ms,
                                             int quality) {
    check_views(left, right);
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
        throw error(wiggle_messages::webp_failed);
    }
    options.anim_params.loop_count = 0; // for ever
    config.quality = static_cast<float>(std::clamp(quality, 1, 100));
    config.use_sharp_yuv = 1;
    const std::unique_ptr<WebPAnimEncoder, anim_encoder_free> encoder(
        WebPAnimEncoderNew(left.width(), left.height(), &options));
    if (!encoder) {
        throw error(wiggle_messages::webp_failed);
    }
    // At least 1, because timestamps must rise from frame to frame. With 200 ms the frames start
    // at 0 and 200, and the closing call passes 400.
    const int step = std::max(frame_ms, 1);
    add_webp_frame(encoder.get(), left, config, 0);
    add_webp_frame(encoder.get(), right, config, step);
    // The end time of the last frame, which sets how long it shows.
    WebPData assembled;
    WebPDataInit(&assembled);
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, 2 * step, nullptr) ||
        !WebPAnimEncoderAssemble(encoder.get(), &assembled)) {
        throw error(wiggle_messages::webp_failed);
    }
    std::vector<std::uint8_t> bytes(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return bytes;
}

} // namespace plexa
