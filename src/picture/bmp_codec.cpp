#include "picture/bmp_codec.h"

#include "platform/core/atomic_file.h"
#include "picture/bmp_header.h"
#include "platform/core/error.h"
#include "platform/core/file_io.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

namespace plexa {

namespace {

using encoding = bmp_layout::encoding;

// How much of a 24-bit file is read or written in one call.
constexpr std::size_t block_bytes = std::size_t{1} << 20;

std::int32_t picture_row(const bmp_layout& layout, std::int64_t file_row) {
    return static_cast<std::int32_t>(layout.top_down ? file_row : layout.height - 1 - file_row);
}

unsigned index_at(const std::uint8_t* row, std::int64_t x, int bit_count) {
    if (bit_count == 8) {
        return row[x];
    }
    const std::int64_t bit = x * bit_count;
    const int shift = 8 - bit_count - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bit_count) - 1);
}

void check_indices(const bmp_layout& layout, const std::uint8_t* pixels) {
    if (layout.palette_count == 1 << layout.bit_count) {
        return;
    }
    for (std::int64_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::uint64_t>(y) * layout.row_stride;
        for (std::int64_t x = 0; x < layout.width; ++x) {
            if (index_at(row, x, layout.bit_count) >= static_cast<unsigned>(layout.palette_count)) {
                throw error(bmp_messages::bad_palette_index);
            }
        }
    }
}

