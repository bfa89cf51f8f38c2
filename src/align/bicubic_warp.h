#pragma once

#include "picture/bitmap.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace plexa {

// Rows of a picture resampled through a projective map: bicubic, with the kernel OpenCV's
// INTER_CUBIC uses, the picture's edge pixels repeated beyond it. `to_source` takes a pixel
// (x, y) of the output to the point of `source` it shows.
//
// Resampling a camera picture is most of what aligning a turned pair costs, so this is made for
// the maps alignment gives (close to the identity): each output row is resampled down the
// source's columns along the row's own line, then along it. The two passes need half the
// multiplications of the square kernel and work on a pixel's channels at once.
//
// Output rows [first_row, first_row + row_count), `width` pixels each, go to `out`, a row every
// `stride` bytes; the rows are shared among up to `threads` threads.
// Positions are worked out in single precision, exact to a 256th of a pixel in pictures up to
// this many pixels wide and high; larger ones need another warp.
constexpr std::int32_t bicubic_warp_largest_side = 1 << 16;

void warp_bicubic_rows(const Bitmap& source, const cv::Matx33d& to_source, std::int32_t first_row,
                       std::int32_t row_count, std::int32_t width, std::uint8_t* out,
                       std::size_t stride, unsigned threads);

// The same along any map that bends gently enough for the columns an output row crosses to be
// found between its pixels' positions, as straightening a lens does: `sources(row, xs, ys,
// width)` gives the source point of each of the row's pixels, xs growing along the row.
using row_sources = std::function<void(std::int32_t row, float* xs, float* ys, std::int32_t width)>;

void warp_bicubic_rows(const Bitmap& source, const row_sources& sources, std::int32_t first_row,
                       std::int32_t row_count, std::int32_t width, std::uint8_t* out,
                       std::size_t stride, unsigned threads);

} // namespace plexa
