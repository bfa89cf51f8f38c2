#include "picture/stereo_codec.h"

#include "platform/core/error.h"
#include "picture/exif_orientation.h"
#include "picture/jpeg_codec.h"

#include <algorithm>
#include <cmath>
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
constexpr const char* views_differ = "The two views of a stereo file must be of one size";
constexpr const char* too_large = "The pair is too large for an MPO file";
constexpr const char* bad_geometry =
    "An MPO file holds a convergence angle of -180 to 180 degrees and a baseline of 0 to 100000 "
    "metres";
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

// The attribute of a view's MP entry: a multi-frame disparity image (one of a stereo pair), the
// first one also the representative image.
constexpr std::uint32_t disparity_image = 0x020002;
constexpr std::uint32_t representative_image = 0x20000000;

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

void put_ifd_entry(std::vector<std::uint8_t>& out, std::uint32_t tag, std::uint32_t type,
                   std::uint32_t count, std::uint32_t value) {
    put16(out, tag);
    put16(out, type);
    put32(out, count);
    put32(out, value);
}

constexpr std::uint32_t tiff_long = 4;
constexpr std::uint32_t tiff_rational = 5;
constexpr std::uint32_t tiff_undefined = 7;
constexpr std::uint32_t tiff_signed_rational = 10;
constexpr std::uint32_t mpf_version = 0x30313030; // "0100"

// The tags of an MP attribute directory: each view's number, counted from the left from 1 as
// viewpoints are; the viewpoint the others are measured against (the left one); and the pair's
// convergence angle and baseline, when known.
constexpr std::uint32_t individual_number_tag = 0xB101;
constexpr std::uint32_t base_viewpoint_tag = 0xB204;
constexpr std::uint32_t convergence_angle_tag = 0xB205;
constexpr std::uint32_t baseline_length_tag = 0xB206;
constexpr std::uint32_t base_viewpoint = 1;
// Degrees and metres are written in ten-thousandths.
constexpr double rational_denominator = 10000;

struct directory_entry {
    std::uint32_t tag;
    std::uint32_t type;
    std::uint32_t count;
    std::uint32_t value; // or, for a rational, its index in the directory's rationals
};

// One directory in big-endian TIFF form at the end of `tiff` (which starts at the byte-order
// mark, where offsets count from), with its rationals (numerator, denominator) after it.
void put_directory(std::vector<std::uint8_t>& tiff, const std::vector<directory_entry>& entries,
                   const std::vector<std::array<std::uint32_t, 2>>& rationals,
                   std::uint32_t next_directory) {
    const std::uint32_t at = static_cast<std::uint32_t>(tiff.size());
    const std::uint32_t values_at = at + 2 + static_cast<std::uint32_t>(entries.size()) * 12 + 4;
    put16(tiff, static_cast<std::uint32_t>(entries.size()));
    for (const directory_entry& entry : entries) {
        const bool rational = entry.type == tiff_rational || entry.type == tiff_signed_rational;
        put_ifd_entry(tiff, entry.tag, entry.type, entry.count,
                      rational ? values_at + entry.value * 8 : entry.value);
    }
    put32(tiff, next_directory);
    for (const auto& [numerator, denominator] : rationals) {
        put32(tiff, numerator);
        put32(tiff, denominator);
    }
}

// The MP attribute directory of view `number` (1 for the left one): with the version too in a
// picture that holds no MP index.
void attribute_directory(std::uint32_t number, const stereo_geometry& geometry, bool with_version,
                         std::vector<directory_entry>& entries,
                         std::vector<std::array<std::uint32_t, 2>>& rationals) {
    if (with_version) {
        entries.push_back({0xB000, tiff_undefined, 4, mpf_version});
    }
    entries.push_back({individual_number_tag, tiff_long, 1, number});
    entries.push_back({base_viewpoint_tag, tiff_long, 1, base_viewpoint});
    if (geometry.convergence_degrees) {
        const auto value = static_cast<std::int32_t>(
            std::lround(*geometry.convergence_degrees * rational_denominator));
        entries.push_back({convergence_angle_tag, tiff_signed_rational, 1,
                           static_cast<std::uint32_t>(rationals.size())});
        rationals.push_back(
            {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(rational_denominator)});
    }
    if (geometry.baseline_metres) {
        const auto value = static_cast<std::uint32_t>(
            std::lround(*geometry.baseline_metres * rational_denominator));
        entries.push_back(
            {baseline_length_tag, tiff_rational, 1, static_cast<std::uint32_t>(rationals.size())});
        rationals.push_back({value, static_cast<std::uint32_t>(rational_denominator)});
    }
}