// Calls put(x, y, index) for every pixel the stream sets inside the picture, y counted from the
// bottom row. Common writers (ImageMagick among them) pad every row's runs to the row's 4-byte
// width, so pixels past the right edge are dropped, and pixels past the last row end the
// picture, as the end-of-bitmap mark would. Data that ends without that mark ends the picture
// too; data cut short inside a run, delta or literal is refused.
template <typename Put>
void walk_rle(const bmp_layout& layout, const std::uint8_t* data, std::size_t size, Put&& put) {
    const bool nibbles = layout.pixel_encoding == encoding::rle4;
    const std::int64_t width = layout.width;
    const std::int64_t height = layout.height;
    // Each grows by at most 255 per two bytes of data, so neither can overflow.
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t at = 0;
    const auto shown = [&](unsigned count) {
        return static_cast<unsigned>(std::clamp<std::int64_t>(width - x, 0, count));
    };
    while (at < size) {
        if (size - at < 2) {
            throw error(bmp_messages::rle_cut_short);
        }
        const unsigned count = data[at];
        const unsigned value = data[at + 1];
        at += 2;
        if (count != 0) {
            if (y >= height) {
                return;
            }
            const unsigned first = nibbles ? value >> 4 : value;
            const unsigned second = nibbles ? value & 15 : value;
            for (unsigned i = 0, end = shown(count); i < end; ++i) {
                put(x + i, y, i % 2 == 0 ? first : second);
            }
            x += count;
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (size - at < 2) {
                throw error(bmp_messages::rle_cut_short);
            }
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            if (y >= height) {
                return;
            }
            const std::size_t bytes = nibbles ? (value + 1) / 2 : value;
            if (size - at < bytes) {
                throw error(bmp_messages::rle_cut_short);
            }
            const std::uint8_t* literal = data + at;
            for (unsigned i = 0, end = shown(value); i < end; ++i) {
                put(x + i, y, nibbles ? (literal[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 15 : literal[i]);
            }
            x += value;
            // Literals keep the stream on 16-bit boundaries; a missing last pad byte is harmless.
            at += std::min<std::size_t>(bytes + bytes % 2, size - at);
        }
    }
}

void check_rle(const bmp_layout& layout, const std::uint8_t* data, std::size_t size) {
    const unsigned palette_count = static_cast<unsigned>(layout.palette_count);
    walk_rle(layout, data, size, [palette_count](std::int64_t, std::int64_t, unsigned index) {
        if (index >= palette_count) {
            throw error(bmp_messages::bad_palette_index);
        }
    });
}

void decode_rle(const bmp_layout& layout, const std::uint8_t* data, std::size_t size,
                Bitmap& picture) {
    // Pixels the stream skips take the first palette colour, as in a picture whose indices
    // start out as zero.
    const std::uint8_t* background = layout.palette.data();
    for (std::int32_t row = 0; row < picture.height(); ++row) {
        std::uint8_t* pixel = picture.scan_line(row);
        for (std::int32_t x = 0; x < picture.width(); ++x, pixel += 3) {
            std::memcpy(pixel, background, 3);
        }
    }
    std::uint8_t* pixels = picture.data();
    const std::size_t row_bytes = picture.row_bytes();
    walk_rle(layout, data, size, [&](std::int64_t x, std::int64_t y, unsigned index) {
        std::uint8_t* pixel = pixels +
                              static_cast<std::size_t>(picture_row(layout, y)) * row_bytes +
                              static_cast<std::size_t>(x) * 3;
        std::memcpy(pixel, layout.palette.data() + index * 3, 3);
    });
}

void decode_indexed_row(const bmp_layout& layout, const std::uint8_t* source, std::uint8_t* pixel) {
    for (std::int64_t x = 0; x < layout.width; ++x, pixel += 3) {
        std::memcpy(pixel, layout.palette.data() + index_at(source, x, layout.bit_count) * 3, 3);
    }
}

// One colour channel of a 16- or 32-bit pixel, scaled so that all its bits set give 255.
class channel {
public:
    explicit channel(std::uint32_t mask)
        : mask_(mask), shift_(std::countr_zero(mask)), largest_(std::uint64_t{mask} >> shift_) {}

    std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint64_t value = (pixel & mask_) >> shift_;
        return static_cast<std::uint8_t>((value * 255 + largest_ / 2) / largest_);
    }

private:
    std::uint32_t mask_;
    int shift_;
    std::uint64_t largest_;
};

void decode_masked_row(const bmp_layout& layout, const std::uint8_t* source, std::uint8_t* pixel) {
    const channel red(layout.masks[0]);
    const channel green(layout.masks[1]);
    const channel blue(layout.masks[2]);
    const int bytes_per_pixel = layout.bit_count / 8;
    for (std::int64_t x = 0; x < layout.width; ++x, source += bytes_per_pixel, pixel += 3) {
        std::uint32_t value = std::uint32_t{source[0]} | std::uint32_t{source[1]} << 8;
        if (bytes_per_pixel == 4) {
            value |= std::uint32_t{source[2]} << 16 | std::uint32_t{source[3]} << 24;
        }
        pixel[0] = blue(value);
        pixel[1] = green(value);
        pixel[2] = red(value);
    }
}

void decode_plain(const bmp_layout& layout, const std::uint8_t* pixels, Bitmap& picture) {
    const bool bgrx = layout.bit_count == 32 &&
                      layout.masks == std::array<std::uint32_t, 3>{0xff0000, 0x00ff00, 0x0000ff};
    for (std::int64_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* source = pixels + static_cast<std::uint64_t>(y) * layout.row_stride;
        std::uint8_t* target = picture.scan_line(picture_row(layout, y));
        if (layout.bit_count == 24) {
            std::memcpy(target, source, picture.row_bytes());
        } else if (bgrx) {
            for (std::int64_t x = 0; x < layout.width; ++x, source += 4, target += 3) {
                std::memcpy(target, source, 3);
            }
        } else if (layout.bit_count <= 8) {
            decode_indexed_row(layout, source, target);
        } else {
            decode_masked_row(layout, source, target);
        }
    }
}

// The open file behind read_bmp_file, closed on every way out.
class input_file {
public:
    explicit input_file(const std::string& path) : path_(path) {
        opened_file opened = open_regular_file(path);
        if (opened.stream == nullptr) {
            fail(bmp_messages::cannot_open, opened.failure.message());
        }
        stream_ = std::move(opened.stream);
        std::error_code failure;
        size_ = std::filesystem::file_size(to_native_path(path), failure);
        if (failure) {
            fail(bmp_messages::cannot_open, failure.message());
        }
    }

    std::uint64_t size() const { return size_; }

    void seek(std::uint64_t offset) {
#ifdef _WIN32
        const bool moved = _fseeki64(stream_.get(), static_cast<long long>(offset), SEEK_SET) == 0;
#else
        const bool moved = fseeko(stream_.get(), static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
        if (!moved) {
            fail(bmp_messages::cannot_read, std::strerror(errno));
        }
    }

    void read(void* bytes, std::size_t count) {
        if (std::fread(bytes, 1, count, stream_.get()) != count) {
            // A file that shrank after its size was taken is the only short read without an
            // error of the system's own.
            fail(bmp_messages::cannot_read, std::ferror(stream_.get()) != 0
                                                ? std::strerror(errno)
                                                : bmp_messages::unexpected_end);
        }
    }

private:
    [[noreturn]] void fail(const char* message, const std::string& why) const {
        throw file_error(path_, format_message(message, path_) + why);
    }

    std::string path_;
    file_handle stream_;
    std::uint64_t size_ = 0;
};

// The uncompressed 24-bit file of `picture`, handed to `sink(bytes, count)` in order: the
// headers, then whole rows from the bottom up.
template <typename Sink> void emit_bmp(const Bitmap& picture, Sink&& sink) {
    const std::size_t row_bytes = picture.row_bytes();
    const std::size_t stride = (row_bytes + 3) / 4 * 4;
    const std::uint64_t image_size =
        std::uint64_t{stride} * static_cast<std::uint64_t>(picture.height());
    constexpr std::uint32_t headers_size = 14 + 40;
    if (headers_size + image_size > std::numeric_limits<std::uint32_t>::max()) {
        throw error(messages::integer_overflow);
    }
    std::uint8_t headers[headers_size] = {'B', 'M'};
    const auto put = [&headers](std::size_t at, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            headers[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put(2, headers_size + image_size, 4);
    put(10, headers_size, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(picture.width()), 4);
    put(22, static_cast<std::uint32_t>(picture.height()), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, image_size, 4);
    sink(headers, sizeof headers);
    if (picture.empty()) {
        return;
    }

    // Rows are gathered into blocks so that a big picture goes out in a few large writes; the
    // block starts zeroed, so the padding after each row is zero.
    const std::size_t rows_per_block = std::min(std::max<std::size_t>(1, block_bytes / stride),
                                                static_cast<std::size_t>(picture.height()));
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[rows_per_block * stride]());
    std::size_t filled = 0;
    for (std::int32_t row = picture.height() - 1; row >= 0; --row) {
        std::memcpy(block.get() + filled, picture.scan_line(row), row_bytes);
        filled += stride;
        if (filled == rows_per_block * stride || row == 0) {
            sink(block.get(), filled);
            filled = 0;
        }
    }
}

} // namespace

void decode_bmp(const std::uint8_t* bytes, std::size_t size, Bitmap& picture) {
    const bmp_layout layout = parse_bmp_header(bytes, size, size);
    const std::uint8_t* pixels = bytes + layout.pixel_offset;
    const std::size_t pixel_bytes = static_cast<std::size_t>(layout.pixel_bytes);
    // Everything that can fail is checked before `picture` is touched.
    if (layout.pixel_encoding != encoding::plain) {
        check_rle(layout, pixels, pixel_bytes);
    } else if (layout.bit_count <= 8) {
        check_indices(layout, pixels);
    }
    picture.resize(layout.width, layout.height);
    if (layout.pixel_encoding == encoding::plain) {
        decode_plain(layout, pixels, picture);
    } else {
        decode_rle(layout, pixels, pixel_bytes, picture);
    }
}

void read_bmp_file(const std::string& path, Bitmap& picture) {
    input_file file(path);
    const std::size_t prefix_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), bmp_header_bytes_max));
    std::array<std::uint8_t, bmp_header_bytes_max> prefix;
    file.read(prefix.data(), prefix_size);
    const bmp_layout layout = parse_bmp_header(prefix.data(), prefix_size, file.size());

    if (layout.bit_count == 24 && layout.pixel_encoding == encoding::plain) {
        // Blocks of rows are read in one call each and spread over the picture while they are
        // still in the cache: close to the cost of reading the file.
        picture.resize(layout.width, layout.height);
        file.seek(layout.pixel_offset);
        const std::size_t row_bytes = picture.row_bytes();
        const std::size_t stride = static_cast<std::size_t>(layout.row_stride);
        const std::int64_t rows_per_block = std::min<std::int64_t>(
            static_cast<std::int64_t>(std::max<std::size_t>(1, block_bytes / stride)),
            layout.height);
        std::unique_ptr<std::uint8_t[]> block(
            new std::uint8_t[static_cast<std::size_t>(rows_per_block) * stride]);
        for (std::int64_t y = 0; y < layout.height; y += rows_per_block) {
            const std::int64_t rows = std::min(rows_per_block, layout.height - y);
            // The last row's padding may be missing from the file.
            file.read(block.get(), static_cast<std::size_t>(rows - 1) * stride + row_bytes);
            for (std::int64_t i = 0; i < rows; ++i) {
                std::memcpy(picture.scan_line(picture_row(layout, y + i)),
                            block.get() + static_cast<std::size_t>(i) * stride, row_bytes);
            }
            if (y + rows < layout.height) {
                file.read(block.get(), stride - row_bytes);
            }
        }
        return;
    }
    const std::size_t needed = static_cast<std::size_t>(layout.pixel_offset + layout.pixel_bytes);
    std::unique_ptr<std::uint8_t[]> whole(new std::uint8_t[needed]);
    file.seek(0);
    file.read(whole.get(), needed);
    decode_bmp(whole.get(), needed, picture);
}

std::vector<std::uint8_t> encode_bmp(const Bitmap& picture) {
    std::vector<std::uint8_t> file;
    emit_bmp(picture, [&file](const std::uint8_t* bytes, std::size_t count) {
        const std::size_t at = file.size();
        file.resize(at + count);
        std::memcpy(file.data() + at, bytes, count);
    });
    return file;
}

void write_bmp_file(const Bitmap& picture, const std::string& path) {
    atomic_file file(path);
    emit_bmp(picture,
             [&file](const std::uint8_t* bytes, std::size_t count) { file.write(bytes, count); });
    file.commit();
}

} // namespace plexa
