#include "align/bicubic_warp.h"

#include "platform/core/parallel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace plexa {

namespace {

// A pixel's three channels (and a spare) at once, in whatever registers the processor has.
using channels = float __attribute__((vector_size(16)));
using channel_ints = std::int32_t __attribute__((vector_size(16)));

// Positions are taken to a 256th of a pixel, finer than any eye or later step can tell.
constexpr int fraction_bits = 8;
constexpr int fractions = 1 << fraction_bits;

using tap_weights = std::array<float, 4>;

// The weights of the four pixels around a point `fraction` of the way from the second to the
// third, for the cubic convolution kernel with a = -0.75.
std::array<tap_weights, fractions> make_weight_table() {
    constexpr double a = -0.75;
    std::array<tap_weights, fractions> table{};
    for (int index = 0; index < fractions; ++index) {
        const double x = static_cast<double>(index) / fractions;
        const double w0 = ((a * (x + 1) - 5 * a) * (x + 1) + 8 * a) * (x + 1) - 4 * a;
        const double w1 = ((a + 2) * x - (a + 3)) * x * x + 1;
        const double w2 = ((a + 2) * (1 - x) - (a + 3)) * (1 - x) * (1 - x) + 1;
        table[index] = {static_cast<float>(w0), static_cast<float>(w1), static_cast<float>(w2),
                        static_cast<float>(1 - w0 - w1 - w2)};
    }
    return table;
}

const std::array<tap_weights, fractions>& weight_table() {
    static const std::array<tap_weights, fractions> table = make_weight_table();
    return table;
}

// Positions in 256ths of a pixel, counted from 8 pixels before the picture's start so that
// they are never negative: far outside the picture is as good as just outside it, and a
// position that is not a number (a map degenerate there) is taken as the farthest before it.
constexpr float margin = 8;

std::int32_t fixed_position(float position, float size) {
    position = position > -margin ? position : -margin;
    position = position < size + margin ? position : size + margin;
    return static_cast<std::int32_t>((position + margin) * fractions + 0.5f);
}

std::int32_t whole_of(std::int32_t fixed) {
    return (fixed >> fraction_bits) - static_cast<std::int32_t>(margin);
}

std::int32_t fraction_of(std::int32_t fixed) {
    return fixed & (fractions - 1);
}

channels broadcast(float value) {
    return channels{value, value, value, value};
}

// The three channels of a pixel, read one at a time.
channels load_pixel(const std::uint8_t* pixel) {
    return channels{static_cast<float>(pixel[0]), static_cast<float>(pixel[1]),
                    static_cast<float>(pixel[2]), 0.0f};
}

// The same, faster, reading the byte after the pixel too (and ignoring it).
channels load_pixel_and_byte(const std::uint8_t* pixel) {
#ifdef __SSE2__
    std::int32_t word;
    std::memcpy(&word, pixel, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(word);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
#else
    return load_pixel(pixel);
#endif
}

void store_pixel(channels value, std::uint8_t* out) {
    const channels zero{};
    const channels top = broadcast(255.0f);
    value += broadcast(0.5f);
    value = value < zero ? zero : value;
    value = value > top ? top : value;
    const channel_ints rounded = __builtin_convertvector(value, channel_ints);
    out[0] = static_cast<std::uint8_t>(rounded[0]);
    out[1] = static_cast<std::uint8_t>(rounded[1]);
    out[2] = static_cast<std::uint8_t>(rounded[2]);
}

// One thread's working rows, kept from row to row.
struct warp_scratch {
    std::vector<float> exact;          // positions before they are rounded
    std::vector<std::int32_t> across;  // where each output pixel lies along the source's rows
    std::vector<std::int32_t> heights; // where the output row's line crosses each source column
    std::vector<channels> down;        // each source column resampled at that height
    std::vector<float> xs;             // where each output pixel comes from, given point by point
    std::vector<float> ys;
};

struct tap_span {
    std::int32_t first;
    std::size_t count;
};

// Rounds where each of a row's `count` output pixels lies along the source's rows into
// `scratch.across`, and gives the source columns their four taps need.
tap_span fix_across(const std::vector<float>& exact, std::size_t count, float source_width,
                    warp_scratch& scratch) {
    scratch.across.resize(count);
    for (std::size_t x = 0; x < count; ++x) {
        scratch.across[x] = fixed_position(exact[x], source_width);
    }
    const auto [lowest, highest] =
        std::minmax_element(scratch.across.begin(), scratch.across.end());
    const std::int32_t first = whole_of(*lowest) - 1;
    return {first, static_cast<std::size_t>(whole_of(*highest) + 2 - first + 1)};
}

// Once a row's positions are known (`across`, where each output pixel lies along the source's
// rows, and `heights`, where the row's line or curve crosses each source column from
// `first_tap` on), each column is resampled down at that height, then the row along them.
void resample_along(const Bitmap& source, const std::array<tap_weights, fractions>& weights,
                    std::int32_t first_tap, std::size_t taps, std::size_t count, std::uint8_t* out,
                    warp_scratch& scratch) {
    const std::int32_t last_column = source.width() - 1;
    const std::int32_t last_row = source.height() - 1;
    const std::size_t row_bytes = source.row_bytes();
    const std::uint8_t* pixels = source.data();
    scratch.down.resize(taps);
    for (std::size_t tap = 0; tap < taps; ++tap) {
        const std::int32_t column =
            std::clamp(first_tap + static_cast<std::int32_t>(tap), 0, last_column);
        const std::int32_t height = scratch.heights[tap];
        const tap_weights& w = weights[static_cast<std::size_t>(fraction_of(height))];
        const std::int32_t top = whole_of(height) - 1;
        channels sum{};
        for (int i = 0; i < 4; ++i) {
            const std::int32_t source_row = std::clamp(top + i, 0, last_row);
            const std::uint8_t* pixel = pixels + static_cast<std::size_t>(source_row) * row_bytes +
                                        static_cast<std::size_t>(column) * 3;
            // The last pixel of the picture has no byte after it to read along.
            sum += broadcast(w[static_cast<std::size_t>(i)]) *
                   (column < last_column ? load_pixel_and_byte(pixel) : load_pixel(pixel));
        }
        scratch.down[tap] = sum;
    }

    for (std::size_t x = 0; x < count; ++x) {
        const std::int32_t at = scratch.across[x];
        const tap_weights& w = weights[static_cast<std::size_t>(fraction_of(at))];
        const channels* four =
            &scratch.down[static_cast<std::size_t>(whole_of(at) - 1 - first_tap)];
        const channels sum = broadcast(w[0]) * four[0] + broadcast(w[1]) * four[1] +
                             broadcast(w[2]) * four[2] + broadcast(w[3]) * four[3];
        store_pixel(sum, out + x * 3);
    }
}

class row_warper {
public:
    row_warper(const Bitmap& source, const cv::Matx33d& to_source)
        : source_(source), map_(to_source), weights_(weight_table()) {}

    void warp_row(std::int32_t row, std::int32_t width, std::uint8_t* out,
                  warp_scratch& scratch) const {
        if (width <= 0) {
            return;
        }
        // In single precision, which divides four at a time: positions within a picture are off
        // by well under a thousandth of a pixel, far below the 256th they are rounded to.
        const double y = row;
        const auto a = static_cast<float>(map_(0, 0));
        const auto d = static_cast<float>(map_(1, 0));
        const auto g = static_cast<float>(map_(2, 0));
        const auto c0 = static_cast<float>(map_(0, 1) * y + map_(0, 2));
        const auto c1 = static_cast<float>(map_(1, 1) * y + map_(1, 2));
        const auto c2 = static_cast<float>(map_(2, 1) * y + map_(2, 2));
        const auto source_width = static_cast<float>(source_.width());
        const auto source_height = static_cast<float>(source_.height());
        const auto count = static_cast<std::size_t>(width);

        // Simple loops over plain arrays, so that the compiler does several pixels at once.
        scratch.exact.resize(count);
        for (std::size_t x = 0; x < count; ++x) {
            const auto column = static_cast<float>(x);
            scratch.exact[x] = (a * column + c0) / (g * column + c2);
        }
        const auto [first_tap, taps] = fix_across(scratch.exact, count, source_width, scratch);

        // Down each source column the four taps need, at the height where the output row's line
        // crosses that column: where the map takes some x of this row to the column.
        scratch.exact.resize(std::max(count, taps));
        scratch.heights.resize(taps);
        for (std::size_t tap = 0; tap < taps; ++tap) {
            const auto k = static_cast<float>(first_tap + static_cast<std::int32_t>(tap));
            const float x = (k * c2 - c0) / (a - k * g);
            scratch.exact[tap] = (d * x + c1) / (g * x + c2);
        }
        for (std::size_t tap = 0; tap < taps; ++tap) {
            scratch.heights[tap] = fixed_position(scratch.exact[tap], source_height);
        }
        resample_along(source_, weights_, first_tap, taps, count, out, scratch);
    }

private:
    const Bitmap& source_;
    cv::Matx33d map_;
    const std::array<tap_weights, fractions>& weights_;
};

// The same along rows whose source positions are given point by point, the columns crossed
// found between them.
class curve_warper {
public:
    curve_warper(const Bitmap& source, const row_sources& sources)
        : source_(source), sources_(sources), weights_(weight_table()) {}

    void warp_row(std::int32_t row, std::int32_t width, std::uint8_t* out,
                  warp_scratch& scratch) const {
        if (width <= 0) {
            return;
        }
        const auto count = static_cast<std::size_t>(width);
        scratch.xs.resize(count);
        scratch.ys.resize(count);
        sources_(row, scratch.xs.data(), scratch.ys.data(), width);
        const auto source_width = static_cast<float>(source_.width());
        const auto source_height = static_cast<float>(source_.height());
        const auto [first_tap, taps] = fix_across(scratch.xs, count, source_width, scratch);
        // Where the curve crosses each column: on the straight piece between the two output
        // pixels on either side of it (the first or last piece beyond the row's ends).
        scratch.heights.resize(taps);
        std::size_t piece = 0;
        for (std::size_t tap = 0; tap < taps; ++tap) {
            const auto column = static_cast<float>(first_tap + static_cast<std::int32_t>(tap));
            while (piece + 2 < count && scratch.xs[piece + 1] < column) {
                ++piece;
            }
            float height = scratch.ys[piece];
            if (count > 1) {
                const float run = scratch.xs[piece + 1] - scratch.xs[piece];
                const float share = run > 0 ? (column - scratch.xs[piece]) / run : 0.0f;
                height += share * (scratch.ys[piece + 1] - scratch.ys[piece]);
            }
            scratch.heights[tap] = fixed_position(height, source_height);
        }
        resample_along(source_, weights_, first_tap, taps, count, out, scratch);
    }

private:
    const Bitmap& source_;
    const row_sources& sources_;
    const std::array<tap_weights, fractions>& weights_;
};

template <typename warper>
void warp_rows_with(const Bitmap& source, const warper& rows, std::int32_t first_row,
                    std::int32_t row_count, std::int32_t width, std::uint8_t* out,
                    std::size_t stride, unsigned threads) {
    if (source.empty() || row_count <= 0 || width <= 0) {
        return;
    }
    const std::size_t parts = std::max(1u, std::min(threads, static_cast<unsigned>(row_count)));
    run_in_parallel(parts, static_cast<unsigned>(parts), [&](std::size_t part) {
        const std::int32_t begin = static_cast<std::int32_t>(row_count * part / parts);
        const std::int32_t end = static_cast<std::int32_t>(row_count * (part + 1) / parts);
        warp_scratch scratch;
        for (std::int32_t row = begin; row < end; ++row) {
            rows.warp_row(first_row + row, width, out + static_cast<std::size_t>(row) * stride,
                          scratch);
        }
    });
}

} // namespace

void warp_bicubic_rows(const Bitmap& source, const cv::Matx33d& to_source, std::int32_t first_row,
                       std::int32_t row_count, std::int32_t width, std::uint8_t* out,
                       std::size_t stride, unsigned threads) {
    warp_rows_with(source, row_warper(source, to_source), first_row, row_count, width, out, stride,
                   threads);
}

void warp_bicubic_rows(const Bitmap& source, const row_sources& sources, std::int32_t first_row,
                       std::int32_t row_count, std::int32_t width, std::uint8_t* out,
                       std::size_t stride, unsigned threads) {
    warp_rows_with(source, curve_warper(source, sources), first_row, row_count, width, out, stride,
                   threads);
}

} // namespace plexa
