#pragma once

#include "picture/bitmap.h"
#include "picture/jpeg_segments.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace plexa {

// The two views of a stereo file (a stereo camera's pair in one file).
enum class stereo_view { left, right };

struct stereo_views {
    Bitmap left;
    Bitmap right;
};

// Where an MPO file's left and right views lie: the first two pictures of the Multi-Picture
// index in the first picture's header (large thumbnails, which merely preview the first picture,
// are not views). Every range is checked to lie in the file and to start a JPEG; a file with
// fewer than two pictures, or an index that is damaged or points elsewhere, is an error.
struct byte_range {
    std::size_t offset;
    std::size_t size;
};
std::array<byte_range, 2> mpo_view_ranges(byte_span file);

// Where the last of the pictures an MPO file's Multi-Picture index lists ends, counted from the
// file's start, as far as `first_bytes` (the file's start, holding at least the first picture's
// header) tell; nullopt when they hold no index that can be read. A file shorter than that was
// cut short.
std::optional<std::uint64_t> mpo_listed_end(byte_span first_bytes);

// One view, or both, of an MPO file held in memory, each with its own EXIF orientation.
void decode_mpo_view(byte_span file, stereo_view view, Bitmap& picture);
stereo_views decode_mpo(byte_span file);

// What is known of how a pair was taken: the angle between the two cameras' axes (0 for
// parallel ones, more when they turn towards each other), and the distance between them.
struct stereo_geometry {
    std::optional<double> convergence_degrees;
    std::optional<double> baseline_metres;
};

// The MPO file of a pair (views of one size, not empty): each view a 4:4:4 JPEG at `quality`
// (encoded on up to `threads` threads), the first one carrying the Multi-Picture index that
// lists both as the two views of a stereo pair (disparity images, the left one representative),
// as a stereo camera writes them. Each view has its MP attribute directory: its number (the
// left 1, the right 2), the base viewpoint (the left one), and the convergence angle and the
// baseline of `geometry` where known, in ten-thousandths of a degree and of a metre. An angle
// beyond -180 to 180 degrees or a baseline beyond 0 to 100000 metres is an error.
std::vector<std::uint8_t> encode_mpo(const Bitmap& left, const Bitmap& right, int quality,
                                     unsigned threads = 1, const stereo_geometry& geometry = {});

// One view, or both, of a JPS file held in memory: a JPEG whose left half is the right eye's
// view and whose right half is the left eye's (the order for crossed eyes). The file's EXIF
// orientation applies to each view, as it would to a JPEG of that view alone. An odd width is
// an error.
void decode_jps_view(byte_span file, stereo_view view, Bitmap& picture);
stereo_views decode_jps(byte_span file);

} // namespace plexa
