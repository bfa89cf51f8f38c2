#include "compose/composer.h"

#include "compose/area_downscale.h"
#include "compose/channel_mix.h"
#include "compose/screen_rows.h"
#include "platform/core/checked_math.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace plexa {

namespace {

// The span of layer positions one axis's corrections reach.
struct axis_marks {
    std::int32_t low = 0;
    std::int32_t high = 0;
};

// Widens `marks` to take in `value`. Run from {0, 0} with the red and then the cyan correction,
// it keeps zero inside the span unless both lie on the same side and cyan is the farther one.
void track_range(axis_marks& marks, std::int32_t value) {
    if (value < marks.low) {
        if (marks.high == 0 && marks.low < 0) {
            marks.high = marks.low;
        }
        marks.low = value;
    } else if (value > marks.high) {
        if (marks.low == 0 && marks.high > 0) {
            marks.low = marks.high;
        }
        marks.high = value;
    }
}

// One axis worked out: the result's size on it (below 0 when nothing is left) and its high mark.
struct axis_outcome {
    std::int32_t size = 0;
    std::int32_t high = 0;
};

// Tracks one axis's corrections and, when their span excludes zero, moves both (and the span)
// so that it ends at zero. Returns how far they moved, which the working size loses. Only the
// corrections decide this, never the pictures.
std::int32_t rebase_axis(axis_marks& marks, std::int32_t& red, std::int32_t& cyan) {
    track_range(marks, red);
    track_range(marks, cyan);
    if (marks.high < 0) {
        const std::int32_t shift = checked_neg(marks.high);
        red = checked_add(red, shift);
        cyan = checked_add(cyan, shift);
        marks.low = checked_add(marks.low, shift);
        marks.high = 0;
        return shift;
    }
    if (marks.low > 0) {
        const std::int32_t shift = marks.low;
        red = checked_sub(red, shift);
        cyan = checked_sub(cyan, shift);
        marks.high = checked_sub(marks.high, shift);
        marks.low = 0;
        return shift;
    }
    return 0;
}

axis_outcome settle_axis(std::int32_t working_size, std::int32_t& red, std::int32_t& cyan) {
    axis_marks marks;
    const std::int32_t shift = rebase_axis(marks, red, cyan);
    std::int32_t size = checked_sub(working_size, shift);

    // Marks on both sides of zero cost one pixel more than their distance; the test is a
    // multiplication, so marks too far apart for it are an overflow like any other.
    const std::int32_t spread = checked_sub(marks.high, marks.low);
    if (checked_mul(marks.low, marks.high) != 0) {
        size = checked_sub(size, checked_add(spread, 1));
    } else {
        size = checked_sub(size, spread);
    }
    return {size, marks.high};
}

// The width is settled before the height is worked out, so that an overflow there still leaves
// it set. Only as many rows as the current buffer holds are kept for the meantime: this interim
// size must neither allocate nor pass the picture size limit.
void set_result_width(Bitmap& result, std::int32_t width) {
    if (width <= 0) {
        result.resize(0, 0);
        return;
    }
    const std::int64_t rows_held = std::int64_t{result.width()} * result.height() / width;
    result.resize(width,
                  static_cast<std::int32_t>(std::min<std::int64_t>(result.height(), rows_held)));
}

// Red from `left`, green and blue from `right`, for `count` pixels. Eight pixels are three
// 64-bit words with the red bytes at fixed places, so whole words are blended with a mask
// instead of moving bytes one by one.
void blend_pixels(std::uint8_t* out, const std::uint8_t* left, const std::uint8_t* right,
                  std::size_t count) {
    std::size_t done = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t red_masks[3] = {0x0000FF0000FF0000, 0x00FF0000FF0000FF,
                                                0xFF0000FF0000FF00};
        for (; done + 8 <= count; done += 8) {
            const std::size_t at = done * 3;
            for (std::size_t word = 0; word < 3; ++word) {
                std::uint64_t red_part;
                std::uint64_t cyan_part;
                std::memcpy(&red_part, left + at + word * 8, 8);
                std::memcpy(&cyan_part, right + at + word * 8, 8);
                const std::uint64_t mixed =
                    (red_part & red_masks[word]) | (cyan_part & ~red_masks[word]);
                std::memcpy(out + at + word * 8, &mixed, 8);
            }
        }
    }
    for (; done < count; ++done) {
        const std::size_t at = done * 3;
        out[at + 2] = left[at + 2];
        out[at + 1] = right[at + 1];
        out[at] = right[at];
    }
}

