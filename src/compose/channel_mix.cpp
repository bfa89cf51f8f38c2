#include "compose/channel_mix.h"

#include "compose/compose_messages.h"
#include "platform/core/error.h"

#include <algorithm>
#include <string>

#if defined(__SSE2__) || defined(_M_X64)
#define PLEXA_MIX_SSE2 1
#include "compose/mix_kernel.h"

#include <emmintrin.h>
#endif
#ifdef PLEXA_MIX_AVX2
#include "compose/channel_mix_avx2.h"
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

// Green/magenta glasses: the left eye sees green, the right one red and blue.
constexpr real_mix green_magenta_colour_weights = {
    {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
    {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}},
};
constexpr real_mix green_magenta_half_colour_weights = {
    {{0, 0, 0}, {luma_r, luma_g, luma_b}, {0, 0, 0}},
    {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}},
};
constexpr real_mix green_magenta_grey_weights = {
    {{0, 0, 0}, {luma_r, luma_g, luma_b}, {0, 0, 0}},
    {{luma_r, luma_g, luma_b}, {0, 0, 0}, {luma_r, luma_g, luma_b}},
};
constexpr real_mix green_magenta_dubois_weights = {
    {{-0.062, -0.158, -0.039}, {0.284, 0.668, 0.143}, {-0.015, -0.027, 0.021}},
    {{0.529, 0.705, 0.024}, {-0.016, -0.015, -0.065}, {0.009, 0.075, 0.937}},
};

// Amber/blue glasses: the left eye sees red and green, the right one blue.
constexpr real_mix amber_blue_colour_weights = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
};
constexpr real_mix amber_blue_half_colour_weights = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {luma_r, luma_g, luma_b}},
};
constexpr real_mix amber_blue_grey_weights = {
    {{luma_r, luma_g, luma_b}, {luma_r, luma_g, luma_b}, {0, 0, 0}},
    {{0, 0, 0}, {0, 0, 0}, {luma_r, luma_g, luma_b}},
};
constexpr real_mix amber_blue_dubois_weights = {
    {{1.062, -0.205, 0.299}, {-0.026, 0.908, 0.068}, {-0.038, -0.173, 0.022}},
    {{-0.016, -0.123, -0.017}, {0.006, 0.062, -0.017}, {0.094, 0.185, 0.911}},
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
constexpr channel_mix green_magenta_colour_mix = to_fixed(green_magenta_colour_weights);
constexpr channel_mix green_magenta_half_colour_mix = to_fixed(green_magenta_half_colour_weights);
constexpr channel_mix green_magenta_grey_mix = to_fixed(green_magenta_grey_weights);
constexpr channel_mix green_magenta_dubois_mix = to_fixed(green_magenta_dubois_weights);
constexpr channel_mix amber_blue_colour_mix = to_fixed(amber_blue_colour_weights);
constexpr channel_mix amber_blue_half_colour_mix = to_fixed(amber_blue_half_colour_weights);
constexpr channel_mix amber_blue_grey_mix = to_fixed(amber_blue_grey_weights);
constexpr channel_mix amber_blue_dubois_mix = to_fixed(amber_blue_dubois_weights);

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

struct sse2 {
    using vec = __m128i;
    static vec add32(vec a, vec b) { return _mm_add_epi32(a, b); }
    static vec madd16(vec a, vec b) { return _mm_madd_epi16(a, b); }
    static vec shift_right32(vec a) { return _mm_srai_epi32(a, channel_mix_shift); }
    static vec pack32(vec a, vec b) { return _mm_packs_epi32(a, b); }
    static vec unpack_low16(vec a, vec b) { return _mm_unpacklo_epi16(a, b); }
    static vec unpack_high16(vec a, vec b) { return _mm_unpackhi_epi16(a, b); }
    static vec splat32(std::int32_t value) { return _mm_set1_epi32(value); }
    template <int in_a, int in_b, int in_c> static vec pick(vec a, vec b, vec c) {
        return _mm_or_si128(
            _mm_or_si128(_mm_and_si128(a, lane_mask(in_a)), _mm_and_si128(b, lane_mask(in_b))),
            _mm_and_si128(c, lane_mask(in_c)));
    }
    // Lanes 0, 3, 6 from `first` on, every third one.
    static vec lane_mask(int first) {
        const auto on = [first](int lane) -> short { return lane % 3 == first ? -1 : 0; };
        return _mm_setr_epi16(on(0), on(1), on(2), on(3), on(4), on(5), on(6), on(7));
    }
    static vec rotate_down_one(vec v) {
        return _mm_or_si128(_mm_srli_si128(v, 2), _mm_slli_si128(v, 14));
    }
    static vec rotate_up_one(vec v) {
        return _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(v, 14));
    }
    static vec rotate_down_two(vec v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 3, 2, 1)); }
    static vec rotate_up_two(vec v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 1, 0, 3)); }
};

