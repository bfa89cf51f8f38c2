#include "compose/channel_mix.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#define PLEXA_MIX_SSE2 1
#include <emmintrin.h>
#endif

namespace plexa {

namespace {

// Weights as published, rows and columns in red, green, blue order.
struct real_mix {
    double left[3][3];
    double right[3][3];
};

constexpr double luma_r = 0.299;
constexpr double luma_g = 0.587;
constexpr double luma_b = 0.114;

constexpr real_mix colour_weights = {
    {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};
constexpr real_mix half_colour_weights = {
    {{luma_r, luma_g, luma_b}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};
constexpr real_mix grey_weights = {
    {{luma_r, luma_g, luma_b}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 0}, {luma_r, luma_g, luma_b}, {luma_r, luma_g, luma_b}},
};
constexpr real_mix optimised_weights = {
    {{0, 0.7, 0.3}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};
// Dubois's least-squares projection for red/cyan glasses.
constexpr real_mix dubois_weights = {
    {{0.437, 0.449, 0.164}, {-0.062, -0.062, -0.024}, {-0.048, -0.050, -0.017}},
    {{-0.011, -0.032, -0.007}, {0.377, 0.761, 0.009}, {-0.026, -0.093, 1.234}},
};

constexpr std::int16_t fixed(double weight) {
    const double scaled = weight * (1 << channel_mix_shift);
    return static_cast<std::int16_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// Red, green, blue rows and columns become blue, green, red ones.
constexpr channel_mix to_fixed(const real_mix& weights) {
    channel_mix mix{};
    for (int out = 0; out < 3; ++out) {
        for (int in = 0; in < 3; ++in) {
            mix.left[2 - out][2 - in] = fixed(weights.left[out][in]);
            mix.right[2 - out][2 - in] = fixed(weights.right[out][in]);
        }
    }
    return mix;
}

constexpr channel_mix colour_mix = to_fixed(colour_weights);
constexpr channel_mix half_colour_mix = to_fixed(half_colour_weights);
constexpr channel_mix grey_mix = to_fixed(grey_weights);
constexpr channel_mix optimised_mix = to_fixed(optimised_weights);
constexpr channel_mix dubois_mix = to_fixed(dubois_weights);

constexpr std::int32_t rounding = 1 << (channel_mix_shift - 1);

void mix_pixels_one_by_one(const channel_mix& mix, std::uint8_t* out, const std::uint8_t* left,
                           const std::uint8_t* right, std::size_t count) {
    for (std::size_t pixel = 0; pixel < count; ++pixel, out += 3, left += 3, right += 3) {
        for (int channel = 0; channel < 3; ++channel) {
            std::int32_t sum = rounding;
            for (int in = 0; in < 3; ++in) {
                sum += mix.left[channel][in] * left[in] + mix.right[channel][in] * right[in];
            }
            out[channel] = static_cast<std::uint8_t>(std::clamp(sum >> channel_mix_shift, 0, 255));
        }
    }
}

#ifdef PLEXA_MIX_SSE2

// Eight pixels widened to 16 bits fill three vectors, a, b and c, with the channels taking turns.
// Masking out one channel from each and merging gives a vector of that channel for all eight
// pixels, though in a shuffled order; green's and red's orders are blue's rotated by one and two
// lanes, so rotating them lines the pixels up again. Merging works backwards the same way.
struct lanes {
    __m128i a, b, c;
};

struct planes {
    __m128i blue, green, red;
};

__m128i rotate_down(__m128i v, int lanes_by) {
    return lanes_by == 1 ? _mm_or_si128(_mm_srli_si128(v, 2), _mm_slli_si128(v, 14))
                         : _mm_or_si128(_mm_srli_si128(v, 4), _mm_slli_si128(v, 12));
}

__m128i rotate_up(__m128i v, int lanes_by) {
    return lanes_by == 1 ? _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(v, 14))
                         : _mm_or_si128(_mm_slli_si128(v, 4), _mm_srli_si128(v, 12));
}

struct lane_masks {
    __m128i every_third[3];

    lane_masks()
        : every_third{_mm_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0),
                      _mm_setr_epi16(0, -1, 0, 0, -1, 0, 0, -1),
                      _mm_setr_epi16(0, 0, -1, 0, 0, -1, 0, 0)} {}

    __m128i pick(__m128i a, int in_a, __m128i b, int in_b, __m128i c, int in_c) const {
        return _mm_or_si128(
            _mm_or_si128(_mm_and_si128(a, every_third[in_a]), _mm_and_si128(b, every_third[in_b])),
            _mm_and_si128(c, every_third[in_c]));
    }

    planes split(const lanes& v) const {
        return {pick(v.a, 0, v.b, 1, v.c, 2), rotate_down(pick(v.a, 1, v.b, 2, v.c, 0), 1),
                rotate_down(pick(v.a, 2, v.b, 0, v.c, 1), 2)};
    }

    lanes merge(const planes& p) const {
        const __m128i green = rotate_up(p.green, 1);
        const __m128i red = rotate_up(p.red, 2);
        return {pick(p.blue, 0, green, 1, red, 2), pick(p.blue, 1, green, 2, red, 0),
                pick(p.blue, 2, green, 0, red, 1)};
    }
};

// The six source channels go in pairs to _mm_madd_epi16: (left blue, left green), (left red,
// right blue), (right green, right red).
struct mix_weights {
    __m128i pair[3][3]; // [result channel][source pair]
    __m128i rounding = _mm_set1_epi32(plexa::rounding);

    explicit mix_weights(const channel_mix& mix) {
        const auto both = [](std::int16_t low, std::int16_t high) {
            return _mm_set1_epi32(
                static_cast<std::int32_t>(static_cast<std::uint16_t>(low)) |
                static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
        };
        for (int channel = 0; channel < 3; ++channel) {
            pair[channel][0] = both(mix.left[channel][0], mix.left[channel][1]);
            pair[channel][1] = both(mix.left[channel][2], mix.right[channel][0]);
            pair[channel][2] = both(mix.right[channel][1], mix.right[channel][2]);
        }
    }
};

planes mix_planes(const mix_weights& weights, const planes& left, const planes& right) {
    const __m128i low[3] = {_mm_unpacklo_epi16(left.blue, left.green),
                            _mm_unpacklo_epi16(left.red, right.blue),
                            _mm_unpacklo_epi16(right.green, right.red)};
    const __m128i high[3] = {_mm_unpackhi_epi16(left.blue, left.green),
                             _mm_unpackhi_epi16(left.red, right.blue),
                             _mm_unpackhi_epi16(right.green, right.red)};
    __m128i result[3];
    for (int channel = 0; channel < 3; ++channel) {
        const auto sum = [&](const __m128i(&sources)[3]) {
            __m128i total = weights.rounding;
            for (int pair = 0; pair < 3; ++pair) {
                total = _mm_add_epi32(total,
                                      _mm_madd_epi16(sources[pair], weights.pair[channel][pair]));
            }
            return _mm_srai_epi32(total, channel_mix_shift);
        };
        result[channel] = _mm_packs_epi32(sum(low), sum(high));
    }
    return {result[0], result[1], result[2]};
}

// Sixteen pixels are 48 bytes: three loads, two groups of eight pixels.
void load_sixteen(const std::uint8_t* bytes, lanes& first, lanes& second) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32));
    first = {_mm_unpacklo_epi8(x0, zero), _mm_unpackhi_epi8(x0, zero), _mm_unpacklo_epi8(x1, zero)};
    second = {_mm_unpackhi_epi8(x1, zero), _mm_unpacklo_epi8(x2, zero),
              _mm_unpackhi_epi8(x2, zero)};
}

// Packing with unsigned saturation is the clamp to 0..255.
void store_sixteen(std::uint8_t* bytes, const lanes& first, const lanes& second) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(first.a, first.b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), _mm_packus_epi16(first.c, second.a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 32), _mm_packus_epi16(second.b, second.c));
}

