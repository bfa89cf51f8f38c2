/*
 * Builds camera files in memory and measures how closely a decoded picture matches its source.
 * Grids of letters become bitmaps and then JPEG bytes, and EXIF or Multi-Picture data is spliced
 * in as segments behind the start marker. tiff_bytes writes the numbers inside those blocks in
 * either byte order. The offsets are computed by hand from the layout, so a change to a directory
 * must be carried into the sums beside it.
 */
#include "camera_test_support.h"

#include "picture/jpeg_codec.h"

#include <algorithm>
#include <map>

namespace plexa::testing {

// Channels are in blue, green, red order, so A is red. A letter missing from the table throws
// std::out_of_range.
std::array<std::uint8_t, 3> colour_of(char letter) {
    static const std::map<char, std::array<std::uint8_t, 3>> colours = {
        {'A', {0, 0, 255}},     {'B', {0, 255, 0}},   {'C', {255, 0, 0}},     {'D', {0, 255, 255}},
        {'E', {255, 0, 255}},   {'F', {255, 255, 0}}, {'G', {255, 255, 255}}, {'H', {0, 0, 0}},
        {'I', {128, 128, 128}}, {'J', {40, 90, 200}}, {'K', {200, 150, 60}},  {'L', {90, 40, 140}},
    };
    return colours.at(letter);
}

// The first row sets the width, so the grid needs at least one row and the others must be no
// shorter.
Bitmap grid_picture(const grid& rows) {
    Bitmap picture(static_cast<std::int32_t>(rows[0].size() * block),
                   static_cast<std::int32_t>(rows.size() * block));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const auto bgr = colour_of(rows[y / block][x / block]);
            std::copy(bgr.begin(), bgr.end(), picture.scan_line(y) + 3 * x);
        }
    }
    return picture;
}

std::string encode_jpeg(const Bitmap& picture, int quality) {
    // The prefix selects the codec's function instead of the overloads in this namespace.
    const std::vector<std::uint8_t> bytes = plexa::encode_jpeg(picture, quality);
    return std::string(bytes.begin(), bytes.end());
}

std::string encode_jpeg(const grid& rows) {
    return encode_jpeg(grid_picture(rows));
}

int difference_from(const Bitmap& picture, const grid& rows) {
    if (picture.width() != static_cast<int>(rows[0].size()) * block ||
        picture.height() != static_cast<int>(rows.size()) * block) {
        // Channels differ by at most 255, so 1000 cannot be mistaken for a close match.
        return 1000;
    }
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const auto expected = colour_of(rows[y / block][x / block]);
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(expected[c] - picture.scan_line(y)[3 * x + c]));
            }
        }
    }
    return worst;
}

// Writes the low count bytes of value. For 0x0112 and a count of 2, the shifts 8 and 0 give 01 12
// in big-endian order, and 0 and 8 give 12 01 otherwise.
void tiff_bytes::put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        const int shift = big_endian_ ? 8 * (count - 1 - i) : 8 * i;
        bytes_ += static_cast<char>(value >> shift & 0xFF);
    }
}

std::string segment(std::uint8_t marker, const std::string& payload) {
    // The length covers its own two bytes but not the marker, so a 6-byte payload states 8. It has
    // to fit 16 bits, which limits a payload to 65533 bytes.
    const std::size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           payload;
}

std::string with_segments(const std::string& jpeg, const std::string& segments) {
    return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

std::string exif_block(std::uint32_t orientation, bool big_endian, std::uint32_t type,
                       const std::string& after) {
    tiff_bytes tiff(big_endian);
    tiff.header().u16(2);
    // The make's six bytes do not fit the 4-byte value field, so the entry holds their offset from
    // the byte-order mark: 8 + 2 + 24 + 4 = 38, just behind the directory.
    tiff.u16(0x010F).u16(2).u32(6).u32(8 + 2 + 2 * 12 + 4);
    tiff.u16(0x0112).u16(type).u32(1);
    if (type == 3) {
        // A 16-bit value fills the first half of the field in both byte orders; the zero pads the
        // entry to its 12 bytes.
        tiff.u16(orientation).u16(0);
    } else {
        tiff.u32(orientation);
    }
    tiff.u32(0).text(std::string("Plexa\0", 6)).text(after);
    return exif_signature + tiff.bytes();
}

std::string oriented_jpeg(const grid& stored, std::uint32_t orientation, bool big_endian) {
    return with_segments(encode_jpeg(stored), segment(0xE1, exif_block(orientation, big_endian)));
}

std::string mpo_fixture::bytes() const {
    const std::string app1 = first_exif.empty() ? "" : segment(0xE1, first_exif);
    const std::uint32_t directory_size = 2 + 3 * 12 + 4;
    const std::uint32_t entries_at = 8 + directory_size;
    const std::size_t app2_size = 4 + 4 + entries_at + 16 * pictures.size();
    // Offsets count from the byte-order mark that follows "MPF\0".
    const std::size_t header_at = 2 + app1.size() + 4 + 4;

    std::vector<mp_entry> entries;
    std::size_t at = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // The segments are inserted into the first picture, so its size includes them. With two
        // pictures, no EXIF and a first JPEG of 1000 bytes, APP2 takes 90, the size is 1090, and
        // the second picture's offset is 1090 - 10 = 1080.
        const std::size_t size = pictures[i].size() + (i == 0 ? app1.size() + app2_size : 0);
        entries.push_back({attributes.at(i), static_cast<std::uint32_t>(size),
                           static_cast<std::uint32_t>(i == 0 ? 0 : at - header_at)});
        at += size;
    }
    // Runs after the layout is computed and before the index is written, so a test can falsify
    // entries while the pictures stay intact.
    tamper(entries);

    tiff_bytes index(big_endian);
    index.header().u16(3);
    index.u16(0xB000).u16(7).u32(4).text("0100");
    index.u16(0xB001).u16(4).u32(1).u32(static_cast<std::uint32_t>(pictures.size()));
    // An override changes only the stated length; the entries below are still written in full, 16
    // bytes each.
    index.u16(0xB002).u16(7).u32(entry_bytes.value_or(16 * pictures.size())).u32(entries_at);
    index.u32(0);
    for (const auto& entry : entries) {
        index.u32(entry.attribute).u32(entry.size).u32(entry.offset).u16(0).u16(0);
    }
    std::string file =
        with_segments(pictures[0], app1 + segment(0xE2, std::string("MPF\0", 4) + index.bytes()));
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        file += pictures[i];
    }
    return file;
}

// The left picture comes first, so it carries the index and the representative image flag.
std::string stereo_mpo(const std::string& left_jpeg, const std::string& right_jpeg) {
    mpo_fixture mpo;
    mpo.pictures = {left_jpeg, right_jpeg};
    mpo.attributes = {primary_disparity_image, disparity_image};
    return mpo.bytes();
}

} // namespace plexa::testing
