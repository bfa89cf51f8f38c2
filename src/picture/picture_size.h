#pragma once

#include <cstdint>

namespace plexa {

// A picture's width and height in pixels.
struct picture_size {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const picture_size&, const picture_size&) = default;
};

} // namespace plexa
