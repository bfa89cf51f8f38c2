// libFuzzer target for alignment: two small pictures made from the input (the right one, when
// asked, the left one moved, so that matching succeeds and the row fit, the lenses, the depth
// and the resampling are reached), aligned and composed with what alignment found. Any input
// gives finite corrections, zero ones when nothing matched, and a composition no larger than
// the pictures, or our own error.
#include "align/pair_alignment.h"
#include "fuzz_check.h"
#include "align/pair_resampling.h"
#include "platform/core/error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using plexa::fuzzing::check;

namespace {

// Large enough for details at the detector's coarsest scale, small enough for thousands of runs
// a second.
constexpr int least_side = 8;
constexpr int most_side = 160;
constexpr std::size_t header_bytes = 5;

std::uint8_t byte_at(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return size > header_bytes ? data[header_bytes + at % (size - header_bytes)] : 0;
}

bool finite(const plexa::pair_resampling& resampling) {
    return std::isfinite(resampling.rotation_degrees) && std::isfinite(resampling.scale) &&
           std::isfinite(resampling.keystone_x) && std::isfinite(resampling.keystone_y) &&
           std::isfinite(resampling.row_offset) && std::isfinite(resampling.lens_distortion);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header_bytes) {
        return 0;
    }
    const int width = least_side + data[0] % (most_side - least_side + 1);
    const int height = least_side + data[1] % (most_side - least_side + 1);
    const int move_x = data[2] % 33 - 16;
    const int move_y = data[3] % 9 - 4;
    const bool moved_copy = (data[4] & 1) == 0;

    plexa::Bitmap left(width, height);
    plexa::Bitmap right(width, height);
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* left_row = left.scan_line(y);
        std::uint8_t* right_row = right.scan_line(y);
        const int from_y = std::clamp(y + move_y, 0, height - 1);
        for (int x = 0; x < width; ++x) {
            const int from_x = std::clamp(x + move_x, 0, width - 1);
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x);
            const std::size_t from = moved_copy ? static_cast<std::size_t>(from_y) * width + from_x
                                                : area + at;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                left_row[x * 3 + channel] = byte_at(data, size, at * 3 + channel);
                right_row[x * 3 + channel] = byte_at(data, size, from * 3 + channel);
            }
        }
    }

    const plexa::alignment_result alignment = plexa::align_pair(left, right);
    check(finite(alignment.resampling));
    check(std::isfinite(alignment.depth.nearest) && std::isfinite(alignment.depth.farthest));
    if (!alignment.matched) {
        check(alignment.corrections == plexa::layer_corrections{});
        check(alignment.resampling == plexa::pair_resampling{});
    }
    try {
        plexa::layer_corrections corrections = alignment.corrections;
        plexa::Bitmap result;
        plexa::compose_resampled_view(left, right, alignment.resampling, corrections, result, {});
        check(result.width() <= width && result.height() <= height);
    } catch (const plexa::error&) {
    }
    return 0;
}
