#include "window_rules/preview_zoom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace plexa {

namespace {

// Scales that differ by less than this are one step: the steps are far apart, and a fitted
// scale that lands on one must not count as lying between two.
constexpr double step_tolerance = 1e-9;

bool empty(preview_size size) {
    return size.width <= 0 || size.height <= 0;
}

preview_axis zoomed_axis(std::int32_t picture, std::int32_t view, double origin, double scale) {
    // Device pixel d shows the picture while origin + (d + 0.5) / scale < picture.
    const double reach = std::ceil((picture - origin) * scale - 0.5);
    const auto shown = static_cast<std::int32_t>(std::clamp(reach, 0.0, static_cast<double>(view)));
    return {picture, shown, origin, scale, false};
}

preview_axis fitted_axis(std::int32_t picture, std::int32_t shown) {
    return {picture, shown, 0, static_cast<double>(shown) / picture, true};
}

double fitted_scale(preview_size picture, preview_size view) {
    const preview_frame frame = frame_of(preview_zoom{}, picture, view);
    return std::min(frame.x.scale, frame.y.scale);
}

double clamped_origin(double origin, std::int32_t picture, std::int32_t view, double scale) {
    const double room = picture - view / scale;
    if (room <= 0) {
        return 0;
    }
    return std::clamp(origin, 0.0, room);
}

} // namespace

preview_frame frame_of(const preview_zoom& zoom, preview_size picture, preview_size view) {
    if (empty(picture) || empty(view)) {
        return {};
    }
    if (zoom.fit) {
        // Compares the picture's proportions with the view's without rounding.
        const std::int64_t wide = std::int64_t{picture.width} * view.height;
        const std::int64_t tall = std::int64_t{picture.height} * view.width;
        if (wide >= tall) {
            const auto height =
                static_cast<std::int32_t>(std::max<std::int64_t>(1, tall / picture.width));
            return {fitted_axis(picture.width, view.width), fitted_axis(picture.height, height)};
        }
        const auto width =
            static_cast<std::int32_t>(std::max<std::int64_t>(1, wide / picture.height));
        return {fitted_axis(picture.width, width), fitted_axis(picture.height, view.height)};
    }
    return {zoomed_axis(picture.width, view.width, zoom.origin_x, zoom.scale),
            zoomed_axis(picture.height, view.height, zoom.origin_y, zoom.scale)};
}

std::int32_t picture_pixel(const preview_axis& axis, std::int32_t device) {
    if (axis.picture <= 0) {
        return 0;
    }
    std::int64_t pixel;
    if (axis.fitted) {
        pixel = (2 * std::int64_t{device} + 1) * axis.picture / (2 * std::int64_t{axis.shown});
    } else {
        pixel = static_cast<std::int64_t>(std::floor(axis.origin + (device + 0.5) / axis.scale));
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pixel, 0, axis.picture - 1));
}

double picture_coordinate(const preview_axis& axis, double device) {
    return axis.origin + device / axis.scale;
}

double shown_scale(const preview_zoom& zoom, preview_size picture, preview_size view) {
    return zoom.fit ? fitted_scale(picture, view) : zoom.scale;
}

preview_zoom clamped(preview_zoom zoom, preview_size picture, preview_size view) {
    if (zoom.fit) {
        return preview_zoom{};
    }
    zoom.scale = std::clamp(zoom.scale, zoom_steps[0], zoom_steps[std::size(zoom_steps) - 1]);
    zoom.origin_x = clamped_origin(zoom.origin_x, picture.width, view.width, zoom.scale);
    zoom.origin_y = clamped_origin(zoom.origin_y, picture.height, view.height, zoom.scale);
    return zoom;
}

preview_zoom zoomed_to(const preview_zoom& zoom, double scale, preview_size picture,
                       preview_size view, double x, double y) {
    if (empty(picture) || empty(view)) {
        return clamped({false, scale, 0, 0}, picture, view);
    }
    const preview_frame frame = frame_of(zoom, picture, view);
    const double at_x = picture_coordinate(frame.x, x);
    const double at_y = picture_coordinate(frame.y, y);
    return clamped({false, scale, at_x - x / scale, at_y - y / scale}, picture, view);
}

preview_zoom zoomed_in(const preview_zoom& zoom, preview_size picture, preview_size view, double x,
                       double y) {
    const double now = shown_scale(zoom, picture, view);
    const auto* next = std::find_if(std::begin(zoom_steps), std::end(zoom_steps),
                                    [&](double step) { return step > now * (1 + step_tolerance); });
    const double scale = next == std::end(zoom_steps) ? *std::prev(next) : *next;
    return zoomed_to(zoom, scale, picture, view, x, y);
}

preview_zoom zoomed_out(const preview_zoom& zoom, preview_size picture, preview_size view, double x,
                        double y) {
    const double now = shown_scale(zoom, picture, view);
    const double fitted = fitted_scale(picture, view);
    const auto below = std::find_if(std::rbegin(zoom_steps), std::rend(zoom_steps),
                                    [&](double step) { return step < now * (1 - step_tolerance); });
    if (below == std::rend(zoom_steps)) {
        return zoom;
    }
    // Out of a close look the way back ends fitted. A picture smaller than the view is fitted
    // larger than life, so there the way out goes on to 100 % and ends there.
    if (fitted <= 1) {
        if (*below <= fitted * (1 + step_tolerance)) {
            return preview_zoom{};
        }
        return zoomed_to(zoom, *below, picture, view, x, y);
    }
    return zoomed_to(zoom, std::max(*below, 1.0), picture, view, x, y);
}

preview_zoom toggled(const preview_zoom& zoom, preview_size picture, preview_size view, double x,
                     double y) {
    if (zoom.fit) {
        return zoomed_to(zoom, 1.0, picture, view, x, y);
    }
    return preview_zoom{};
}

preview_zoom panned(const preview_zoom& zoom, preview_size picture, preview_size view, double dx,
                    double dy) {
    if (zoom.fit) {
        return zoom;
    }
    preview_zoom moved = zoom;
    moved.origin_x -= dx / zoom.scale;
    moved.origin_y -= dy / zoom.scale;
    return clamped(moved, picture, view);
}

} // namespace plexa
