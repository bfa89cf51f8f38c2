#include "platform/core/jpeg_codec.h"

#include "platform/core/error.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace plexa {

namespace {

namespace jpeg_messages {
constexpr const char* too_large = "Unsupported JPEG file: more than 268435456 pixels";
constexpr const char* too_short = "Not a JPEG file: too little data for a picture of %s pixels";
constexpr const char* no_progress = "Not a JPEG file: the picture data ends early";
constexpr const char* odd_output = "Unsupported JPEG file: unexpected colour components";
} // namespace jpeg_messages

// Huffman coding spends at least one bit on every 8 x 8 block, so a real file holds at least one
// byte per 512 pixels. Twice that leeway still keeps a header of a few bytes from asking for
// gigabytes before a single pixel is decoded. (Only arithmetic-coded files of a single flat
// colour could beat it, and nobody makes those.)
constexpr std::uint64_t max_pixels_per_byte = 1024;

// libjpeg returns at most one row group per call; this is enough for any of them.
constexpr JDIMENSION rows_per_call = 16;

// Everything libjpeg touches, kept trivially destructible: libjpeg reports errors through
// longjmp, which must skip nothing that has a destructor.
struct jpeg_state {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool cmyk;
};

// Both the reader's and the writer's state have a jump buffer and a message.
template <typename State> void on_jpeg_error(j_common_ptr info) {
    auto* state = static_cast<State*>(info->client_data);
    (*info->err->format_message)(info, state->message);
    std::longjmp(state->jump, 1);
}

// Warnings about damaged data are not worth a message box: libjpeg recovers what it can.
void on_jpeg_output_message(j_common_ptr) {}

// Owns the decompressor on the C++ side, where an exception may leave at any point.
class decompressor {
public:
    decompressor() {
        std::memset(&state_, 0, sizeof state_);
        state_.info.err = jpeg_std_error(&state_.errors);
        state_.errors.error_exit = on_jpeg_error<jpeg_state>;
        state_.errors.output_message = on_jpeg_output_message;
        state_.info.client_data = &state_;
    }
    ~decompressor() { jpeg_destroy_decompress(&state_.info); }
    decompressor(const decompressor&) = delete;
    decompressor& operator=(const decompressor&) = delete;

    jpeg_state& state() { return state_; }
    [[noreturn]] void fail() const { throw error(state_.message); }

private:
    jpeg_state state_;
};

// The two functions that call setjmp hold nothing with a destructor, for the same reason.
bool read_header(jpeg_state& state, const std::uint8_t* bytes, std::size_t size) {
    if (setjmp(state.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&state.info);
    jpeg_mem_src(&state.info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&state.info, TRUE);
    state.cmyk = state.info.jpeg_color_space == JCS_CMYK || state.info.jpeg_color_space == JCS_YCCK;
    state.info.out_color_space = state.cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&state.info);
    return true;
}

std::uint8_t scale(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// Without a colour profile, the usual approximation; Adobe's files store the inks inverted.
void cmyk_to_bgr(const std::uint8_t* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted) {
    const unsigned flip = inverted ? 0 : 255;
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = cmyk[3] ^ flip;
        bgr[0] = scale(cmyk[2] ^ flip, k);
        bgr[1] = scale(cmyk[1] ^ flip, k);
        bgr[2] = scale(cmyk[0] ^ flip, k);
    }
}

bool read_pixels(jpeg_state& state, Bitmap& picture, std::uint8_t* cmyk_row) {
    if (setjmp(state.jump) != 0) {
        return false;
    }
    jpeg_decompress_struct& info = state.info;
    jpeg_start_decompress(&info);
    if (info.output_components != (state.cmyk ? 4 : 3) ||
        info.output_width != static_cast<JDIMENSION>(picture.width()) ||
        info.output_height != static_cast<JDIMENSION>(picture.height())) {
        std::strcpy(state.message, jpeg_messages::odd_output);
        return false;
    }
    const std::size_t row_bytes = picture.row_bytes();
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        JSAMPROW rows[rows_per_call];
        JDIMENSION wanted = 1;
        if (state.cmyk) {
            rows[0] = cmyk_row;
        } else {
            wanted = std::min(rows_per_call, info.output_height - first);
            for (JDIMENSION i = 0; i < wanted; ++i) {
                rows[i] = picture.data() + (first + i) * row_bytes;
            }
        }
        const JDIMENSION done = jpeg_read_scanlines(&info, rows, wanted);
        if (done == 0) {
            std::strcpy(state.message, jpeg_messages::no_progress);
            return false;
        }
        if (state.cmyk) {
            cmyk_to_bgr(cmyk_row, picture.data() + first * row_bytes, info.output_width,
                        info.saw_Adobe_marker);
        }
    }
    return true;
}

} // namespace

