#pragma once

#include "align/pair_resampling.h"
#include "picture/bitmap.h"

#include <cstdint>

namespace plexa {

// The last pair corrected by resampling, kept so that composing the same pictures with the same
// resampling again (every nudge of an aligned pair in the window) costs a look at the pictures
// instead of resampling a camera picture anew. The pictures are recognised by their content, so
// whatever loads, swaps or edits them in place, a changed picture is never composed from an old
// copy.
class resampled_pair_cache {
public:
    // The pair as apply_resampling makes it, resampled only when the pictures or the
    // resampling differ from the last call's.
    void correct(const Bitmap& left, const Bitmap& right, const pair_resampling& resampling);

    // Lets go of the pair kept.
    void release();

    const Bitmap& left() const { return left_; }
    const Bitmap& right() const { return right_; }
    // How many times the pair has been resampled.
    int resamplings() const { return resamplings_; }

private:
    bool filled_ = false;
    std::uint64_t left_print_ = 0;
    std::uint64_t right_print_ = 0;
    pair_resampling correction_{};
    Bitmap left_;
    Bitmap right_;
    int resamplings_ = 0;
};

// Composes as compose_resampled_view does, the corrected pair taken from `cache` when there is
// one; a pair that needs no resampling lets go of what the cache kept.
void compose_resampled_view(const Bitmap& left, const Bitmap& right,
                            const pair_resampling& resampling, layer_corrections& corrections,
                            Bitmap& result, const view_style& style, resampled_pair_cache* cache);

} // namespace plexa
