#pragma once

// The vector arithmetic of mix_pixels, written once for every instruction set: each including
// file compiles it for its own, so everything here stays private to that file.

#include "compose/channel_mix.h"

#include <cstdint>

namespace plexa {
namespace {

// Eight pixels widened to 16 bits fill three vectors, a, b and c, with the channels taking turns.
// Masking out one channel from each and merging gives a vector of that channel for all eight
// pixels, though in a shuffled order; green's and red's orders are blue's rotated by one and two
// lanes, so rotating them lines the pixels up again. Merging works backwards the same way.
// Wider vectors hold one such group of eight in each 128-bit half.
template <typename V> class mix_kernel {
public:
    using vec = typename V::vec;
    struct lanes {
        vec a, b, c;
    };

    explicit mix_kernel(const channel_mix& mix)
        : rounding_(V::splat32(std::int32_t{1} << (channel_mix_shift - 1))) {
        // The six source channels go in pairs to the multiply-add: (left blue, left green),
        // (left red, right blue), (right green, right red).
        for (int channel = 0; channel < 3; ++channel) {
            pair_[channel][0] = both(mix.left[channel][0], mix.left[channel][1]);
            pair_[channel][1] = both(mix.left[channel][2], mix.right[channel][0]);
            pair_[channel][2] = both(mix.right[channel][1], mix.right[channel][2]);
        }
    }

    // 16-bit results, which packing with unsigned saturation clamps to 0..255.
    lanes mix(const lanes& left, const lanes& right) const {
        return merge(mix_planes(split(left), split(right)));
    }

private:
    struct planes {
        vec blue, green, red;
    };

    static vec both(std::int16_t low, std::int16_t high) {
        return V::splat32(
            static_cast<std::int32_t>(static_cast<std::uint16_t>(low) |
                                      (std::uint32_t{static_cast<std::uint16_t>(high)} << 16)));
    }

    // V::pick<a, b, c> takes the lanes numbered a, a + 3, ... (mod 8) from its first vector, those
    // from b on from the second, those from c on from the third.
    planes split(const lanes& v) const {
        return {V::template pick<0, 1, 2>(v.a, v.b, v.c),
                V::rotate_down_one(V::template pick<1, 2, 0>(v.a, v.b, v.c)),
                V::rotate_down_two(V::template pick<2, 0, 1>(v.a, v.b, v.c))};
    }

    lanes merge(const planes& p) const {
        const vec green = V::rotate_up_one(p.green);
        const vec red = V::rotate_up_two(p.red);
        return {V::template pick<0, 1, 2>(p.blue, green, red),
                V::template pick<1, 2, 0>(p.blue, green, red),
                V::template pick<2, 0, 1>(p.blue, green, red)};
    }

    vec sum(int channel, const vec (&sources)[3]) const {
        vec total = rounding_;
        for (int pair = 0; pair < 3; ++pair) {
            total = V::add32(total, V::madd16(sources[pair], pair_[channel][pair]));
        }
        return V::shift_right32(total);
    }

    planes mix_planes(const planes& left, const planes& right) const {
        const vec low[3] = {V::unpack_low16(left.blue, left.green),
                            V::unpack_low16(left.red, right.blue),
                            V::unpack_low16(right.green, right.red)};
        const vec high[3] = {V::unpack_high16(left.blue, left.green),
                             V::unpack_high16(left.red, right.blue),
                             V::unpack_high16(right.green, right.red)};
        return {V::pack32(sum(0, low), sum(0, high)), V::pack32(sum(1, low), sum(1, high)),
                V::pack32(sum(2, low), sum(2, high))};
    }

    vec pair_[3][3];
    vec rounding_;
};

} // namespace
} // namespace plexa
