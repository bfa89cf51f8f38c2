#include "picture/jpeg_codec.h"

#include "platform/core/error.h"
#include "picture/jpeg_segments.h"
#include "platform/core/parallel.h"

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
constexpr const char* ends_early = "Not a JPEG file: the file ends before the picture does";
constexpr const char* odd_output = "Unsupported JPEG file: unexpected colour components";
constexpr const char* unjoinable_strip = "The JPEG encoder wrote a strip that cannot be joined";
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
    bool ended_early; // the data ran out; libjpeg went on as if the end marker followed
};

// Both the reader's and the writer's state have a jump buffer and a message; only the reader's
// knows whether its data ran out.
template <typename State> void on_jpeg_error(j_common_ptr info) {
    auto* state = static_cast<State*>(info->client_data);
    bool ended_early = false;
    if constexpr (requires { state->ended_early; }) {
        ended_early = state->ended_early;
    }
    if (ended_early) {
        std::strcpy(state->message, jpeg_messages::ends_early);
    } else {
        (*info->err->format_message)(info, state->message);
    }
    std::longjmp(state->jump, 1);
}

// Warnings about damaged data are not worth a message box: libjpeg recovers what it can. Data
// that ends early is another matter: libjpeg would fill the rest of the picture with grey and
// call it a success, so it fails the read like an error. A file that lacks only its end marker
// (the data ran out, yet no bits were missing) still reads.
void on_jpeg_message(j_common_ptr info, int level) {
    auto* state = static_cast<jpeg_state*>(info->client_data);
    if (level >= 0) {
        return;
    }
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        state->ended_early = true;
    } else if (info->err->msg_code == JWRN_HIT_MARKER && state->ended_early) {
        std::strcpy(state->message, jpeg_messages::ends_early);
        std::longjmp(state->jump, 1);
    }
}

