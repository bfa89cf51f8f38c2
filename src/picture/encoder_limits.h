#pragma once

#include "picture/bitmap.h"

#include <cstdint>

namespace plexa {

// What the encoders of fixed-size formats check before they start, so that a picture they cannot
// hold fails with a message that names the limit instead of coming out corrupt.

// Fails with "A KIND picture is at most N x N pixels, not W x H" when a side of `picture` is
// longer than `max_side`.
void check_side_limit(const Bitmap& picture, std::int32_t max_side, const char* kind);

// Fails unless the two views of a wiggle are of one size and not empty, then checks that size
// against `max_side` as check_side_limit does.
void check_wiggle_views(const Bitmap& left, const Bitmap& right, std::int32_t max_side,
                        const char* kind);

} // namespace plexa
