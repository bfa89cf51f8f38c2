#include "compose/area_downscale.h"

#include "platform/core/error.h"
#include "platform/core/parallel.h"

#include <algorithm>
#include <cstddef>
#include <limits>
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

// A weighted sum divided by the whole weight, rounded to the nearest value (a half up). A 64-bit
// division for every value took a third of the time: the quotient is taken from the reciprocal
// instead, and put right by one where the floating point fell short or over.
class rounded_mean {
public:
    explicit rounded_mean(std::uint64_t whole)
        : whole_(whole), reciprocal_(1.0 / static_cast<double>(whole)) {}

    std::uint8_t of(std::uint64_t sum) const {
        const std::uint64_t halved = sum + whole_ / 2;
        // Through a signed integer, which converts in one instruction; the sums stay far below
        // its top.
        auto mean = static_cast<std::uint64_t>(static_cast<std::int64_t>(
            static_cast<double>(static_cast<std::int64_t>(halved)) * reciprocal_));
        if (mean * whole_ > halved) {
            --mean;
        } else if ((mean + 1) * whole_ <= halved) {
            ++mean;
        }
        return static_cast<std::uint8_t>(mean);
    }

private:
    std::uint64_t whole_;
    double reciprocal_;
};

// Result rows [from, to): the source rows each covers are first summed down, weighted, into one
// row (a plain loop over bytes), which is then summed across each result pixel's columns, so the
// uneven part of the work is done once a result row rather than once a source row. `Down` holds
// a column's sum over the rows: at most the source's height times 255.
template <class Down>
void shrink_rows(const Bitmap& source, const axis_weights& columns, const axis_weights& rows,
                 std::int32_t from, std::int32_t to, Bitmap& result) {
    // The weights of a result pixel add up to the source's width times its height, which with
    // 8-bit values stays far inside 64 bits for any picture that fits in memory.
    const rounded_mean mean(static_cast<std::uint64_t>(source.width()) *
                            static_cast<std::uint64_t>(source.height()));
    const std::size_t source_values = source.row_bytes();
    std::vector<Down> down(source_values);
    for (std::int32_t y = from; y < to; ++y) {
        std::fill(down.begin(), down.end(), 0);
        const auto at = static_cast<std::size_t>(y);
        std::int32_t source_row = rows.first[at];
        for (std::size_t k = rows.begin[at]; k < rows.begin[at + 1]; ++k, ++source_row) {
            const auto part = static_cast<Down>(rows.weight[k]);
            const std::uint8_t* values = source.scan_line(source_row);
            for (std::size_t i = 0; i < source_values; ++i) {
                down[i] += part * values[i];
            }
        }
        std::uint8_t* out = result.scan_line(y);
        for (std::size_t x = 0; x < columns.first.size(); ++x) {
            const Down* pixel = down.data() + static_cast<std::size_t>(columns.first[x]) * 3;
            std::uint64_t blue = 0;
            std::uint64_t green = 0;
            std::uint64_t red = 0;
            for (std::size_t k = columns.begin[x]; k < columns.begin[x + 1]; ++k, pixel += 3) {
                const std::uint64_t part = columns.weight[k];
                blue += part * pixel[0];
                green += part * pixel[1];
                red += part * pixel[2];
            }
            out[3 * x] = mean.of(blue);
            out[3 * x + 1] = mean.of(green);
            out[3 * x + 2] = mean.of(red);
        }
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
    result.resize(size.width, size.height);
    // 32-bit sums down a column, twice as many to a vector as 64-bit ones, unless a column is
    // tall enough to leave them.
    const bool narrow = static_cast<std::uint32_t>(source.height()) <=
                        std::numeric_limits<std::uint32_t>::max() / 255;
    const std::size_t bands = std::max(1u, std::min<unsigned>(threads, size.height));
    run_in_parallel(bands, static_cast<unsigned>(bands), [&](std::size_t band) {
        const auto from = static_cast<std::int32_t>(size.height * band / bands);
        const auto to = static_cast<std::int32_t>(size.height * (band + 1) / bands);
        if (narrow) {
            shrink_rows<std::uint32_t>(source, columns, rows, from, to, result);
        } else {
            shrink_rows<std::uint64_t>(source, columns, rows, from, to, result);
        }
    });
}

} // namespace plexa
