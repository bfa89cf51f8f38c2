#pragma once

#include <cstdint>

namespace plexa {

// Rectangles are outer ones (frame included) in screen pixels; a monitor's is its full area,
// task bar included.
struct screen_rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const screen_rect&, const screen_rect&) = default;
};

struct monitor_info {
    screen_rect rect;
    bool primary = false;
};

} // namespace plexa
