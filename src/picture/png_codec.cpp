#include "picture/png_codec.h"

#include "platform/core/error.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <png.h>

namespace plexa {

namespace {

namespace png_messages {
constexpr const char* no_memory = "Out of memory";
constexpr const char* ends_early = "Not a PNG file: the file ends early";
constexpr const char* too_large = "Unsupported PNG file: more than 268435456 pixels";
constexpr const char* too_short = "Not a PNG file: too little data for a picture of %s pixels";
constexpr const char* odd_output = "Unsupported PNG file: unexpected row size";
} // namespace png_messages

// Deflate packs at most 1032 bytes into one, and the sparest PNG spends one bit per pixel, so a
// real file holds at least one byte per 8256 pixels. Twice that leeway still keeps a header of a
// few bytes from asking for gigabytes before a single row is inflated.
constexpr std::uint64_t max_pixels_per_byte = 16384;

constexpr std::size_t message_size = 256;

struct memory_source {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at;
};

// libpng reports errors through longjmp; these callbacks, like the functions that call setjmp
// below, hold nothing with a destructor for it to skip.
void on_png_error(png_structp png, png_const_charp message) {
    std::snprintf(static_cast<char*>(png_get_error_ptr(png)), message_size, "%s", message);
    png_longjmp(png, 1);
}

// Damaged ancillary chunks are skipped by libpng; nothing the user could act on.
void on_png_warning(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep target, std::size_t count) {
    auto* source = static_cast<memory_source*>(png_get_io_ptr(png));
    if (count > source->size - source->at) {
        png_error(png, png_messages::ends_early);
    }
    std::memcpy(target, source->bytes + source->at, count);
    source->at += count;
}

// Owns libpng's structures on the C++ side, where an exception may leave at any point.
class png_reader {
public:
    png_reader(const std::uint8_t* bytes, std::size_t size) : source_{bytes, size, 0} {
        png_ =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, message_, on_png_error, on_png_warning);
        info_ = png_ == nullptr ? nullptr : png_create_info_struct(png_);
        if (info_ == nullptr) {
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw error(png_messages::no_memory);
        }
    }
    ~png_reader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    png_reader(const png_reader&) = delete;
    png_reader& operator=(const png_reader&) = delete;

    png_structp png() { return png_; }
    png_infop info() { return info_; }
    memory_source* source() { return &source_; }
    char* message() { return message_; }
    [[noreturn]] void fail() const { throw error(message_); }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    memory_source source_;
    char message_[message_size] = {};
};

bool read_header(png_structp png, png_infop info, memory_source* source) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, source, read_from_memory);
    png_read_info(png, info);
    return true;
}

bool read_pixels(png_structp png, png_infop info, png_bytep* rows, std::size_t row_bytes,
                 char* message) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    const int colour_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) {
        if (bit_depth < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        png_set_gray_to_rgb(png);
    }
    if (bit_depth == 16) {
        png_set_scale_16(png);
    }
    png_set_strip_alpha(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Whatever the file held, the transformations must have led to three bytes per pixel.
    if (png_get_rowbytes(png, info) != row_bytes) {
        std::snprintf(message, message_size, "%s", png_messages::odd_output);
        return false;
    }
    png_read_image(png, rows);
    return true;
}

} // namespace

void decode_png(const std::uint8_t* bytes, std::size_t size, Bitmap& picture) {
    png_reader reader(bytes, size);
    if (!read_header(reader.png(), reader.info(), reader.source())) {
        reader.fail();
    }
    const std::uint64_t width = png_get_image_width(reader.png(), reader.info());
    const std::uint64_t height = png_get_image_height(reader.png(), reader.info());
    if (width * height > static_cast<std::uint64_t>(Bitmap::max_pixels)) {
        throw error(png_messages::too_large);
    }
    if (width * height > size * max_pixels_per_byte) {
        throw error(format_message(png_messages::too_short,
                                   std::to_string(width) + " x " + std::to_string(height)));
    }
    picture.resize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = picture.data() + row * picture.row_bytes();
    }
    if (!read_pixels(reader.png(), reader.info(), rows.data(), picture.row_bytes(),
                     reader.message())) {
        reader.fail();
    }
}

} // namespace plexa

namespace plexa {

namespace {

void write_to_memory(png_structp png, png_bytep bytes, std::size_t count) {
    auto* file = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        file->insert(file->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        png_error(png, png_messages::no_memory);
    }
}

void flush_nothing(png_structp) {}

// Owns libpng's write structures on the C++ side.
class png_writer {
public:
    png_writer() {
        png_ =
            png_create_write_struct(PNG_LIBPNG_VER_STRING, message_, on_png_error, on_png_warning);
        info_ = png_ == nullptr ? nullptr : png_create_info_struct(png_);
        if (info_ == nullptr) {
            png_destroy_write_struct(&png_, nullptr);
            throw error(png_messages::no_memory);
        }
    }
    ~png_writer() { png_destroy_write_struct(&png_, &info_); }
    png_writer(const png_writer&) = delete;
    png_writer& operator=(const png_writer&) = delete;

    png_structp png() { return png_; }
    png_infop info() { return info_; }
    [[noreturn]] void fail() const { throw error(message_); }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    char message_[message_size] = {};
};

bool write_png(png_structp png, png_infop info, const Bitmap& picture, png_bytep* rows,
               std::vector<std::uint8_t>* file) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, file, write_to_memory, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()),
                 static_cast<png_uint_32>(picture.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

} // namespace

std::vector<std::uint8_t> encode_png(const Bitmap& picture) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height()));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // libpng only reads the rows it is given to write.
        rows[row] = const_cast<png_bytep>(picture.data() + row * picture.row_bytes());
    }
    std::vector<std::uint8_t> file;
    png_writer writer;
    if (!write_png(writer.png(), writer.info(), picture, rows.data(), &file)) {
        writer.fail();
    }
    return file;
}

} // namespace plexa
