#pragma once

#include "picture/bitmap.h"
#include "picture/jpeg_segments.h"
#include "picture/stereo_codec.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace plexa {

// HEIC and HEIF files through libheif, with the stereo pair of heif_boxes.

// Whether a HEIF file held in memory is a stereo pair: its meta box holds a `ster` group. A
// damaged group is an error, as decoding it would be.
bool heic_is_stereo_pair(byte_span file);

// One view of a HEIF file held in memory: the chosen eye of a stereo pair, the primary image of
// any other file (for both views). Turned and mirrored as the file's own transforms say.
void decode_heic_view(byte_span file, stereo_view view, Bitmap& picture);

// Both eyes of a stereo HEIF file, decoded once; a file without a `ster` group is an error.
// disparity_adjustment is the file's, in 1/10000 of the width, where it has one.
struct heic_pair {
    stereo_views views;
    std::optional<std::int32_t> disparity_adjustment;
};
heic_pair decode_heic_pair(byte_span file);

// A HEIC file of one picture, HEVC-coded at `quality` (1 to 100).
std::vector<std::uint8_t> encode_heic(const Bitmap& picture, int quality);

// What a spatial photo carries besides the two views.
struct spatial_camera {
    // The horizontal field of view of each eye, in degrees.
    double horizontal_fov_degrees = 0;
    // The distance between the eyes, in millimetres.
    double baseline_mm = 0;
    // Where the maker put the window, as heic_pair has it.
    std::int32_t disparity_adjustment = 0;
};

// The stated defaults where a pair says nothing of its camera: a phone's main camera (26 mm
// in 35 mm terms, about 69.4 degrees across) and the distance between a person's eyes.
inline constexpr double default_horizontal_fov_degrees = 69.4;
inline constexpr double default_baseline_mm = 63.0;

// The spatial photo of a pair (views of one size, not empty): both HEVC-coded at `quality`, the
// left the primary image, tied by a `ster` group (left first), each with the disparity
// adjustment, the camera's intrinsics and its eye's extrinsics as item properties.
std::vector<std::uint8_t> encode_spatial_heic(const Bitmap& left, const Bitmap& right, int quality,
                                              const spatial_camera& camera);

} // namespace plexa