// How many of `wanted` pixels from `first_column` on a picture `width` wide actually has.
std::int32_t columns_available(std::int32_t width, std::int32_t first_column, std::int32_t wanted) {
    return std::clamp(checked_sub(width, first_column), 0, wanted);
}

// One result row from one row of each picture, already advanced to the first column used.
// Past the end of the narrower picture its bytes are 0. The crop keeps both layers inside the
// working width, so the wider picture always reaches the end of the row.
void compose_row(std::uint8_t* out, const std::uint8_t* left, std::int32_t left_count,
                 const std::uint8_t* right, std::int32_t right_count) {
    const std::size_t both = static_cast<std::size_t>(std::min(left_count, right_count));
    blend_pixels(out, left, right, both);
    const std::size_t right_end = static_cast<std::size_t>(right_count);
    const std::size_t left_end = static_cast<std::size_t>(left_count);
    if (right_end > both) {
        std::memcpy(out + both * 3, right + both * 3, (right_end - both) * 3);
        for (std::size_t pixel = both; pixel < right_end; ++pixel) {
            out[pixel * 3 + 2] = 0;
        }
    } else if (left_end > both) {
        std::memset(out + both * 3, 0, (left_end - both) * 3);
        for (std::size_t pixel = both; pixel < left_end; ++pixel) {
            out[pixel * 3 + 2] = left[pixel * 3 + 2];
        }
    }
}

// compose_row for the other methods. A missing pixel is black on its side of the mix, which
// need not leave the other side's channels as they are.
void mix_row(const channel_mix& mix, std::uint8_t* out, const std::uint8_t* left,
             std::int32_t left_count, const std::uint8_t* right, std::int32_t right_count) {
    static constexpr std::size_t black_pixels = 64;
    static constexpr std::uint8_t black[black_pixels * 3] = {};
    const std::size_t both = static_cast<std::size_t>(std::min(left_count, right_count));
    const std::size_t end = static_cast<std::size_t>(std::max(left_count, right_count));
    mix_pixels(mix, out, left, right, both);
    for (std::size_t pixel = both; pixel < end; pixel += black_pixels) {
        const std::size_t count = std::min(black_pixels, end - pixel);
        const std::size_t at = pixel * 3;
        if (left_count > right_count) {
            mix_pixels(mix, out + at, left + at, black, count);
        } else {
            mix_pixels(mix, out + at, black, right + at, count);
        }
    }
}

// Where the result's first pixel lies in each picture, and how many of a result row's pixels
// each picture has from there on (the narrower one may run out).
struct source_window {
    std::int32_t left_first_row = 0;
    std::int32_t right_first_row = 0;
    std::int32_t left_count = 0;
    std::int32_t right_count = 0;
    std::size_t left_skip = 0; // bytes into a row
    std::size_t right_skip = 0;
};

source_window window_of(const picture_rows& left, const picture_rows& right,
                        const layer_corrections& corrections, std::int32_t width,
                        std::int32_t high_x, std::int32_t high_y) {
    const std::int32_t left_column = checked_sub(high_x, corrections.red_x_correction);
    const std::int32_t right_column = checked_sub(high_x, corrections.cyan_x_correction);
    source_window window;
    window.left_first_row = checked_sub(high_y, corrections.red_y_correction);
    window.right_first_row = checked_sub(high_y, corrections.cyan_y_correction);
    window.left_count = columns_available(left.width(), left_column, width);
    window.right_count = columns_available(right.width(), right_column, width);
    window.left_skip = window.left_count > 0 ? static_cast<std::size_t>(left_column) * 3 : 0;
    window.right_skip = window.right_count > 0 ? static_cast<std::size_t>(right_column) * 3 : 0;
    return window;
}

void compose_pixels(picture_rows& left, picture_rows& right, const layer_corrections& corrections,
                    colour_method method, anaglyph_glasses glasses, std::int32_t high_x,
                    std::int32_t high_y, Bitmap& result) {
    const source_window window =
        window_of(left, right, corrections, result.width(), high_x, high_y);
    const bool plain_copy =
        method == colour_method::colour && glasses == anaglyph_glasses::red_cyan;
    const channel_mix& mix = channel_mix_of(method, glasses);

    for (std::int32_t row = 0; row < result.height(); ++row) {
        const std::uint8_t* left_row = left.row(checked_add(row, window.left_first_row));
        const std::uint8_t* right_row = right.row(checked_add(row, window.right_first_row));
        if (plain_copy) {
            compose_row(result.scan_line(row), left_row + window.left_skip, window.left_count,
                        right_row + window.right_skip, window.right_count);
        } else {
            mix_row(mix, result.scan_line(row), left_row + window.left_skip, window.left_count,
                    right_row + window.right_skip, window.right_count);
        }
    }
}