std::size_t mix_sixteen_at_a_time(const channel_mix& mix, std::uint8_t* out,
                                  const std::uint8_t* left, const std::uint8_t* right,
                                  std::size_t count) {
    const lane_masks masks;
    const mix_weights weights(mix);
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        const std::size_t at = done * 3;
        lanes left_lanes[2];
        lanes right_lanes[2];
        load_sixteen(left + at, left_lanes[0], left_lanes[1]);
        load_sixteen(right + at, right_lanes[0], right_lanes[1]);
        lanes mixed[2];
        for (int group = 0; group < 2; ++group) {
            mixed[group] = masks.merge(mix_planes(weights, masks.split(left_lanes[group]),
                                                  masks.split(right_lanes[group])));
        }
        store_sixteen(out + at, mixed[0], mixed[1]);
    }
    return done;
}

#endif

} // namespace

const channel_mix& channel_mix_of(colour_method method) {
    switch (method) {
    case colour_method::half_colour:
        return half_colour_mix;
    case colour_method::grey:
        return grey_mix;
    case colour_method::optimised:
        return optimised_mix;
    case colour_method::dubois:
        return dubois_mix;
    case colour_method::colour:
        break;
    }
    return colour_mix;
}

void mix_pixels(const channel_mix& mix, std::uint8_t* out, const std::uint8_t* left,
                const std::uint8_t* right, std::size_t count) {
    std::size_t done = 0;
#ifdef PLEXA_MIX_SSE2
    done = mix_sixteen_at_a_time(mix, out, left, right, count);
#endif
    mix_pixels_one_by_one(mix, out + done * 3, left + done * 3, right + done * 3, count - done);
}

} // namespace plexa