// The APP2 segment of view `number`'s Multi-Picture header in big-endian TIFF form. The first
// view's holds the MP index (the version, the number of pictures and their MP entries, whose
// offsets count from the byte-order mark) and then its MP attribute directory; the other's its
// attribute directory alone.
std::vector<std::uint8_t> mpf_segment(std::uint32_t number, const stereo_geometry& geometry,
                                      const std::vector<std::uint8_t>& entries) {
    std::vector<std::uint8_t> tiff = {'M', 'M', 0, 42};
    put32(tiff, 8);
    std::vector<directory_entry> attributes;
    std::vector<std::array<std::uint32_t, 2>> rationals;
    attribute_directory(number, geometry, entries.empty(), attributes, rationals);
    if (!entries.empty()) {
        const std::uint32_t index_tags = 3;
        const std::uint32_t entries_offset = 8 + 2 + index_tags * 12 + 4;
        const std::uint32_t attributes_offset =
            entries_offset + static_cast<std::uint32_t>(entries.size());
        put16(tiff, index_tags);
        put_ifd_entry(tiff, 0xB000, tiff_undefined, 4, mpf_version);
        put_ifd_entry(tiff, 0xB001, tiff_long, 1,
                      static_cast<std::uint32_t>(entries.size() / mp_entry_size));
        put_ifd_entry(tiff, mp_entry_tag, tiff_undefined,
                      static_cast<std::uint32_t>(entries.size()), entries_offset);
        put32(tiff, attributes_offset);
        tiff.insert(tiff.end(), entries.begin(), entries.end());
    }
    put_directory(tiff, attributes, rationals, 0);

    std::vector<std::uint8_t> segment = {0xFF, 0xE2};
    put16(segment, static_cast<std::uint32_t>(2 + mpf_signature.size() + tiff.size()));
    segment.insert(segment.end(), mpf_signature.begin(), mpf_signature.end());
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

// Where a segment may go into a JPEG from our encoder: after its start and its APP0 (JFIF).
std::size_t after_app0(const std::vector<std::uint8_t>& jpeg) {
    if (jpeg.size() >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
        return 4 + ((std::size_t{jpeg[4]} << 8) | jpeg[5]);
    }
    return 2;
}

} // namespace

