#pragma once

#include "picture/bitmap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plexa::testing {

// HEIF files for tests, read and made without the program's own box code.

using bytes = std::vector<std::uint8_t>;

std::uint64_t big_endian(const bytes& data, std::size_t at, std::size_t size);

// A box reader of the tests' own: every box with its path of types ("meta/iprp/ipco/uuid").
struct dumped_box {
    std::string path;
    bytes payload;
};
std::vector<dumped_box> dump(const bytes& data);
const dumped_box* first(const std::vector<dumped_box>& boxes, const std::string& path);
// The properties each item is associated with, from ipco and ipma.
std::map<std::uint32_t, std::vector<const dumped_box*>>
item_properties(const std::vector<dumped_box>& boxes);

// Smooth colour ramps, different for each seed.
Bitmap ramp(int width, int height, int seed);
// The mean difference of two pictures' bytes, or 255 when their sizes differ.
double mean_difference(const Bitmap& a, const Bitmap& b);

// One view coded by libheif alone: its data and the hvcC and ispe boxes that describe it.
struct coded_view {
    bytes data;
    bytes hvcc_box;
    bytes ispe_box;
};
coded_view code_view(const Bitmap& picture);

// How the hand-made file's stereo group is made: its payload after version and flags, raw.
struct group_shape {
    bool present = true;
    bytes ster; // group ID, count, entities
    std::optional<std::int32_t> disparity;
    std::uint32_t primary = 1;
    // The meta box before the mdat box, as libheif writes it, and item locations with a base
    // offset field (of 0) beside their extents' own.
    bool meta_first = false;
    bool base_offsets = false;
};
bytes ster_payload(std::uint32_t count, const std::vector<std::uint32_t>& entities);

// A file put together by hand around two views coded by libheif: items 1 and 2 the views, item
// 3 an Exif block, the `meta` box after the `mdat` box unless the shape says otherwise; `damage`
// may change the `grpl` box.
bytes hand_made_file(const coded_view& left, const coded_view& right, const group_shape& shape,
                     const std::function<void(bytes& grpl)>& damage = {});

// A stereo HEIC file made by hand of two views (left item 1, right item 2), with a disparity
// adjustment where given.
void write_hand_made_pair(const std::string& path, const Bitmap& left, const Bitmap& right,
                          std::optional<std::int32_t> disparity = std::nullopt);

void write_file(const std::string& path, const bytes& data);

} // namespace plexa::testing
