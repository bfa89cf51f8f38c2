#pragma once

#include "platform/core/bitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

// Camera files made in memory for tests: JPEG pictures drawn as grids of coloured blocks, EXIF
// blocks, and MPO files with their Multi-Picture index written here.

namespace plexa::testing {

// Pictures are drawn as grids of 8 x 8 blocks, one letter per block, so that libjpeg at full
// quality without subsampling gives the colours back almost exactly.
constexpr int block = 8;
using grid = std::vector<std::string>;

inline std::array<std::uint8_t, 3> colour_of(char letter) {
    static const std::map<char, std::array<std::uint8_t, 3>> colours = {
        {'A', {0, 0, 255}},     {'B', {0, 255, 0}},   {'C', {255, 0, 0}},     {'D', {0, 255, 255}},
        {'E', {255, 0, 255}},   {'F', {255, 255, 0}}, {'G', {255, 255, 255}}, {'H', {0, 0, 0}},
        {'I', {128, 128, 128}}, {'J', {40, 90, 200}}, {'K', {200, 150, 60}},  {'L', {90, 40, 140}},
    };
    return colours.at(letter);
}

inline std::string encode_jpeg(const grid& rows) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rows[0].size() * block);
    info.image_height = static_cast<JDIMENSION>(rows.size() * block);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(info.image_width * 3);
    while (info.next_scanline < info.image_height) {
        const std::string& letters = rows[info.next_scanline / block];
        for (std::size_t x = 0; x < info.image_width; ++x) {
            const auto bgr = colour_of(letters[x / block]);
            row[3 * x] = bgr[2];
            row[3 * x + 1] = bgr[1];
            row[3 * x + 2] = bgr[0];
        }
        JSAMPROW rows_out[1] = {row.data()};
        jpeg_write_scanlines(&info, rows_out, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// The largest channel difference between `picture` and the grid, or 1000 when the sizes differ.
inline int difference_from(const Bitmap& picture, const grid& rows) {
    if (picture.width() != static_cast<int>(rows[0].size()) * block ||
        picture.height() != static_cast<int>(rows.size()) * block) {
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

constexpr int close = 4;

// Unsigned integers in a TIFF structure's byte order.
class tiff_bytes {
public:
    explicit tiff_bytes(bool big_endian) : big_endian_(big_endian) {}

    tiff_bytes& u16(std::uint32_t value) {
        put(value, 2);
        return *this;
    }
    tiff_bytes& u32(std::uint32_t value) {
        put(value, 4);
        return *this;
    }
    tiff_bytes& text(const std::string& value) {
        bytes_ += value;
        return *this;
    }
    // Byte-order mark, 42, and the first directory right after the header.
    tiff_bytes& header() {
        text(big_endian_ ? "MM" : "II");
        return u16(42).u32(8);
    }
    const std::string& bytes() const { return bytes_; }

private:
    void put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            const int shift = big_endian_ ? 8 * (count - 1 - i) : 8 * i;
            bytes_ += static_cast<char>(value >> shift & 0xFF);
        }
    }

    bool big_endian_;
    std::string bytes_;
};

inline std::string segment(std::uint8_t marker, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length & 0xFF)} +
           payload;
}

// `jpeg` with `segments` placed right after its start-of-image marker.
inline std::string with_segments(const std::string& jpeg, const std::string& segments) {
    return jpeg.substr(0, 2) + segments + jpeg.substr(2);
}

inline const std::string exif_signature{"Exif\0\0", 6};

// An APP1 payload whose first directory holds the camera's make, then the orientation;
// `after` follows the directory (a thumbnail, in cameras).
inline std::string exif_block(std::uint32_t orientation, bool big_endian, std::uint32_t type = 3,
                              const std::string& after = "") {
    tiff_bytes tiff(big_endian);
    tiff.header().u16(2);
    tiff.u16(0x010F).u16(2).u32(6).u32(8 + 2 + 2 * 12 + 4);
    tiff.u16(0x0112).u16(type).u32(1);
    if (type == 3) {
        tiff.u16(orientation).u16(0);
    } else {
        tiff.u32(orientation);
    }
    tiff.u32(0).text(std::string("Plexa\0", 6)).text(after);
    return exif_signature + tiff.bytes();
}

