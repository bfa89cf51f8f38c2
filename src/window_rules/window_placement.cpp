#include "window_rules/window_placement.h"

#include "platform/core/checked_math.h"
#include "platform/core/paths.h"

#include <algorithm>

namespace plexa {

namespace {

std::int32_t centred(std::int32_t outer, std::int32_t inner) {
    return checked_sub(outer, inner) / 2;
}

std::int64_t overlap(std::int32_t start_a, std::int32_t size_a, std::int32_t start_b,
                     std::int32_t size_b) {
    const std::int64_t start = std::max<std::int64_t>(start_a, start_b);
    const std::int64_t end =
        std::min(std::int64_t{start_a} + size_a, std::int64_t{start_b} + size_b);
    return std::max<std::int64_t>(end - start, 0);
}

// Distance between two ranges along one axis, 0 when they touch or overlap.
std::int64_t gap(std::int32_t start_a, std::int32_t size_a, std::int32_t start_b,
                 std::int32_t size_b) {
    const std::int64_t end_a = std::int64_t{start_a} + size_a;
    const std::int64_t end_b = std::int64_t{start_b} + size_b;
    return std::max<std::int64_t>({start_b - end_a, start_a - end_b, 0});
}

// A stored size is taken only when it is positive: no window is smaller, and the size
// acceptance's arithmetic on a size near the smallest integer would overflow.
std::optional<std::int32_t> usable_size(std::optional<std::int32_t> size) {
    return size && *size > 0 ? size : std::nullopt;
}

// A stored edge is taken only when the opposite edge it gives the window fits 32 bits; every
// later step (keeping the window on its monitor, the mode switch) reckons with that edge.
std::optional<std::int32_t> usable_edge(std::optional<std::int32_t> edge, std::int32_t size) {
    return edge && fits_int32(std::int64_t{*edge} + size) ? edge : std::nullopt;
}

// A size no larger than `room`, when the system tells the room.
std::optional<std::int32_t> fitted(std::optional<std::int32_t> size, std::int32_t room) {
    return size && room > 0 ? std::min(*size, room) : size;
}

} // namespace

window_settings load_window_settings(const stored_settings& stored,
                                     const placement_environment& environment) {
    window_settings settings;
    settings.load_folder = stored.load_path.value_or(environment.load_folder);
    settings.path_edit_text = with_final_separator(settings.load_folder);

    auto accepted = [&](std::int32_t width, std::int32_t height) {
        return !environment.size_accepted || environment.size_accepted(width, height);
    };
    const auto& monitors = environment.monitors;
    const auto monitor_count = static_cast<std::int64_t>(monitors.size());
    settings.monitor_index = stored.monitor.value_or(-1);
    const monitor_info* monitor = nullptr;
    if (settings.monitor_index >= 0 && settings.monitor_index < monitor_count) {
        monitor = &monitors[static_cast<std::size_t>(settings.monitor_index)];
    } else {
        const auto primary = std::find_if(monitors.begin(), monitors.end(),
                                          [](const monitor_info& m) { return m.primary; });
        if (primary != monitors.end()) {
            monitor = &*primary;
            settings.monitor_index = static_cast<std::int32_t>(primary - monitors.begin());
        }
    }
    // A stored size larger than the room the monitor leaves for windows is cut to that room:
    // a window so large would open with its title bar off the monitor, and only a window
    // that fits can be kept on it.
    const screen_rect room =
        monitor ? work_area_of(*monitor)
                : screen_rect{0, 0, environment.screen_width, environment.screen_height};
    screen_rect window = environment.window;
    const auto height = fitted(usable_size(stored.height), room.height);
    if (height && accepted(window.width, *height)) {
        window.height = *height;
    }
    const auto width = fitted(usable_size(stored.width), room.width);
    if (width && accepted(*width, window.height)) {
        window.width = *width;
    }

    // Only the size counts here; keep_on_monitor brings the window to a monitor that does not
    // stand at 0, 0.
    const std::int32_t area_width = monitor ? monitor->rect.width : environment.screen_width;
    const std::int32_t area_height = monitor ? monitor->rect.height : environment.screen_height;
    window.left =
        usable_edge(stored.left, window.width).value_or(centred(area_width, window.width));
    window.top =
        usable_edge(stored.top, window.height).value_or(centred(area_height, window.height));
    settings.maximised = stored.maximised;

    settings.window = monitor ? keep_on_monitor(window, monitor->rect) : window;
    return settings;
}

screen_rect keep_on_monitor(const screen_rect& window, const screen_rect& monitor) {
    screen_rect moved = window;
    const std::int32_t monitor_right = checked_add(monitor.left, monitor.width);
    const std::int32_t monitor_bottom = checked_add(monitor.top, monitor.height);
    if (monitor_right < checked_add(window.left, window.width)) {
        moved.left = checked_sub(monitor_right, window.width);
    }
    // Tested after the move above, so that a window wider than the monitor keeps its left
    // edge, and with it the title bar's system menu, on the monitor.
    if (monitor.left > moved.left) {
        moved.left = monitor.left;
    }
    if (monitor_bottom < checked_add(window.top, window.height)) {
        moved.top = checked_sub(monitor_bottom, window.height);
    }
    // The title bar stays on the monitor even when the window is higher than it.
    if (monitor.top > moved.top) {
        moved.top = monitor.top;
    }
    return moved;
}

std::int32_t monitor_for_window(const screen_rect& window,
                                const std::vector<monitor_info>& monitors) {
    std::int32_t best = -1;
    std::int64_t best_area = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i].rect;
        const std::int64_t area = overlap(window.left, window.width, m.left, m.width) *
                                  overlap(window.top, window.height, m.top, m.height);
        if (area > best_area) {
            best_area = area;
            best = static_cast<std::int32_t>(i);
        }
    }
    if (best >= 0) {
        return best;
    }
    double best_distance = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i].rect;
        // A gap can reach 2^33, so its square only fits a double.
        const auto dx = static_cast<double>(gap(window.left, window.width, m.left, m.width));
        const auto dy = static_cast<double>(gap(window.top, window.height, m.top, m.height));
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

settings_to_save make_settings_to_save(const std::string& path_edit_text, const screen_rect& window,
                                       bool maximised, const std::vector<monitor_info>& monitors) {
    settings_to_save saved;
    saved.load_path = path_edit_text;
    saved.monitor = monitor_for_window(window, monitors);
    if (!maximised) {
        saved.geometry = window;
    }
    saved.maximised = maximised;
    return saved;
}

} // namespace plexa
