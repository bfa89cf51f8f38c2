/*
 * Does 32-bit arithmetic in 64 bits, where no single sum, difference, product or negation of two
 * such numbers can overflow, and throws overflow_error when the result does not fit back.
 */
#pragma once

#include "platform/core/error.h"

#include <cstdint>
#include <limits>

namespace plexa {

// Sizes, positions, corrections and indices never wrap: an overflow is reported instead.
inline bool fits_int32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

inline std::int32_t checked_narrow(std::int64_t value) {
    if (!fits_int32(value)) {
        throw overflow_error();
    }
    return static_cast<std::int32_t>(value);
}

inline std::int32_t checked_add(std::int32_t a, std::int32_t b) {
    return checked_narrow(std::int64_t{a} + b);
}

inline std::int32_t checked_sub(std::int32_t a, std::int32_t b) {
    return checked_narrow(std::int64_t{a} - b);
}

inline std::int32_t checked_mul(std::int32_t a, std::int32_t b) {
    return checked_narrow(std::int64_t{a} * b);
}

// Only -2147483648 throws, since 2147483648 is one above the largest value; widening comes before
// the minus sign because negating it in 32 bits would be undefined.
inline std::int32_t checked_neg(std::int32_t a) {
    return checked_narrow(-std::int64_t{a});
}

} // namespace plexa
