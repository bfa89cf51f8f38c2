#include "picture/webp_codec.h"

#include "picture/encoder_limits.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace plexa {

namespace {

namespace webp_messages {
constexpr const char* webp_failed = "The WebP encoder failed";
constexpr const char* out_of_memory = "The WebP encoder ran out of memory";
} // namespace webp_messages

struct webp_picture {
    WebPPicture picture{};
    webp_picture() { WebPPictureInit(&picture); }
    ~webp_picture() { WebPPictureFree(&picture); }
    webp_picture(const webp_picture&) = delete;
    webp_picture& operator=(const webp_picture&) = delete;
};

struct memory_writer {
    WebPMemoryWriter writer{};
    memory_writer() { WebPMemoryWriterInit(&writer); }
    ~memory_writer() { WebPMemoryWriterClear(&writer); }
    memory_writer(const memory_writer&) = delete;
    memory_writer& operator=(const memory_writer&) = delete;
};

struct mux_free {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

[[noreturn]] void fail(const WebPPicture& picture) {
    throw error(picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ||
                        picture.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY
                    ? webp_messages::out_of_memory
                    : webp_messages::webp_failed);
}

// The still WebP file of `picture`. Its pixels go straight into the encoder's YUV planes. Sharp
// YUV conversion would need an ARGB copy first, four bytes a pixel, and a fifth to a half more
// time, for about the same PSNR on photographs and on anaglyphs of them alike.
void encode_still(const Bitmap& picture, int quality, memory_writer& out) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) {
        throw error(webp_messages::webp_failed);
    }
    config.quality = static_cast<float>(std::clamp(quality, 1, 100));
    // Otherwise the encoder keeps every coefficient of the picture for its second pass: on a
    // detailed photograph about 7 bytes a pixel, twice the picture itself. Without them it
    // analyses the picture in a pass of its own instead, which costs a smooth picture half as
    // much time again but a detailed one (whose coefficients take long to store) none.
    config.low_memory = 1;
    webp_picture frame;
    frame.picture.use_argb = 0;
    frame.picture.width = picture.width();
    frame.picture.height = picture.height();
    frame.picture.writer = WebPMemoryWrite;
    frame.picture.custom_ptr = &out.writer;
    if (!WebPPictureImportBGR(&frame.picture, picture.data(),
                              static_cast<int>(picture.row_bytes()))) {
        fail(frame.picture);
    }
    if (!WebPEncode(&config, &frame.picture)) {
        fail(frame.picture);
    }
}

} // namespace

std::vector<std::uint8_t> encode_webp(const Bitmap& picture, int quality) {
    check_side_limit(picture, max_webp_side, "WebP");
    memory_writer out;
    encode_still(picture, quality, out);
    return {out.writer.mem, out.writer.mem + out.writer.size};
}

// Each frame is a whole picture of its own, encoded once and put in the animation as it is.
// WebPAnimEncoder would take ARGB frames (four bytes a pixel), keep canvases of the same size
// beside them and try the later frame over the one before: for two views of a scene, which
// differ nearly everywhere, that doubled the memory and gained nothing.
std::vector<std::uint8_t> encode_webp_wiggle(const Bitmap& left, const Bitmap& right, int frame_ms,
                                             int quality, unsigned threads) {
    check_wiggle_views(left, right, max_webp_side, "WebP");
    std::array<memory_writer, 2> frames;
    run_in_parallel(frames.size(), threads, [&](std::size_t index) {
        encode_still(index == 0 ? left : right, quality, frames[index]);
    });

    const std::unique_ptr<WebPMux, mux_free> mux(WebPMuxNew());
    if (!mux) {
        throw error(webp_messages::out_of_memory);
    }
    for (const memory_writer& frame : frames) {
        WebPMuxFrameInfo info{};
        info.bitstream = {frame.writer.mem, frame.writer.size};
        info.duration = std::max(frame_ms, 1);
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_NO_BLEND;
        // 0: the mux keeps pointers to the frames, which outlive it here.
        if (WebPMuxPushFrame(mux.get(), &info, 0) != WEBP_MUX_OK) {
            throw error(webp_messages::webp_failed);
        }
    }
    // White behind the frames, as WebPAnimEncoder sets it; 0 loops for ever.
    const WebPMuxAnimParams animation{0xFFFFFFFF, 0};
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxSetAnimationParams(mux.get(), &animation) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        throw error(webp_messages::webp_failed);
    }
    std::vector<std::uint8_t> bytes(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return bytes;
}

} // namespace plexa
