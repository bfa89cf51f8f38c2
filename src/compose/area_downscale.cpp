#include "compose/area_downscale.h"

#include "platform/core/error.h"
#include "platform/core/parallel.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace plexa {

picture_size size_within(std::int32_t width, std::int32_t height, std::int32_t max_side) {
    const std::int64_t longer = std::max(width, height);
    if (max_side <= 0 || longer <= max_side) {
        return {width, height};
    }
    const auto scaled = [&](std::int64_t side) {
        const std::int64_t rounded = (2 * side * max_side + longer) / (2 * longer);
        return static_cast<std::int32_t>(std::max<std::int64_t>(rounded, 1));
    };
    return {scaled(width), scaled(height)};
}

namespace {

// How the pixels of one axis of the source make up those of the result. Lengths are counted in
// steps of 1 / `result` source pixel, so that every overlap is a whole number: result pixel r
// spans [r * source, (r + 1) * source) of them and source pixel i spans [i * result,
// (i + 1) * result). The weights of one result pixel add up to `source`.
struct axis_weights {
    std::vector<std::int32_t> first;   // per result pixel, the first source pixel it covers
    std::vector<std::size_t> begin;    // per result pixel, and one past the last, into weight
    std::vector<std::uint32_t> weight; // the part of each source pixel covered, in order
};

axis_weights weights_for(std::int32_t source, std::int32_t result) {
    axis_weights axis;
    axis.first.reserve(static_cast<std::size_t>(result));
    axis.begin.reserve(static_cast<std::size_t>(result) + 1);
    for (std::int64_t r = 0; r < result; ++r) {
        const std::int64_t start = r * source;
        const std::int64_t end = start + source;
        const std::int64_t first = start / result;
        const std::int64_t last = (end - 1) / result;
        axis.first.push_back(static_cast<std::int32_t>(first));
        axis.begin.push_back(axis.weight.size());
        for (std::int64_t i = first; i <= last; ++i) {
            const std::int64_t covered =
                std::min(end, (i + 1) * result) - std::max(start, i * result);
            axis.weight.push_back(static_cast<std::uint32_t>(covered));
        }
    }
    axis.begin.push_back(axis.weight.size());
    return axis;
}

// One source row summed across each result pixel's columns, weighted, per channel.
void sum_across(const std::uint8_t* row, const axis_weights& columns, std::uint64_t* sums) {
    const std::size_t count = columns.first.size();
    for (std::size_t x = 0; x < count; ++x) {
        const std::uint8_t* pixel = row + static_cast<std::size_t>(columns.first[x]) * 3;
        std::uint64_t blue = 0;
        std::uint64_t green = 0;
        std::uint64_t red = 0;
        for (std::size_t k = columns.begin[x]; k < columns.begin[x + 1]; ++k, pixel += 3) {
            const std::uint64_t part = columns.weight[k];
            blue += part * pixel[0];
            green += part * pixel[1];
            red += part * pixel[2];
        }
        sums[3 * x] = blue;
        sums[3 * x + 1] = green;
        sums[3 * x + 2] = red;
    }
}

} // namespace

void area_downscale(const Bitmap& source, picture_size size, Bitmap& result, unsigned threads) {
    if (size.width < 1 || size.height < 1 || size.width > source.width() ||
        size.height > source.height()) {
        throw error(messages::range_check);
    }
    const axis_weights columns = weights_for(source.width(), size.width);
    const axis_weights rows = weights_for(source.height(), size.height);
    // Every weight of a result pixel adds up to the source's width times its height, which with
    // 8-bit values stays far inside 64 bits for any picture that fits in memory.
    const std::uint64_t whole =
        static_cast<std::uint64_t>(source.width()) * static_cast<std::uint64_t>(source.height());
    result.resize(size.width, size.height);

    const std::size_t values = static_cast<std::size_t>(size.width) * 3;
    const std::size_t bands = std::max(1u, std::min<unsigned>(threads, size.height));
    run_in_parallel(bands, static_cast<unsigned>(bands), [&](std::size_t band) {
        const auto from = static_cast<std::int32_t>(size.height * band / bands);
        const auto to = static_cast<std::int32_t>(size.height * (band + 1) / bands);
        std::vector<std::uint64_t> across(values);
        std::vector<std::uint64_t> area(values);
        for (std::int32_t y = from; y < to; ++y) {
            std::fill(area.begin(), area.end(), 0);
            const auto out_row = static_cast<std::size_t>(y);
            std::int32_t source_row = rows.first[out_row];
            for (std::size_t k = rows.begin[out_row]; k < rows.begin[out_row + 1];
                 ++k, ++source_row) {
                sum_across(source.scan_line(source_row), columns, across.data());
                const std::uint64_t part = rows.weight[k];
                for (std::size_t i = 0; i < values; ++i) {
                    area[i] += part * across[i];
                }
            }
            std::uint8_t* out = result.scan_line(y);
            for (std::size_t i = 0; i < values; ++i) {
                out[i] = static_cast<std::uint8_t>((area[i] + whole / 2) / whole);
            }
        }
    });
}

} // namespace plexa