inline std::string oriented_jpeg(const grid& stored, std::uint32_t orientation, bool big_endian) {
    return with_segments(encode_jpeg(stored), segment(0xE1, exif_block(orientation, big_endian)));
}

// ---------------------------------------------------------------------------------------------
// MPO files: JPEGs one after the other, the first one's APP2 "MPF" segment indexing them all.

struct mp_entry {
    std::uint32_t attribute;
    std::uint32_t size;
    std::uint32_t offset;
};

constexpr std::uint32_t disparity_image = 0x020002;
constexpr std::uint32_t primary_disparity_image = 0x20020002; // representative image flag
constexpr std::uint32_t large_thumbnail = 0x010001;

struct mpo_fixture {
    std::vector<std::string> pictures;
    std::vector<std::uint32_t> attributes;
    std::string first_exif; // the first picture's APP1 payload, if any
    bool big_endian = false;
    std::function<void(std::vector<mp_entry>&)> tamper = [](std::vector<mp_entry>&) {};
    std::optional<std::uint32_t> entry_bytes; // as the index states it, when not 16 per picture

    std::string bytes() const {
        const std::string app1 = first_exif.empty() ? "" : segment(0xE1, first_exif);
        const std::uint32_t directory_size = 2 + 3 * 12 + 4;
        const std::uint32_t entries_at = 8 + directory_size;
        const std::size_t app2_size = 4 + 4 + entries_at + 16 * pictures.size();
        // Offsets count from the byte-order mark that follows "MPF\0".
        const std::size_t header_at = 2 + app1.size() + 4 + 4;

        std::vector<mp_entry> entries;
        std::size_t at = 0;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::size_t size = pictures[i].size() + (i == 0 ? app1.size() + app2_size : 0);
            entries.push_back({attributes.at(i), static_cast<std::uint32_t>(size),
                               static_cast<std::uint32_t>(i == 0 ? 0 : at - header_at)});
            at += size;
        }
        tamper(entries);

        tiff_bytes index(big_endian);
        index.header().u16(3);
        index.u16(0xB000).u16(7).u32(4).text("0100");
        index.u16(0xB001).u16(4).u32(1).u32(static_cast<std::uint32_t>(pictures.size()));
        index.u16(0xB002).u16(7).u32(entry_bytes.value_or(16 * pictures.size())).u32(entries_at);
        index.u32(0);
        for (const auto& entry : entries) {
            index.u32(entry.attribute).u32(entry.size).u32(entry.offset).u16(0).u16(0);
        }
        std::string file = with_segments(
            pictures[0], app1 + segment(0xE2, std::string("MPF\0", 4) + index.bytes()));
        for (std::size_t i = 1; i < pictures.size(); ++i) {
            file += pictures[i];
        }
        return file;
    }
};

inline const grid left_view = {"ABC", "DEF"};
inline const grid right_view = {"GHI", "JKL"};
// Shown for a thumbnail: a complete small JPEG inside the first picture's EXIF block, start and
// end markers included, which a search for markers would take for a picture of its own.
inline const grid thumbnail = {"K"};

inline mpo_fixture camera_mpo(bool big_endian) {
    mpo_fixture mpo;
    mpo.pictures = {encode_jpeg(left_view), oriented_jpeg(right_view, 6, big_endian)};
    mpo.attributes = {primary_disparity_image, disparity_image};
    mpo.first_exif = exif_block(1, big_endian, 3, encode_jpeg(thumbnail));
    mpo.big_endian = big_endian;
    return mpo;
}

} // namespace plexa::testing
