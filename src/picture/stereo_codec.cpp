#include "picture/stereo_codec.h"

#include "platform/core/error.h"
#include "picture/exif_orientation.h"
#include "picture/jpeg_codec.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace plexa {

namespace {

namespace stereo_messages {
constexpr const char* fewer_than_two = "Not a stereo pair: the file holds fewer than two pictures";
constexpr const char* damaged_index = "Damaged Multi-Picture index";
constexpr const char* outside_file = "The Multi-Picture index points outside the file";
constexpr const char* not_jpeg = "The Multi-Picture index points at no JPEG picture";
constexpr const char* odd_width = "Not a side-by-side pair: the width of %s is odd";
} // namespace stereo_messages

constexpr std::string_view mpf_signature{"MPF\0", 4};
constexpr std::uint32_t mp_entry_tag = 0xB002;
constexpr std::uint32_t mp_entry_size = 16;
// The type code of an MP entry's attribute for the two classes of large thumbnail.
constexpr std::uint32_t type_code_mask = 0x00FFFFFF;
constexpr std::uint32_t large_thumbnail_class_1 = 0x010001;
constexpr std::uint32_t large_thumbnail_class_2 = 0x010002;

// A view is half the stored picture, turned as the file's orientation says.
void copy_half(const Bitmap& stored, std::int32_t first_column, int orientation, Bitmap& view) {
    view.resize(stored.width() / 2, stored.height());
    const std::size_t offset = static_cast<std::size_t>(first_column) * 3;
    for (std::int32_t y = 0; y < stored.height(); ++y) {
        std::memcpy(view.scan_line(y), stored.scan_line(y) + offset, view.row_bytes());
    }
    apply_orientation(view, orientation);
}

void decode_side_by_side(byte_span file, Bitmap& stored) {
    decode_jpeg(file.data(), file.size(), stored);
    if (stored.width() % 2 != 0) {
        const std::int32_t width = stored.width();
        throw error(format_message(stereo_messages::odd_width,
                                   std::to_string(width) + (width == 1 ? " pixel" : " pixels")));
    }
}

} // namespace

std::array<byte_range, 2> mpo_view_ranges(byte_span file) {
    const byte_span index = find_app_segment(file, 2, mpf_signature);
    if (index.empty()) {
        throw error(stereo_messages::fewer_than_two);
    }
    // Offsets count from the index's byte-order mark, except the first picture's, which is 0.
    const byte_span header = index.subspan(mpf_signature.size());
    const std::uint64_t header_offset = static_cast<std::uint64_t>(header.data() - file.data());
    tiff_reader tiff;
    std::uint32_t directory = 0;
    std::uint64_t entry = 0;
    std::uint32_t entries_size = 0;
    std::uint32_t entries_offset = 0;
    if (!tiff.open(header) || !tiff.first_directory(directory) ||
        !tiff.find_tag(directory, mp_entry_tag, entry) || !tiff.read32(entry + 4, entries_size) ||
        !tiff.read32(entry + 8, entries_offset) || entries_size % mp_entry_size != 0 ||
        std::uint64_t{entries_offset} + entries_size > tiff.size()) {
        throw error(stereo_messages::damaged_index);
    }

    std::array<byte_range, 2> views{};
    std::size_t found = 0;
    for (std::uint32_t i = 0; i < entries_size / mp_entry_size && found < views.size(); ++i) {
        const std::uint64_t at = std::uint64_t{entries_offset} + i * mp_entry_size;
        std::uint32_t attribute = 0;
        std::uint32_t size = 0;
        std::uint32_t offset = 0;
        tiff.read32(at, attribute);
        tiff.read32(at + 4, size);
        tiff.read32(at + 8, offset);
        const std::uint32_t type = attribute & type_code_mask;
        if (type == large_thumbnail_class_1 || type == large_thumbnail_class_2) {
            continue;
        }
        // Only the first picture starts the file; a later one at 0 would read it twice.
        if (offset == 0 && i > 0) {
            throw error(stereo_messages::damaged_index);
        }
        const std::uint64_t start = offset == 0 ? 0 : header_offset + offset;
        if (start > file.size() || size > file.size() - start) {
            throw error(stereo_messages::outside_file);
        }
        if (size < 2 || file[start] != 0xFF || file[start + 1] != 0xD8) {
            throw error(stereo_messages::not_jpeg);
        }
        views[found++] = {static_cast<std::size_t>(start), size};
    }
    if (found < views.size()) {
        throw error(stereo_messages::fewer_than_two);
    }
    return views;
}

void decode_mpo_view(byte_span file, stereo_view view, Bitmap& picture) {
    const byte_range range = mpo_view_ranges(file)[view == stereo_view::left ? 0 : 1];
    decode_oriented_jpeg(file.data() + range.offset, range.size, picture);
}

stereo_views decode_mpo(byte_span file) {
    stereo_views views;
    decode_mpo_view(file, stereo_view::left, views.left);
    decode_mpo_view(file, stereo_view::right, views.right);
    return views;
}

void decode_jps_view(byte_span file, stereo_view view, Bitmap& picture) {
    Bitmap stored;
    decode_side_by_side(file, stored);
    const std::int32_t first_column = view == stereo_view::left ? stored.width() / 2 : 0;
    copy_half(stored, first_column, jpeg_orientation(file), picture);
}

stereo_views decode_jps(byte_span file) {
    Bitmap stored;
    decode_side_by_side(file, stored);
    const int orientation = jpeg_orientation(file);
    stereo_views views;
    copy_half(stored, stored.width() / 2, orientation, views.left);
    copy_half(stored, 0, orientation, views.right);
    return views;
}

} // namespace plexa
