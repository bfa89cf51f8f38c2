/*
 * Keeps the last resampled pair and reuses it while the digests of both source pictures and the
 * resampling stay the same. compose_resampled_view decides whether the cache is used, emptied or
 * bypassed; correct must run before left() and right() are read, as it may replace what they refer
 * to.
 */
#include "align/resampled_pair_cache.h"

#include "platform/core/parallel.h"

#include <cstring>

namespace plexa {

namespace {

// A 64-bit digest of the size and every byte: reading a camera picture once is a small part of
// what resampling it costs.
std::uint64_t content_print(const Bitmap& picture) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    // Width fills the upper half and height the lower, so 4000 x 3000 and 3000 x 4000 start
    // differently even with equal bytes.
    std::uint64_t print = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(picture.width())) << 32) ^
                          static_cast<std::uint32_t>(picture.height());
    const std::uint8_t* bytes = picture.data();
    const std::size_t count = picture.byte_count();
    // Four lanes, so that the multiplications do not wait for each other.
    std::uint64_t lanes[4] = {print, print ^ 1, print ^ 2, print ^ 3};
    std::size_t at = 0;
    // Each round takes 32 bytes, eight per lane; of 100 bytes, three rounds take 96 and the loop
    // below feeds the last 4 to lane 0.
    for (; at + 32 <= count; at += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at + lane * 8, 8);
            lanes[lane] = (lanes[lane] ^ word) * multiplier;
            lanes[lane] ^= lanes[lane] >> 29;
        }
    }
    for (; at < count; ++at) {
        lanes[0] = (lanes[0] ^ bytes[at]) * multiplier;
    }
    for (const std::uint64_t lane : lanes) {
        print = (print ^ lane) * multiplier;
        print ^= print >> 32;
    }
    return print;
}

} // namespace

void resampled_pair_cache::correct(const Bitmap& left, const Bitmap& right,
                                   const pair_resampling& resampling) {
    std::uint64_t prints[2] = {0, 0};
    // Each side writes only its own slot, so the two need no lock.
    run_in_parallel(2, processor_count(), [&](std::size_t side) {
        prints[side] = content_print(side == 0 ? left : right);
    });
    if (filled_ && prints[0] == left_print_ && prints[1] == right_print_ &&
        resampling == correction_) {
        return;
    }
    filled_ = false; // until the new pair is made: a failure leaves nothing to reuse
    apply_resampling(left, right, resampling, left_, right_);
    ++resamplings_;
    left_print_ = prints[0];
    right_print_ = prints[1];
    correction_ = resampling;
    filled_ = true;
}

// The prints stay behind, but with filled_ false the next correct resamples whatever they hold.
void resampled_pair_cache::release() {
    filled_ = false;
    left_ = Bitmap();
    right_ = Bitmap();
}

void compose_resampled_view(const Bitmap& left, const Bitmap& right,
                            const pair_resampling& resampling, layer_corrections& corrections,
                            Bitmap& result, const view_style& style, resampled_pair_cache* cache) {
    if (cache == nullptr) {
        compose_resampled_view(left, right, resampling, corrections, result, style);
        return;
    }
    // Checked before the cache is touched, so a pair needing only shifts is neither digested nor
    // copied, and the memory of an earlier pair is freed.
    if (!needs_resampling(resampling, right.width(), right.height())) {
        cache->release();
        compose_view(left, right, corrections, result, style);
        return;
    }
    cache->correct(left, right, resampling);
    compose_view(cache->left(), cache->right(), corrections, result, style);
}

} // namespace plexa
