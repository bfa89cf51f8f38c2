#include "picture/bmp_header.h"

#include "picture/bitmap.h"
#include "platform/core/error.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

namespace plexa {

namespace {

constexpr std::size_t file_header_size = 14;

enum compression_kind : std::uint32_t {
    bi_rgb = 0,
    bi_rle8 = 1,
    bi_rle4 = 2,
    bi_bitfields = 3,
    bi_alphabitfields = 6,
};

// Below this a compressed picture is always accepted; above it the data must hold at least one
// byte per this many pixels. An encoder's longest run covers 255 pixels in two bytes, and a few
// bytes can skip a blank picture of any size: without this, a tiny hostile file could make the
// reader allocate and fill hundreds of megabytes.
constexpr std::uint64_t rle_free_pixels = std::uint64_t{1} << 20;
constexpr std::uint64_t rle_pixels_per_byte = 256;

[[noreturn]] void refuse(const char* message) {
    throw error(message);
}

std::uint16_t read_u16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t read_u32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

std::int32_t read_s32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(read_u32(at));
}

bool known_header_size(std::uint32_t size) {
    switch (size) {
    case 12:  // OS/2 1.x core header
    case 16:  // OS/2 2.x, shortest form
    case 40:  // BITMAPINFOHEADER
    case 52:  // V2: colour masks
    case 56:  // V3: alpha mask
    case 64:  // OS/2 2.x, full form
    case 108: // V4
    case 124: // V5
        return true;
    default:
        return false;
    }
}

// Each colour mask must be one run of bits inside the pixel, and no two may share a bit; a
// channel without bits cannot give white.
bool valid_masks(const std::array<std::uint32_t, 3>& masks, int bit_count) {
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : masks) {
        if (mask == 0 || (mask & seen) != 0) {
            return false;
        }
        if (bit_count < 32 && (mask >> bit_count) != 0) {
            return false;
        }
        const std::uint32_t shifted = mask >> std::countr_zero(mask);
        if ((shifted & (shifted + 1)) != 0) {
            return false;
        }
        seen |= mask;
    }
    return true;
}

} // namespace

