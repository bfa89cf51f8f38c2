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
    // The part not taken by task bars and docks; empty when the system tells none, and then the
    // whole rectangle.
    screen_rect work_area{};
};

inline screen_rect work_area_of(const monitor_info& monitor) {
    const screen_rect& area = monitor.work_area;
    return area.width > 0 && area.height > 0 ? area : monitor.rect;
}

} // namespace plexa
