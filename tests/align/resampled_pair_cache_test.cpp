#include "align/resampled_pair_cache.h"
#include "compose/composer.h"
#include "stereo_scene_support.h"

#include <gtest/gtest.h>

namespace plexa {
namespace {

// A nudge of an aligned pair composes it again from the pair the cache kept; whatever changed
// since (one pixel of a picture, the resampling) makes it resample, and the anaglyph is always
// the one composing without a cache gives.
TEST(resampled_pair_cache, composes_as_without_it_and_resamples_only_what_changed) {
    testing::stereo_pair pair = testing::make_pair(320, 240, {});
    pair_resampling turned;
    turned.rotation_degrees = 1.5;
    const view_style style{anaglyph_glasses::red_cyan, colour_method::colour,
                           viewing_layout::anaglyph};
    resampled_pair_cache cache;

    const auto expect_as_without_cache = [&](const pair_resampling& resampling,
                                             layer_corrections corrections) {
        layer_corrections plain_corrections = corrections;
        Bitmap plain;
        compose_resampled_view(pair.left, pair.right, resampling, plain_corrections, plain,
                               style);
        Bitmap cached;
        compose_resampled_view(pair.left, pair.right, resampling, corrections, cached, style,
                               &cache);
        EXPECT_EQ(cached, plain);
        EXPECT_EQ(corrections, plain_corrections);
    };

    expect_as_without_cache(turned, {});
    EXPECT_EQ(cache.resamplings(), 1);
    expect_as_without_cache(turned, {2, 0, -3, 1}); // a nudge
    EXPECT_EQ(cache.resamplings(), 1);

    pair.right.scan_line(120)[3 * 160] ^= 0xFF; // the same size, the same buffer
    expect_as_without_cache(turned, {2, 0, -3, 1});
    EXPECT_EQ(cache.resamplings(), 2);

    turned.scale = 1.01;
    expect_as_without_cache(turned, {2, 0, -3, 1});
    EXPECT_EQ(cache.resamplings(), 3);

    // Reset: nothing to resample, and nothing kept.
    expect_as_without_cache({}, {});
    EXPECT_EQ(cache.resamplings(), 3);
    EXPECT_TRUE(cache.left().empty());
    EXPECT_TRUE(cache.right().empty());
}

} // namespace
} // namespace plexa