bmp_layout parse_bmp_header(const std::uint8_t* bytes, std::size_t available,
                            std::uint64_t file_size) {
    available = static_cast<std::size_t>(std::min<std::uint64_t>(available, file_size));
    if (available >= 2 && (bytes[0] != 'B' || bytes[1] != 'M')) {
        refuse(bmp_messages::no_signature);
    }
    if (available < file_header_size + 4) {
        refuse(bmp_messages::header_cut_short);
    }
    const std::uint32_t pixel_offset = read_u32(bytes + 10);
    const std::uint32_t header_size = read_u32(bytes + file_header_size);
    if (!known_header_size(header_size)) {
        refuse(bmp_messages::unknown_header);
    }
    if (available < file_header_size + header_size) {
        refuse(bmp_messages::header_cut_short);
    }
    const std::uint8_t* info = bytes + file_header_size;
    const bool core_header = header_size == 12;
    const bool os2_header = core_header || header_size == 16 || header_size == 64;

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t compression = bi_rgb;
    std::uint32_t colours_used = 0;
    if (core_header) {
        width = read_u16(info + 4);
        height = read_u16(info + 6);
        planes = read_u16(info + 8);
        bit_count = read_u16(info + 10);
    } else {
        width = read_s32(info + 4);
        height = read_s32(info + 8);
        planes = read_u16(info + 12);
        bit_count = read_u16(info + 14);
        if (header_size >= 40) {
            compression = read_u32(info + 16);
            colours_used = read_u32(info + 32);
        }
    }

    bmp_layout layout;
    if (width <= 0) {
        refuse(bmp_messages::bad_width);
    }
    if (height == 0 || height == std::numeric_limits<std::int32_t>::min()) {
        refuse(bmp_messages::bad_height);
    }
    layout.top_down = height < 0;
    height = height < 0 ? -height : height;
    if (planes != 1) {
        refuse(bmp_messages::bad_planes);
    }

    // OS/2 knows no bit fields: its 3 and 4 are Huffman coding and 24-bit RLE.
    const bool known_compression =
        compression == bi_rgb || compression == bi_rle8 || compression == bi_rle4 ||
        (!os2_header && (compression == bi_bitfields || compression == bi_alphabitfields));
    if (!known_compression) {
        throw error(
            format_message(bmp_messages::unsupported_compression, std::to_string(compression)));
    }
    switch (bit_count) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        refuse(bmp_messages::bad_bit_count);
    }
    layout.bit_count = static_cast<int>(bit_count);
    const bool bit_fields = compression == bi_bitfields || compression == bi_alphabitfields;
    if ((compression == bi_rle8 && bit_count != 8) || (compression == bi_rle4 && bit_count != 4) ||
        (bit_fields && bit_count != 16 && bit_count != 32)) {
        refuse(bmp_messages::bad_compression);
    }
    layout.pixel_encoding = compression == bi_rle8   ? bmp_layout::encoding::rle8
                            : compression == bi_rle4 ? bmp_layout::encoding::rle4
                                                     : bmp_layout::encoding::plain;
    const bool compressed = layout.pixel_encoding != bmp_layout::encoding::plain;
    if (compressed && layout.top_down) {
        refuse(bmp_messages::rle_top_down);
    }
    if (width * height > Bitmap::max_pixels) {
        refuse(bmp_messages::too_large);
    }
    layout.width = static_cast<std::int32_t>(width);
    layout.height = static_cast<std::int32_t>(height);

    // A 40-byte header is followed by its masks; the longer ones hold them.
    std::size_t headers_end = file_header_size + header_size;
    if (bit_fields) {
        const std::uint8_t* masks = info + 40;
        if (header_size == 40) {
            headers_end += compression == bi_alphabitfields ? 16 : 12;
            if (available < headers_end) {
                refuse(bmp_messages::header_cut_short);
            }
        }
        layout.masks = {read_u32(masks), read_u32(masks + 4), read_u32(masks + 8)};
    } else if (bit_count == 16) {
        layout.masks = {0x7c00, 0x03e0, 0x001f};
    } else if (bit_count == 32) {
        layout.masks = {0xff0000, 0x00ff00, 0x0000ff};
    }
    if (bit_count >= 16 && bit_count != 24 && !valid_masks(layout.masks, layout.bit_count)) {
        refuse(bmp_messages::bad_masks);
    }

    if (pixel_offset < headers_end || pixel_offset > file_size) {
        refuse(bmp_messages::bad_pixel_offset);
    }
    layout.pixel_offset = pixel_offset;

    if (bit_count <= 8) {
        // Writers disagree on how long a palette is; where the pixels start is the one thing
        // every file gets right, so the palette never reaches past it.
        const std::uint64_t entry_size = core_header ? 3 : 4;
        const std::uint64_t most = std::uint64_t{1} << bit_count;
        const std::uint64_t room = (pixel_offset - headers_end) / entry_size;
        std::uint64_t count = colours_used == 0 ? most : colours_used;
        if (count > room) {
            if (!core_header && colours_used != 0) {
                refuse(bmp_messages::bad_palette);
            }
            count = room;
        }
        count = std::min(count, most);
        if (count == 0) {
            refuse(bmp_messages::bad_palette);
        }
        if (available < headers_end + count * entry_size) {
            refuse(bmp_messages::header_cut_short);
        }
        const std::uint8_t* entry = bytes + headers_end;
        for (std::uint64_t i = 0; i < count; ++i, entry += entry_size) {
            std::copy(entry, entry + 3,
                      layout.palette.begin() + static_cast<std::ptrdiff_t>(i * 3));
        }
        layout.palette_count = static_cast<int>(count);
    }

    const std::uint64_t data_size = file_size - pixel_offset;
    if (compressed) {
        const std::uint64_t pixels = static_cast<std::uint64_t>(width * height);
        if (pixels > rle_free_pixels && pixels / rle_pixels_per_byte > data_size) {
            refuse(bmp_messages::rle_too_sparse);
        }
        layout.pixel_bytes = data_size;
    } else {
        const std::uint64_t row_bits = static_cast<std::uint64_t>(width) * bit_count;
        layout.row_stride = (row_bits + 31) / 32 * 4;
        // The last row's padding is often left out; its pixels are all that is needed.
        layout.pixel_bytes =
            layout.row_stride * static_cast<std::uint64_t>(height - 1) + (row_bits + 7) / 8;
        if (layout.pixel_bytes > data_size) {
            refuse(bmp_messages::pixels_cut_short);
        }
    }
    return layout;
}

} // namespace plexa