void decode_jpeg(const std::uint8_t* bytes, std::size_t size, Bitmap& picture) {
    if (size > std::numeric_limits<unsigned long>::max()) {
        throw error(jpeg_messages::too_large);
    }
    decompressor reader;
    jpeg_state& state = reader.state();
    if (!read_header(state, bytes, size)) {
        reader.fail();
    }
    const std::uint64_t width = state.info.output_width;
    const std::uint64_t height = state.info.output_height;
    if (width * height > static_cast<std::uint64_t>(Bitmap::max_pixels)) {
        throw error(jpeg_messages::too_large);
    }
    if (width * height > size * max_pixels_per_byte) {
        throw error(format_message(jpeg_messages::too_short,
                                   std::to_string(width) + " x " + std::to_string(height)));
    }
    picture.resize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    std::vector<std::uint8_t> cmyk_row(state.cmyk ? width * 4 : 0);
    if (!read_pixels(state, picture, state.cmyk ? cmyk_row.data() : nullptr)) {
        reader.fail();
    }
}

} // namespace plexa

namespace plexa {

namespace {

struct jpeg_writer_state {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg writes the file into a vector that the caller owns, grown as it fills up.
struct vector_destination {
    jpeg_destination_mgr manager; // first, so that libjpeg's pointer to it is one to this
    std::vector<std::uint8_t>* file;
};

void start_vector(j_compress_ptr info) {
    auto* destination = reinterpret_cast<vector_destination*>(info->dest);
    try {
        destination->file->resize(std::size_t{1} << 16);
    } catch (const std::bad_alloc&) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    destination->manager.next_output_byte = destination->file->data();
    destination->manager.free_in_buffer = destination->file->size();
}

boolean grow_vector(j_compress_ptr info) {
    auto* destination = reinterpret_cast<vector_destination*>(info->dest);
    const std::size_t full = destination->file->size();
    try {
        destination->file->resize(full * 2);
    } catch (const std::bad_alloc&) {
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    }
    destination->manager.next_output_byte = destination->file->data() + full;
    destination->manager.free_in_buffer = full;
    return TRUE;
}

void finish_vector(j_compress_ptr info) {
    auto* destination = reinterpret_cast<vector_destination*>(info->dest);
    destination->file->resize(destination->file->size() - destination->manager.free_in_buffer);
}

// Owns the compressor on the C++ side, where an exception may leave at any point.
class compressor {
public:
    compressor() {
        std::memset(&state_, 0, sizeof state_);
        state_.info.err = jpeg_std_error(&state_.errors);
        state_.errors.error_exit = on_jpeg_error<jpeg_writer_state>;
        state_.errors.output_message = on_jpeg_output_message;
        state_.info.client_data = &state_;
    }
    ~compressor() { jpeg_destroy_compress(&state_.info); }
    compressor(const compressor&) = delete;
    compressor& operator=(const compressor&) = delete;

    jpeg_writer_state& state() { return state_; }
    [[noreturn]] void fail() const { throw error(state_.message); }

private:
    jpeg_writer_state state_;
};

bool write_jpeg(jpeg_writer_state& state, vector_destination& destination, const Bitmap& picture,
                int quality) {
    if (setjmp(state.jump) != 0) {
        return false;
    }
    jpeg_compress_struct& info = state.info;
    jpeg_create_compress(&info);
    destination.manager.init_destination = start_vector;
    destination.manager.empty_output_buffer = grow_vector;
    destination.manager.term_destination = finish_vector;
    info.dest = &destination.manager;
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t row_bytes = picture.row_bytes();
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[rows_per_call];
        const JDIMENSION first = info.next_scanline;
        const JDIMENSION count = std::min(rows_per_call, info.image_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            // libjpeg only reads the rows it compresses.
            rows[i] = const_cast<JSAMPROW>(picture.data() + (first + i) * row_bytes);
        }
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

std::vector<std::uint8_t> encode_jpeg(const Bitmap& picture, int quality) {
    std::vector<std::uint8_t> file;
    vector_destination destination{{}, &file};
    compressor writer;
    if (!write_jpeg(writer.state(), destination, picture, quality)) {
        writer.fail();
    }
    return file;
}

} // namespace plexa
