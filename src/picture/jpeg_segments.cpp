/*
 * Walks the marker segments of a JPEG's header and reads numbers from a TIFF structure such as
 * EXIF. The walk is shared: find_app_segment runs it with a callback that stops at the first
 * match, and open_jpeg_exif hands that payload to a tiff_reader. Value lookups go through
 * typed_entry and find_tag, and their reads end in read16, which checks bounds and applies the
 * byte order set by open. Payloads and the reader only view the caller's bytes, which must outlive
 * them.
 */
#include "picture/jpeg_segments.h"

#include <cstring>

namespace plexa {

namespace {

constexpr std::uint8_t marker_start = 0xFF;
constexpr std::uint8_t start_of_image = 0xD8;
constexpr std::uint8_t end_of_image = 0xD9;
constexpr std::uint8_t start_of_scan = 0xDA;
constexpr std::uint8_t first_application = 0xE0;

// Markers that stand alone, without a length: TEM and the restart markers.
bool stands_alone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

} // namespace

std::size_t walk_header_segments(byte_span jpeg,
                                 const std::function<bool(const jpeg_segment&)>& visit) {
    if (jpeg.size() < 2 || jpeg[0] != marker_start || jpeg[1] != start_of_image) {
        return 0;
    }
    std::size_t at = 2;
    while (at + 2 <= jpeg.size()) {
        if (jpeg[at] != marker_start) {
            return 0;
        }
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == marker_start) {
            // Moving by one makes the last 0xFF of a run start the marker: FF FF E1 is read as FF
            // E1.
            ++at; // a fill byte
            continue;
        }
        if (stands_alone(marker)) {
            at += 2;
            continue;
        }
        if (marker == end_of_image || at + 4 > jpeg.size()) {
            return 0;
        }
        // The length counts its own two bytes but not the marker: 00 10 gives 16, so 14 payload
        // bytes and the next marker 18 bytes on.
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        // A length below 2 would make the payload size wrap around.
        if (length < 2 || length > jpeg.size() - at - 2) {
            return 0;
        }
        if (!visit({marker, at, jpeg.subspan(at + 4, length - 2)})) {
            return 0;
        }
        at += 2 + length;
        if (marker == start_of_scan) {
            return at;
        }
    }
    return 0;
}

byte_span find_app_segment(byte_span jpeg, int n, std::string_view signature) {
    const auto wanted = static_cast<std::uint8_t>(first_application + n);
    byte_span found;
    walk_header_segments(jpeg, [&](const jpeg_segment& segment) {
        if (segment.marker == wanted && segment.payload.size() >= signature.size() &&
            std::memcmp(segment.payload.data(), signature.data(), signature.size()) == 0) {
            // Stopping here makes the walk return 0, so the result travels in the captured span
            // instead.
            found = segment.payload;
            return false;
        }
        return true;
    });
    return found;
}

bool tiff_reader::open(byte_span tiff) {
    tiff_ = tiff;
    if (tiff.size() < 8) {
        return false;
    }
    std::uint32_t magic = 0;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        big_endian_ = false;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        big_endian_ = true;
    } else {
        return false;
    }
    return read16(2, magic) && magic == 42;
}

bool tiff_reader::read16(std::uint64_t offset, std::uint32_t& value) const {
    // Comparing the offset first keeps the subtraction from wrapping.
    if (offset > tiff_.size() || tiff_.size() - offset < 2) {
        return false;
    }
    const std::uint8_t* p = tiff_.data() + offset;
    value = big_endian_ ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    return true;
}

bool tiff_reader::read32(std::uint64_t offset, std::uint32_t& value) const {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (!read16(offset, first) || !read16(offset + 2, second)) {
        return false;
    }
    // Each half is already in byte order, so only their places differ: 08 00 00 00 after "II"
    // gives 8 and 0, hence 8.
    value = big_endian_ ? (first << 16 | second) : (second << 16 | first);
    return true;
}

bool tiff_reader::find_tag(std::uint32_t directory, std::uint32_t tag, std::uint64_t& entry) const {
    std::uint32_t count = 0;
    if (!read16(directory, count)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // In 64 bits, a directory offset near the 32-bit limit cannot wrap back into the data.
        const std::uint64_t at = std::uint64_t{directory} + 2 + std::uint64_t{i} * 12;
        std::uint32_t this_tag = 0;
        // A count larger than the data holds ends the search here, and an entry that is found lies
        // wholly inside.
        if (!read16(at, this_tag) || at + 12 > tiff_.size()) {
            return false;
        }
        if (this_tag == tag) {
            entry = at;
            return true;
        }
    }
    return false;
}

namespace {

constexpr std::uint32_t short_type = 3;
constexpr std::uint32_t long_type = 4;

} // namespace

bool tiff_reader::typed_entry(std::uint32_t directory, std::uint32_t tag, std::uint32_t type,
                              std::uint64_t& entry) const {
    std::uint32_t found_type = 0;
    std::uint32_t count = 0;
    return find_tag(directory, tag, entry) && read16(entry + 2, found_type) && found_type == type &&
           read32(entry + 4, count) && count > 0;
}

bool tiff_reader::short_value(std::uint32_t directory, std::uint32_t tag,
                              std::uint32_t& value) const {
    std::uint64_t entry = 0;
    // A SHORT sits in the first two bytes of the value field: big-endian 6 is 00 06 00 00, which
    // read32 would turn into 393216.
    return typed_entry(directory, tag, short_type, entry) && read16(entry + 8, value);
}

bool tiff_reader::long_value(std::uint32_t directory, std::uint32_t tag,
                             std::uint32_t& value) const {
    std::uint64_t entry = 0;
    return typed_entry(directory, tag, long_type, entry) && read32(entry + 8, value);
}

bool open_jpeg_exif(byte_span jpeg, tiff_reader& tiff) {
    // The explicit length keeps the two zero bytes, at which a plain C string would end.
    constexpr std::string_view exif_signature{"Exif\0\0", 6};
    const byte_span exif = find_app_segment(jpeg, 1, exif_signature);
    // TIFF offsets count from the byte-order mark, so the signature is cut off first.
    return !exif.empty() && tiff.open(exif.subspan(exif_signature.size()));
}

} // namespace plexa
