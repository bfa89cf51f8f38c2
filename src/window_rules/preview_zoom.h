#pragma once

#include <cstdint>

namespace plexa {

// The large preview's zoom and pan, apart from any widget. Sizes and points are in device
// pixels (what the screen shows, the scale factor applied), so that "100 %" puts one picture
// pixel on one screen pixel. The picture is drawn from the view's top left corner: fitted, as
// large as the view allows with its proportions kept, or at a scale with a picture point at
// that corner.

struct preview_size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct preview_zoom {
    bool fit = true;
    double scale = 1.0;  // device pixels per picture pixel, when not fitted
    double origin_x = 0; // picture coordinates at the view's top left corner, when not fitted
    double origin_y = 0;

    friend bool operator==(const preview_zoom&, const preview_zoom&) = default;
};

// One axis of what is on show: device pixel d (0 at the view's edge) shows the picture at
// coordinate origin + (d + 0.5) / scale, over the first `shown` device pixels.
struct preview_axis {
    std::int32_t picture = 0; // the picture's size on this axis
    std::int32_t shown = 0;
    double origin = 0;
    double scale = 1;
    bool fitted = false;
};

struct preview_frame {
    preview_axis x;
    preview_axis y;
};

// Where the picture stands in the view and at what scale.
preview_frame frame_of(const preview_zoom& zoom, preview_size picture, preview_size view);

// The picture pixel device pixel `device` shows, sampled at its centre; a fitted axis is worked
// out in whole numbers, so every display pixel of a fitted picture is exact.
std::int32_t picture_pixel(const preview_axis& axis, std::int32_t device);

// The picture coordinate under a device point (a fraction inside a pixel).
double picture_coordinate(const preview_axis& axis, double device);

// Device pixels per picture pixel as shown; fitted, the smaller of the two axes' scales.
double shown_scale(const preview_zoom& zoom, preview_size picture, preview_size view);

// The zoom steps, from far out to far in; 1 is "100 %".
inline constexpr double zoom_steps[] = {1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3,
                                        1.0 / 2,  2.0 / 3,  1.0,     1.5,     2.0,     3.0,
                                        4.0,      6.0,      8.0,     12.0,    16.0,    32.0};

// A scale as far into the view as the picture allows: one whose picture is smaller than the view
// stands at the top left corner, as a fitted one does; a larger one keeps the view covered.
preview_zoom clamped(preview_zoom zoom, preview_size picture, preview_size view);

// `scale` with the picture point under the device point (x, y) kept there.
preview_zoom zoomed_to(const preview_zoom& zoom, double scale, preview_size picture,
                       preview_size view, double x, double y);

// One zoom step in or out about a device point. Zooming out past the fitted scale fits; a
// picture smaller than the view, fitted larger than life, zooms out to 100 % and no further.
preview_zoom zoomed_in(const preview_zoom& zoom, preview_size picture, preview_size view, double x,
                       double y);
preview_zoom zoomed_out(const preview_zoom& zoom, preview_size picture, preview_size view, double x,
                        double y);

// Fitted becomes 100 % about a device point; anything else becomes fitted.
preview_zoom toggled(const preview_zoom& zoom, preview_size picture, preview_size view, double x,
                     double y);

// The picture dragged by (dx, dy) device pixels; a fitted picture does not move.
preview_zoom panned(const preview_zoom& zoom, preview_size picture, preview_size view, double dx,
                    double dy);

} // namespace plexa
