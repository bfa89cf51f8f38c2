#include "compose/screen_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace plexa {

namespace {

inline std::uint8_t mean(unsigned a, unsigned b) {
    return static_cast<std::uint8_t>((a + b + 1) >> 1);
}

// Pixel `x` of a view's row: its own, or black past `count`.
inline const std::uint8_t* pixel_at(view_row view, std::int32_t x) {
    static constexpr std::uint8_t black[3] = {};
    return x < view.count ? view.pixels + static_cast<std::size_t>(x) * 3 : black;
}

} // namespace

picture_size screen_layout_size(viewing_layout layout, picture_size view) {
    const std::int32_t half_width = view.width / 2 + view.width % 2;
    const std::int32_t half_height = view.height / 2 + view.height % 2;
    switch (layout) {
    case viewing_layout::half_side_by_side:
        return {half_width * 2, view.height};
    case viewing_layout::half_over_under:
        return {view.width, half_height * 2};
    default:
        return view;
    }
}

void squeeze_row(std::uint8_t* out, view_row view, std::int32_t width) {
    // Pairs wholly inside the picture are averaged in one plain loop; the rest meet the black.
    const std::int32_t inside = std::min(view.count, width) / 2;
    const std::uint8_t* in = view.pixels;
    std::int32_t pair = 0;
    for (; pair < inside; ++pair, in += 6, out += 3) {
        out[0] = mean(in[0], in[3]);
        out[1] = mean(in[1], in[4]);
        out[2] = mean(in[2], in[5]);
    }
    for (std::int32_t x = inside * 2; x < width; x += 2, out += 3) {
        const std::uint8_t* a = pixel_at(view, x);
        const std::uint8_t* b = x + 1 < width ? pixel_at(view, x + 1) : a;
        out[0] = mean(a[0], b[0]);
        out[1] = mean(a[1], b[1]);
        out[2] = mean(a[2], b[2]);
    }
}

void average_row_into(std::uint8_t* out, view_row view, std::int32_t width) {
    const std::size_t inside = static_cast<std::size_t>(std::min(view.count, width)) * 3;
    for (std::size_t i = 0; i < inside; ++i) {
        out[i] = mean(out[i], view.pixels[i]);
    }
    for (std::size_t i = inside; i < static_cast<std::size_t>(width) * 3; ++i) {
        out[i] = mean(out[i], 0);
    }
}

void alternate_pixels(std::uint8_t* out, view_row even, view_row odd, std::int32_t width) {
    // Pairs of pixels both views have are copied without asking which view or whether black.
    const std::int32_t both = std::min({even.count, odd.count, width});
    std::int32_t x = 0;
    for (; x + 1 < both; x += 2, out += 6) {
        const std::size_t at = static_cast<std::size_t>(x) * 3;
        std::memcpy(out, even.pixels + at, 3);
        std::memcpy(out + 3, odd.pixels + at + 3, 3);
    }
    for (; x < width; ++x, out += 3) {
        std::memcpy(out, pixel_at(x % 2 == 0 ? even : odd, x), 3);
    }
}

} // namespace plexa
