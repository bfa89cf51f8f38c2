#include "picture/gif_codec.h"

#include "picture/encoder_limits.h"
#include "platform/core/error.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

namespace plexa {

namespace {

namespace gif_messages {
constexpr const char* gif_failed = "The GIF encoder failed: %s";
constexpr const char* palette_failed = "No palette could be made for the GIF";
} // namespace gif_messages

struct gif_closer {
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

int append_to_vector(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

void check_gif(int status, int code) {
    if (status == GIF_ERROR) {
        const char* text = GifErrorString(code);
        throw error(format_message(gif_messages::gif_failed, text != nullptr ? text : "?"));
    }
}

// A frame as palette indices and its palette.
struct indexed_frame {
    std::vector<GifByteType> pixels;
    std::array<GifColorType, 256> palette{};
};

indexed_frame quantise(const Bitmap& view) {
    const std::size_t pixel_count =
        static_cast<std::size_t>(view.width()) * static_cast<std::size_t>(view.height());
    std::vector<std::uint8_t> rgba(pixel_count * 4);
    const std::uint8_t* bgr = view.data();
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
        throw error(gif_messages::palette_failed);
    }
    const std::unique_ptr<liq_image, liq_image_free> image(
        liq_image_create_rgba(attr.get(), rgba.data(), view.width(), view.height(), 0));
    liq_result* made = nullptr;
    if (!image || liq_image_quantize(image.get(), attr.get(), &made) != LIQ_OK) {
        throw error(gif_messages::palette_failed);
    }
    const std::unique_ptr<liq_result, liq_result_free> result(made);
    liq_set_dithering_level(result.get(), 1.0F);

    indexed_frame frame;
    frame.pixels.resize(pixel_count);
    if (liq_write_remapped_image(result.get(), image.get(), frame.pixels.data(),
                                 frame.pixels.size()) != LIQ_OK) {
        throw error(gif_messages::palette_failed);
    }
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
    check_gif(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif->Error);
    check_gif(EGifPutExtensionBlock(gif, 11, application), gif->Error);
    check_gif(EGifPutExtensionBlock(gif, sizeof loop_forever, loop_forever), gif->Error);
    check_gif(EGifPutExtensionTrailer(gif), gif->Error);
}

// A picture's pixels, with a palette of its own when `local` is given (a frame of an animation),
// else with the screen's.
void put_image(GifFileType* gif, indexed_frame& frame, const Bitmap& picture,
               const ColorMapObject* local) {
    check_gif(EGifPutImageDesc(gif, 0, 0, picture.width(), picture.height(), false, local),
              gif->Error);
    const std::size_t width = static_cast<std::size_t>(picture.width());
    for (std::int32_t row = 0; row < picture.height(); ++row) {
        check_gif(EGifPutLine(gif, frame.pixels.data() + width * static_cast<std::size_t>(row),
                              picture.width()),
                  gif->Error);
    }
}

using colour_map = std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)>;

colour_map make_colour_map(indexed_frame& frame) {
    colour_map colours(
        GifMakeMapObject(static_cast<int>(frame.palette.size()), frame.palette.data()),
        GifFreeMapObject);
    if (!colours) {
        throw error(gif_messages::palette_failed);
    }
    return colours;
}

void put_frame(GifFileType* gif, const Bitmap& view, int hundredths) {
    GraphicsControlBlock timing{};
    timing.DisposalMode = DISPOSE_DO_NOT;
    timing.DelayTime = hundredths;
    timing.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extension_size = EGifGCBToExtension(&timing, extension);
    check_gif(
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_size), extension),
        gif->Error);

    indexed_frame frame = quantise(view);
    const colour_map colours = make_colour_map(frame);
    put_image(gif, frame, view, colours.get());
}

using gif_writer = std::unique_ptr<GifFileType, gif_closer>;

gif_writer open_gif(std::vector<std::uint8_t>& bytes) {
    int code = 0;
    gif_writer gif(EGifOpen(&bytes, append_to_vector, &code));
    if (!gif) {
        check_gif(GIF_ERROR, code);
    }
    return gif;
}

void close_gif(gif_writer gif) {
    int code = 0;
    check_gif(EGifCloseFile(gif.release(), &code), code);
}

} // namespace

std::vector<std::uint8_t> encode_gif(const Bitmap& picture) {
    check_side_limit(picture, max_gif_side, "GIF");
    indexed_frame frame = quantise(picture);
    const colour_map colours = make_colour_map(frame);
    std::vector<std::uint8_t> bytes;
    gif_writer gif = open_gif(bytes);
    check_gif(EGifPutScreenDesc(gif.get(), picture.width(), picture.height(), 8, 0, colours.get()),
              gif->Error);
    put_image(gif.get(), frame, picture, nullptr);
    close_gif(std::move(gif));
    return bytes;
}

std::vector<std::uint8_t> encode_gif_wiggle(const Bitmap& left, const Bitmap& right, int frame_ms) {
    check_wiggle_views(left, right, max_gif_side, "GIF");
    const int hundredths = std::clamp((frame_ms + 5) / 10, 1, 65535);
    std::vector<std::uint8_t> bytes;
    gif_writer gif = open_gif(bytes);
    EGifSetGifVersion(gif.get(), true);
    check_gif(EGifPutScreenDesc(gif.get(), left.width(), left.height(), 8, 0, nullptr), gif->Error);
    put_loop_forever(gif.get());
    put_frame(gif.get(), left, hundredths);
    put_frame(gif.get(), right, hundredths);
    close_gif(std::move(gif));
    return bytes;
}

} // namespace plexa