void settle_and_compose(picture_rows& left, picture_rows& right, layer_corrections& corrections,
                        colour_method method, anaglyph_glasses glasses, Bitmap& result) {
    const axis_outcome x = settle_axis(std::max(left.width(), right.width()),
                                       corrections.red_x_correction, corrections.cyan_x_correction);
    set_result_width(result, x.size);
    const axis_outcome y = settle_axis(std::max(left.height(), right.height()),
                                       corrections.red_y_correction, corrections.cyan_y_correction);
    if (x.size <= 0 || y.size <= 0) {
        result.resize(0, 0);
        return;
    }
    result.resize(x.size, y.size);
    compose_pixels(left, right, corrections, method, glasses, x.high, y.high, result);
}

// `count` pixels of one view's row, then black up to `width`, as the anaglyph has them.
void copy_view_row(std::uint8_t* out, const std::uint8_t* source, std::int32_t count,
                   std::int32_t width) {
    const std::size_t copied = static_cast<std::size_t>(count) * 3;
    std::memcpy(out, source, copied);
    std::memset(out + copied, 0, static_cast<std::size_t>(width) * 3 - copied);
}

// One row of each view, placed as a frame format of 3D screens has them (see screen_rows.h).
// `row` counts the views' rows; the squeezed ones take two of them into one row of each half.
void place_screen_rows(viewing_layout layout, std::int32_t row, view_row left, view_row right,
                       std::int32_t view_width, Bitmap& result) {
    switch (layout) {
    case viewing_layout::half_side_by_side: {
        std::uint8_t* out = result.scan_line(row);
        squeeze_row(out, left, view_width);
        squeeze_row(out + result.row_bytes() / 2, right, view_width);
        return;
    }
    case viewing_layout::half_over_under: {
        std::uint8_t* top = result.scan_line(row / 2);
        std::uint8_t* bottom = result.scan_line(result.height() / 2 + row / 2);
        if (row % 2 == 0) {
            copy_view_row(top, left.pixels, left.count, view_width);
            copy_view_row(bottom, right.pixels, right.count, view_width);
        } else {
            average_row_into(top, left, view_width);
            average_row_into(bottom, right, view_width);
        }
        return;
    }
    case viewing_layout::rows: {
        const view_row& from = row % 2 == 0 ? left : right;
        copy_view_row(result.scan_line(row), from.pixels, from.count, view_width);
        return;
    }
    case viewing_layout::columns:
        alternate_pixels(result.scan_line(row), left, right, view_width);
        return;
    default: // the checkerboard
        alternate_pixels(result.scan_line(row), row % 2 == 0 ? left : right,
                         row % 2 == 0 ? right : left, view_width);
        return;
    }
}

bool shows_views_whole(viewing_layout layout) {
    return layout == viewing_layout::side_by_side || layout == viewing_layout::cross_eyed ||
           layout == viewing_layout::over_under || layout == viewing_layout::wiggle ||
           layout == viewing_layout::spatial;
}