std::vector<std::uint8_t> encode_mpo(const Bitmap& left, const Bitmap& right, int quality,
                                     unsigned threads, const stereo_geometry& geometry) {
    if (left.width() != right.width() || left.height() != right.height()) {
        throw error(stereo_messages::views_differ);
    }
    // Written in ten-thousandths, both fit their 32 bits with room to spare.
    if ((geometry.convergence_degrees && !(std::fabs(*geometry.convergence_degrees) <= 180)) ||
        (geometry.baseline_metres &&
         !(*geometry.baseline_metres >= 0 && *geometry.baseline_metres <= 100000))) {
        throw error(stereo_messages::bad_geometry);
    }
    std::vector<std::uint8_t> first = encode_jpeg(left, quality, threads);
    std::vector<std::uint8_t> second = encode_jpeg(right, quality, threads);
    const std::vector<std::uint8_t> second_index = mpf_segment(2, geometry, {});
    second.insert(second.begin() + static_cast<std::ptrdiff_t>(after_app0(second)),
                  second_index.begin(), second_index.end());

    // The first picture's index holds that picture's size, itself included; its length does not
    // depend on the numbers in it.
    const auto entries = [](std::uint64_t first_size, std::uint64_t second_size,
                            std::uint64_t second_offset) {
        std::vector<std::uint8_t> out;
        for (const auto& [attribute, size, offset] :
             {std::array<std::uint64_t, 3>{representative_image | disparity_image, first_size, 0},
              std::array<std::uint64_t, 3>{disparity_image, second_size, second_offset}}) {
            put32(out, static_cast<std::uint32_t>(attribute));
            put32(out, static_cast<std::uint32_t>(size));
            put32(out, static_cast<std::uint32_t>(offset));
            put32(out, 0); // no dependent pictures
        }
        return out;
    };
    const std::size_t index_at = after_app0(first);
    const std::uint64_t first_size =
        first.size() + mpf_segment(1, geometry, entries(0, 0, 0)).size();
    // Offsets count from the byte-order mark, after the marker, the length and the signature.
    const std::uint64_t byte_order_mark = index_at + 4 + mpf_signature.size();
    if (first_size + second.size() > UINT32_MAX) {
        throw error(stereo_messages::too_large);
    }
    const std::vector<std::uint8_t> first_index =
        mpf_segment(1, geometry, entries(first_size, second.size(), first_size - byte_order_mark));
    first.insert(first.begin() + static_cast<std::ptrdiff_t>(index_at), first_index.begin(),
                 first_index.end());
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

namespace {

// One picture that an MP index lists: its attribute, and where it lies, counted from the file's
// start (so it may lie past the bytes at hand). Only the first picture starts the file: a later
// one at 0 would read it twice.
struct mp_entry {
    std::uint32_t attribute;
    std::uint64_t start;
    std::uint32_t size;
    bool at_start_again;
};

// The pictures listed by the MP index in the first picture's header, which `file` must hold.
// No index is fewer than two pictures; one that cannot be read is damaged.
std::vector<mp_entry> mp_entries(byte_span file) {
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
    std::vector<mp_entry> entries;
    for (std::uint32_t i = 0; i < entries_size / mp_entry_size; ++i) {
        const std::uint64_t at = std::uint64_t{entries_offset} + i * mp_entry_size;
        std::uint32_t attribute = 0;
        std::uint32_t size = 0;
        std::uint32_t offset = 0;
        tiff.read32(at, attribute);
        tiff.read32(at + 4, size);
        tiff.read32(at + 8, offset);
        entries.push_back(
            {attribute, offset == 0 ? 0 : header_offset + offset, size, offset == 0 && i > 0});
    }
    return entries;
}

} // namespace

std::array<byte_range, 2> mpo_view_ranges(byte_span file) {
    std::array<byte_range, 2> views{};
    std::size_t found = 0;
    for (const mp_entry& entry : mp_entries(file)) {
        if (found == views.size()) {
            break;
        }
        const std::uint32_t type = entry.attribute & type_code_mask;
        if (type == large_thumbnail_class_1 || type == large_thumbnail_class_2) {
            continue;
        }
        if (entry.at_start_again) {
            throw error(stereo_messages::damaged_index);
        }
        if (entry.start > file.size() || entry.size > file.size() - entry.start) {
            throw error(stereo_messages::outside_file);
        }
        if (entry.size < 2 || file[entry.start] != 0xFF || file[entry.start + 1] != 0xD8) {
            throw error(stereo_messages::not_jpeg);
        }
        views[found++] = {static_cast<std::size_t>(entry.start), entry.size};
    }
    if (found < views.size()) {
        throw error(stereo_messages::fewer_than_two);
    }
    return views;
}

std::optional<std::uint64_t> mpo_listed_end(byte_span first_bytes) {
    try {
        std::uint64_t end = 0;
        for (const mp_entry& entry : mp_entries(first_bytes)) {
            end = std::max(end, entry.start + entry.size);
        }
        return end != 0 ? std::optional<std::uint64_t>(end) : std::nullopt;
    } catch (const error&) {
        return std::nullopt;
    }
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
