// mix_pixels's vector loop for processors with AVX2, compiled for them alone and chosen at run
// time: twice as many pixels per instruction as with SSE2.
#include "compose/channel_mix_avx2.h"

#include "compose/mix_kernel.h"

#include <immintrin.h>

namespace plexa {

namespace {

struct avx2 {
    using vec = __m256i;
    static vec add32(vec a, vec b) { return _mm256_add_epi32(a, b); }
    static vec madd16(vec a, vec b) { return _mm256_madd_epi16(a, b); }
    static vec shift_right32(vec a) { return _mm256_srai_epi32(a, channel_mix_shift); }
    static vec pack32(vec a, vec b) { return _mm256_packs_epi32(a, b); }
    static vec unpack_low16(vec a, vec b) { return _mm256_unpacklo_epi16(a, b); }
    static vec unpack_high16(vec a, vec b) { return _mm256_unpackhi_epi16(a, b); }
    static vec splat32(std::int32_t value) { return _mm256_set1_epi32(value); }
    template <int in_a, int in_b, int in_c> static vec pick(vec a, vec b, vec c) {
        return _mm256_blend_epi16(_mm256_blend_epi16(a, b, lane_bits(in_b)), c, lane_bits(in_c));
    }
    // In each half, lanes 0, 3, 6 from `first` on, every third one.
    static constexpr int lane_bits(int first) {
        return first == 0 ? 0b01001001 : first == 1 ? 0b10010010 : 0b00100100;
    }
    // Byte alignment and 32-bit shuffles work within each half, as the groups need.
    static vec rotate_down_one(vec v) { return _mm256_alignr_epi8(v, v, 2); }
    static vec rotate_up_one(vec v) { return _mm256_alignr_epi8(v, v, 14); }
    static vec rotate_down_two(vec v) { return _mm256_shuffle_epi32(v, _MM_SHUFFLE(0, 3, 2, 1)); }
    static vec rotate_up_two(vec v) { return _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 1, 0, 3)); }
};

using avx2_lanes = mix_kernel<avx2>::lanes;

// Sixteen pixels, 48 bytes, as two groups of eight: bytes 0-23 in the low halves, 24-47 in the
// high ones.
avx2_lanes load_sixteen(const std::uint8_t* bytes) {
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32));
    return {_mm256_cvtepu8_epi16(_mm_unpacklo_epi64(x0, _mm_srli_si128(x1, 8))),
            _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(_mm_srli_si128(x0, 8), x2)),
            _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(_mm_slli_si128(x1, 8), x2))};
}

void store_sixteen(std::uint8_t* bytes, const avx2_lanes& v) {
    const __m256i ab = _mm256_packus_epi16(v.a, v.b);
    const __m256i cc = _mm256_packus_epi16(v.c, v.c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm256_castsi256_si128(ab));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + 16), _mm256_castsi256_si128(cc));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 24), _mm256_extracti128_si256(ab, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + 40), _mm256_extracti128_si256(cc, 1));
}

} // namespace

std::size_t mix_sixteen_at_a_time_avx2(const channel_mix& mix, std::uint8_t* out,
                                       const std::uint8_t* left, const std::uint8_t* right,
                                       std::size_t count) {
    const mix_kernel<avx2> kernel(mix);
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        const std::size_t at = done * 3;
        store_sixteen(out + at, kernel.mix(load_sixteen(left + at), load_sixteen(right + at)));
    }
    return done;
}

} // namespace plexa
