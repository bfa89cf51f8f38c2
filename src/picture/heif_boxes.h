#pragma once

#include "picture/jpeg_segments.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plexa {

// What a HEIF file's boxes say about a stereo pair, read by our own code because libheif reads
// no entity groups: the `ster` group of the `grpl` box in the `meta` box (its first entity the
// left eye, its second the right), and the disparity adjustment a phone stores beside it.

// The item property a phone stores its disparity adjustment in: a `uuid` box of this type
// holding a signed 32-bit number, the horizontal shift between the eyes in 1/10000 of the width.
inline constexpr std::array<std::uint8_t, 16> disparity_adjustment_uuid = {
    0xde, 0x22, 0x50, 0x85, 0x36, 0xcb, 0x43, 0x65,
    0x87, 0x43, 0x2f, 0x87, 0x05, 0xe7, 0xc7, 0x8a};

struct heif_stereo_pair {
    std::uint32_t left_id = 0;
    std::uint32_t right_id = 0;
    // Of the left eye's item, else of the right's; nullopt where neither has one.
    std::optional<std::int32_t> disparity_adjustment;
};

// The stereo pair of a HEIF file's `meta` box (the box's payload, after its header), nullopt
// when it holds no `ster` group. Every size, count and ID is checked: a group whose entities run
// past their box, name no image item, name one image twice, or are not two, and boxes that run
// past their parent, are an error saying so. Nothing is read beyond `meta`.
std::optional<heif_stereo_pair> find_heif_stereo_pair(byte_span meta_payload);

// Where the payload of the file's top-level `meta` box lies, found from the top-level box
// headers alone; nullopt when the file holds none. `file` may be the file's start only: a `meta`
// box that runs past it gives its range all the same, for the caller to read.
struct heif_box_range {
    std::uint64_t offset;
    std::uint64_t size;
};
std::optional<heif_box_range> find_heif_meta(byte_span file, std::uint64_t file_size);

// Whether `first_bytes` begin a HEIF file: an `ftyp` box naming a HEIF brand.
bool starts_like_heif(byte_span first_bytes);

// The file's boxes after a pair's two images are encoded by libheif: the pair tied by a `ster`
// group, left first, and the properties a headset reads added to the two items. `file` is what
// libheif wrote; item IDs are libheif's. Offsets into `mdat` are kept right however the `meta`
// box grows.
struct camera_pose {
    // Focal length and principal point in pixels, the picture's size.
    double focal_length_pixels = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The right eye's distance to the right of the left one, in micrometres.
    std::int32_t baseline_micrometres = 0;
    std::int32_t disparity_adjustment = 0;
};
std::vector<std::uint8_t> add_heif_stereo_boxes(byte_span file, std::uint32_t left_id,
                                                std::uint32_t right_id, const camera_pose& pose);

} // namespace plexa