using sse2_lanes = mix_kernel<sse2>::lanes;

// Sixteen pixels are 48 bytes: three loads, two groups of eight pixels.
void load_sixteen(const std::uint8_t* bytes, sse2_lanes& first, sse2_lanes& second) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32));
    first = {_mm_unpacklo_epi8(x0, zero), _mm_unpackhi_epi8(x0, zero), _mm_unpacklo_epi8(x1, zero)};
    second = {_mm_unpackhi_epi8(x1, zero), _mm_unpacklo_epi8(x2, zero),
              _mm_unpackhi_epi8(x2, zero)};
}

void store_sixteen(std::uint8_t* bytes, const sse2_lanes& first, const sse2_lanes& second) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(first.a, first.b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), _mm_packus_epi16(first.c, second.a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 32), _mm_packus_epi16(second.b, second.c));
}

std::size_t mix_sixteen_at_a_time(const channel_mix& mix, std::uint8_t* out,
                                  const std::uint8_t* left, const std::uint8_t* right,
                                  std::size_t count) {
    const mix_kernel<sse2> kernel(mix);
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        const std::size_t at = done * 3;
        sse2_lanes left_lanes[2];
        sse2_lanes right_lanes[2];
        load_sixteen(left + at, left_lanes[0], left_lanes[1]);
        load_sixteen(right + at, right_lanes[0], right_lanes[1]);
        store_sixteen(out + at, kernel.mix(left_lanes[0], right_lanes[0]),
                      kernel.mix(left_lanes[1], right_lanes[1]));
    }
    return done;
}

#endif

} // namespace

const channel_mix& channel_mix_of(colour_method method, anaglyph_glasses kind) {
    if (!method_fits_glasses(method, kind)) {
        throw error(format_message(compose_messages::method_needs_red_cyan,
                                   std::string(colour_method_label(method))));
    }
    switch (kind) {
    case anaglyph_glasses::green_magenta:
        switch (method) {
        case colour_method::half_colour:
            return green_magenta_half_colour_mix;
        case colour_method::grey:
            return green_magenta_grey_mix;
        case colour_method::dubois:
            return green_magenta_dubois_mix;
        default:
            return green_magenta_colour_mix;
        }
    case anaglyph_glasses::amber_blue:
        switch (method) {
        case colour_method::half_colour:
            return amber_blue_half_colour_mix;
        case colour_method::grey:
            return amber_blue_grey_mix;
        case colour_method::dubois:
            return amber_blue_dubois_mix;
        default:
            return amber_blue_colour_mix;
        }
    case anaglyph_glasses::red_cyan:
        break;
    }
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
                const std::uint8_t* right, std::size_t count, mix_instructions allowed) {
    std::size_t done = 0;
#ifdef PLEXA_MIX_AVX2
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (has_avx2 && allowed == mix_instructions::best) {
        done = mix_sixteen_at_a_time_avx2(mix, out, left, right, count);
    }
#endif
#ifdef PLEXA_MIX_SSE2
    if (allowed != mix_instructions::one_by_one) {
        done += mix_sixteen_at_a_time(mix, out + done * 3, left + done * 3, right + done * 3,
                                      count - done);
    }
#endif
    mix_pixels_one_by_one(mix, out + done * 3, left + done * 3, right + done * 3, count - done);
}

} // namespace plexa