// Owns the decompressor on the C++ side, where an exception may leave at any point.
class decompressor {
public:
    decompressor() {
        std::memset(&state_, 0, sizeof state_);
        state_.info.err = jpeg_std_error(&state_.errors);
        state_.errors.error_exit = on_jpeg_error<jpeg_state>;
        state_.errors.emit_message = on_jpeg_message;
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

// The writer has nothing to warn about that a caller could act on.
void on_jpeg_output_message(j_common_ptr) {}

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

// A restart marker after every row of blocks lets strips of a picture be encoded apart and
// joined afterwards (see encode_jpeg); it costs about two bytes a row.
constexpr int restart_every_rows = 1;
// Block rows are 8 pixels high at full resolution, and restart markers count 0 to 7 over and
// over, so a strip that starts at a multiple of 64 rows restarts its count where the whole
// picture's would be.
constexpr int block_height = 8;
constexpr int restart_marker_count = 8;
constexpr std::int32_t strip_height_unit = block_height * restart_marker_count;
constexpr std::uint8_t last_restart_marker = 0xD7;
constexpr std::uint8_t baseline_frame = 0xC0;
// Taller pictures are refused by libjpeg; strips of one would each pass. (Its limit on the width
// also keeps a row of blocks within a restart interval's 16 bits.)
constexpr std::int32_t max_jpeg_height = JPEG_MAX_DIMENSION;

// Encodes the rows first_row .. first_row + rows - 1 of `picture` as a picture of their own.
bool write_jpeg(jpeg_writer_state& state, vector_destination& destination, const Bitmap& picture,
                std::int32_t first_row, std::int32_t rows, int quality) {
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
    info.image_height = static_cast<JDIMENSION>(rows);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.restart_in_rows = restart_every_rows;
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t row_bytes = picture.row_bytes();
    const std::uint8_t* const first =
        picture.data() + static_cast<std::size_t>(first_row) * row_bytes;
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows_now[rows_per_call];
        const JDIMENSION next = info.next_scanline;
        const JDIMENSION count = std::min(rows_per_call, info.image_height - next);
        for (JDIMENSION i = 0; i < count; ++i) {
            // libjpeg only reads the rows it compresses.
            rows_now[i] = const_cast<JSAMPROW>(first + (next + i) * row_bytes);
        }
        jpeg_write_scanlines(&info, rows_now, count);
    }
    jpeg_finish_compress(&info);
    return true;
}

std::vector<std::uint8_t> encode_strip(const Bitmap& picture, std::int32_t first_row,
                                       std::int32_t rows, int quality) {
    std::vector<std::uint8_t> file;
    vector_destination destination{{}, &file};
    compressor writer;
    if (!write_jpeg(writer.state(), destination, picture, first_row, rows, quality)) {
        writer.fail();
    }
    return file;
}

// Where one encoded strip's picture data begins and ends (before the end marker), and where its
// frame header holds the height.
struct strip_layout {
    std::size_t data_begin = 0;
    std::size_t data_end = 0;
    std::size_t height_offset = 0;
};

strip_layout find_strip_layout(const std::vector<std::uint8_t>& strip) {
    strip_layout found;
    found.data_begin = walk_header_segments(strip, [&](const jpeg_segment& segment) {
        if (segment.marker == baseline_frame) {
            found.height_offset = segment.offset + 5; // after marker, length and precision
        }
        return true;
    });
    const std::size_t size = strip.size();
    if (found.data_begin == 0 || found.height_offset == 0 || size < found.data_begin + 2 ||
        strip[size - 2] != 0xFF || strip[size - 1] != 0xD9) {
        throw error(jpeg_messages::unjoinable_strip);
    }
    found.data_end = size - 2;
    return found;
}

// The strips as one file: the first strip's header, with the whole picture's height, then the
// strips' picture data, each after the restart marker that the last block row before it ends
// with in a file encoded in one piece. So the file is that one, byte for byte.
std::vector<std::uint8_t> join_strips(const std::vector<std::vector<std::uint8_t>>& strips,
                                      std::int32_t height) {
    std::vector<strip_layout> layouts;
    std::size_t size = 0;
    for (const std::vector<std::uint8_t>& strip : strips) {
        layouts.push_back(find_strip_layout(strip));
        size += strip.size();
    }
    std::vector<std::uint8_t> file;
    file.reserve(size);
    file.assign(strips[0].begin(), strips[0].begin() + layouts[0].data_end);
    file[layouts[0].height_offset] = static_cast<std::uint8_t>(height >> 8);
    file[layouts[0].height_offset + 1] = static_cast<std::uint8_t>(height & 0xFF);
    for (std::size_t i = 1; i < strips.size(); ++i) {
        file.push_back(0xFF);
        file.push_back(last_restart_marker);
        const auto strip = strips[i].begin();
        file.insert(file.end(), strip + layouts[i].data_begin, strip + layouts[i].data_end);
    }
    file.push_back(0xFF);
    file.push_back(0xD9);
    return file;
}

} // namespace

std::vector<std::uint8_t> encode_jpeg(const Bitmap& picture, int quality, unsigned threads) {
    const std::int32_t height = picture.height();
    const std::int32_t units = (height + strip_height_unit - 1) / strip_height_unit;
    std::int32_t strip_count = std::min(static_cast<std::int32_t>(std::max(threads, 1U)), units);
    if (height > max_jpeg_height) {
        strip_count = 1;
    }
    if (strip_count <= 1) {
        return encode_strip(picture, 0, height, quality);
    }
    const std::int32_t strip_height = (units + strip_count - 1) / strip_count * strip_height_unit;
    strip_count = (height + strip_height - 1) / strip_height;
    std::vector<std::vector<std::uint8_t>> strips(static_cast<std::size_t>(strip_count));
    run_in_parallel(strips.size(), threads, [&](std::size_t index) {
        const auto first_row = static_cast<std::int32_t>(index) * strip_height;
        strips[index] =
            encode_strip(picture, first_row, std::min(strip_height, height - first_row), quality);
    });
    return join_strips(strips, height);
}

} // namespace plexa