// The two views cropped and shifted exactly as settle_and_compose would mix them, placed in one
// picture as `layout` says (a wiggle and a spatial photo as side by side).
void compose_views_into(picture_rows& left, picture_rows& right, layer_corrections& corrections,
                        viewing_layout layout, Bitmap& result) {
    const axis_outcome x = settle_axis(std::max(left.width(), right.width()),
                                       corrections.red_x_correction, corrections.cyan_x_correction);
    const axis_outcome y = settle_axis(std::max(left.height(), right.height()),
                                       corrections.red_y_correction, corrections.cyan_y_correction);
    if (x.size <= 0 || y.size <= 0) {
        result.resize(0, 0);
        return;
    }
    const source_window window = window_of(left, right, corrections, x.size, x.high, y.high);
    const auto left_row = [&](std::int32_t row) {
        return view_row{left.row(checked_add(row, window.left_first_row)) + window.left_skip,
                        window.left_count};
    };
    const auto right_row = [&](std::int32_t row) {
        return view_row{right.row(checked_add(row, window.right_first_row)) + window.right_skip,
                        window.right_count};
    };
    if (!shows_views_whole(layout)) {
        const picture_size size = screen_layout_size(layout, {x.size, y.size});
        result.resize(size.width, size.height);
        for (std::int32_t row = 0; row < y.size; ++row) {
            const view_row left_view = left_row(row);
            place_screen_rows(layout, row, left_view, right_row(row), x.size, result);
        }
        return;
    }

    const bool stacked = layout == viewing_layout::over_under;
    result.resize(stacked ? x.size : checked_mul(x.size, 2),
                  stacked ? checked_mul(y.size, 2) : y.size);
    const bool right_first = layout == viewing_layout::cross_eyed;
    const std::size_t view_bytes = static_cast<std::size_t>(x.size) * 3;

    for (std::int32_t row = 0; row < y.size; ++row) {
        const view_row left_view = left_row(row);
        const view_row right_view = right_row(row);
        std::uint8_t* first = result.scan_line(row);
        std::uint8_t* second = stacked ? result.scan_line(row + y.size) : first + view_bytes;
        if (right_first) {
            std::swap(first, second);
        }
        copy_view_row(first, left_view.pixels, left_view.count, x.size);
        copy_view_row(second, right_view.pixels, right_view.count, x.size);
    }
}

// The pictures' sizes are far inside 32 bits: every overflow here comes of the corrections.
void compose_into(picture_rows& left, picture_rows& right, layer_corrections& corrections,
                  colour_method method, anaglyph_glasses glasses, Bitmap& result) {
    try {
        settle_and_compose(left, right, corrections, method, glasses, result);
    } catch (const overflow_error&) {
        throw corrections_overflow();
    }
}

} // namespace

layer_corrections rebased_corrections(layer_corrections corrections) {
    axis_marks x_marks;
    rebase_axis(x_marks, corrections.red_x_correction, corrections.cyan_x_correction);
    axis_marks y_marks;
    rebase_axis(y_marks, corrections.red_y_correction, corrections.cyan_y_correction);
    return corrections;
}

void compose_anaglyph(const Bitmap& left, const Bitmap& right, layer_corrections& corrections,
                      Bitmap& result, colour_method method, anaglyph_glasses glasses) {
    compose_view(left, right, corrections, result, {glasses, method, viewing_layout::anaglyph});
}

void compose_view(picture_rows& left, picture_rows& right, layer_corrections& corrections,
                  Bitmap& result, const view_style& style) {
    // Checked before anything changes, the corrections included; only an anaglyph mixes.
    if (style.layout == viewing_layout::anaglyph) {
        channel_mix_of(style.method, style.glasses);
        compose_into(left, right, corrections, style.method, style.glasses, result);
    } else {
        compose_views_into(left, right, corrections, style.layout, result);
    }
}

void compose_view(const Bitmap& left, const Bitmap& right, layer_corrections& corrections,
                  Bitmap& result, const view_style& style) {
    bitmap_rows left_rows(left);
    bitmap_rows right_rows(right);
    // Writing into one of the sources would overwrite rows before they are read.
    if (&result == &left || &result == &right) {
        Bitmap separate;
        compose_view(left_rows, right_rows, corrections, separate, style);
        result = std::move(separate);
        return;
    }
    compose_view(left_rows, right_rows, corrections, result, style);
}

stereo_views split_side_by_side(const Bitmap& side_by_side) {
    stereo_views views;
    const std::int32_t width = side_by_side.width() / 2;
    views.left.resize(width, side_by_side.height());
    views.right.resize(width, side_by_side.height());
    for (std::int32_t row = 0; row < side_by_side.height(); ++row) {
        const std::uint8_t* source = side_by_side.scan_line(row);
        std::memcpy(views.left.scan_line(row), source, views.left.row_bytes());
        std::memcpy(views.right.scan_line(row), source + views.left.row_bytes(),
                    views.right.row_bytes());
    }
    return views;
}

void lay_out_shrunk_views(const Bitmap& side_by_side, picture_size view, viewing_layout layout,
                          Bitmap& result, unsigned threads) {
    Bitmap shrunk;
    area_downscale(side_by_side, {checked_mul(view.width, 2), view.height}, shrunk, threads);
    const stereo_views views = split_side_by_side(shrunk);
    layer_corrections none;
    compose_view(views.left, views.right, none, result,
                 {anaglyph_glasses::red_cyan, colour_method::colour, layout});
}

} // namespace plexa
