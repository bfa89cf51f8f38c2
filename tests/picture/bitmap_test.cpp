/*
 * Pins down what the codecs rely on in Bitmap and the checked arithmetic: packed rows, a bounded
 * size, a buffer that is reused, and errors in place of wrapped numbers.
 */
#include "picture/bitmap.h"
#include "platform/core/checked_math.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <limits>

namespace plexa {
namespace {

TEST(bitmap, empty_picture_has_zero_size_and_no_rows) {
    Bitmap picture;
    EXPECT_EQ(picture.width(), 0);
    EXPECT_EQ(picture.height(), 0);
    EXPECT_THROW(picture.scan_line(0), error);
    picture.resize(5, 0);
    EXPECT_EQ(picture.width(), 0) << "a picture without rows is the empty picture";
}

TEST(bitmap, scan_line_outside_the_rows_is_refused_with_its_message) {
    Bitmap picture(4, 3);
    // The extreme values would overflow if an offset were computed before the range check.
    for (const int row :
         {-1, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        try {
            picture.scan_line(row);
            ADD_FAILURE() << "row " << row << " was accepted";
        } catch (const error& failure) {
            EXPECT_STREQ(failure.what(), "Scan line index out of range");
        }
    }
    // Rows lie back to back without padding: two rows of 4 pixels make 24 bytes.
    EXPECT_EQ(picture.scan_line(2) - picture.scan_line(0), 2 * 4 * 3);
}

TEST(bitmap, assign_is_an_independent_copy) {
    Bitmap original(2, 2);
    original.fill(7);
    Bitmap copy;
    copy.assign(original);
    original.scan_line(0)[0] = 99;
    EXPECT_EQ(copy.scan_line(0)[0], 7);
    EXPECT_EQ(copy.width(), 2);
    EXPECT_EQ(copy.height(), 2);
}

TEST(bitmap, resize_reuses_a_large_enough_buffer) {
    Bitmap picture(100, 100);
    const auto* buffer = picture.data();
    picture.resize(50, 60);
    EXPECT_EQ(picture.data(), buffer);
    // Shrinking must not forget the capacity, or growing back would allocate again.
    picture.resize(100, 100);
    EXPECT_EQ(picture.data(), buffer);
}

TEST(bitmap, sizes_beyond_the_limit_or_negative_are_refused) {
    Bitmap picture;
    EXPECT_THROW(picture.resize(-1, 5), error);
    // 2^29 pixels are refused, while exactly 2^28 are still allowed.
    EXPECT_THROW(picture.resize(1 << 15, 1 << 14), error);
    EXPECT_NO_THROW(picture.resize(1 << 14, 1 << 14));
}

TEST(checked_math, overflow_is_an_error_never_a_wrap) {
    constexpr auto top = std::numeric_limits<std::int32_t>::max();
    constexpr auto bottom = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(checked_add(top - 1, 1), top);
    EXPECT_EQ(checked_sub(bottom + 1, 1), bottom);
    // 46340 is the largest number whose square fits; 46341 squared is 2147488281, above
    // 2147483647.
    EXPECT_EQ(checked_mul(46340, 46340), 2147395600);
    EXPECT_THROW(checked_add(top, 1), error);
    EXPECT_THROW(checked_sub(bottom, 1), error);
    EXPECT_THROW(checked_mul(46341, 46341), error);
    // The lowest value has no positive counterpart in 32 bits.
    EXPECT_THROW(checked_neg(bottom), error);
    try {
        checked_add(top, top);
    } catch (const error& failure) {
        EXPECT_STREQ(failure.what(), "Integer overflow");
    }
}

} // namespace
} // namespace plexa
