#pragma once

#include "picture/bitmap.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Camera files made in memory: JPEGs with EXIF orientation, and MPO files with their own
// Multi-Picture index, for the tests of every layer that reads them.
namespace plexa::testing {

// Pictures are drawn as grids of 8 x 8 blocks, one letter per block, so that libjpeg at full
// quality without subsampling gives the colours back almost exactly.
constexpr int block = 8;
using grid = std::vector<std::string>;

// A letter's colour, blue first as in a Bitmap.
std::array<std::uint8_t, 3> colour_of(char letter);

Bitmap grid_picture(const grid& rows);

// A 4:4:4 JPEG of `picture` at `quality`.
std::string encode_jpeg(const Bitmap& picture, int quality = 100);
std::string encode_jpeg(const grid& rows);

// The largest channel difference between `picture` and the grid, or 1000 when the sizes differ.
int difference_from(const Bitmap& picture, const grid& rows);

// What a JPEG at full quality may differ by from the grid it was made from.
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
    void put(std::uint32_t value, int count);

    bool big_endian_;
    std::string bytes_;
};

// A JPEG marker segment with its length.
std::string segment(std::uint8_t marker, const std::string& payload);

// `jpeg` with `segments` placed right after its start-of-image marker.
std::string with_segments(const std::string& jpeg, const std::string& segments);

inline const std::string exif_signature{"Exif\0\0", 6};

// An APP1 payload whose first directory holds the camera's make, then the orientation;
// `after` follows the directory (a thumbnail, in cameras).
std::string exif_block(std::uint32_t orientation, bool big_endian, std::uint32_t type = 3,
                       const std::string& after = "");

std::string oriented_jpeg(const grid& stored, std::uint32_t orientation, bool big_endian);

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

    std::string bytes() const;
};

// The MPO a stereo camera writes for two JPEG views.
std::string stereo_mpo(const std::string& left_jpeg, const std::string& right_jpeg);

} // namespace plexa::testing
