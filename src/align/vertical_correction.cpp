#include "align/vertical_correction.h"

#include "align/bicubic_warp.h"
#include "align/correction_map.h"
#include "align/lens_distortion.h"
#include "align/opencv_view.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace plexa {

namespace {

constexpr double least_resampled_move = 0.1;

struct frame {
    double centre_x;
    double centre_y;
    double unit;
};

frame frame_of(int width, int height) {
    return {(width - 1) / 2.0, (height - 1) / 2.0, std::max(1, width) / 2.0};
}

} // namespace

cv::Matx33d pixel_map(const vertical_correction& correction, int width, int height) {
    const frame f = frame_of(width, height);
    const double turn = correction.rotation_degrees * std::numbers::pi / 180.0;
    const double a = correction.scale * std::sin(turn);
    const double b = correction.scale * std::cos(turn);
    const cv::Matx33d to_unit(1 / f.unit, 0, -f.centre_x / f.unit, 0, 1 / f.unit,
                              -f.centre_y / f.unit, 0, 0, 1);
    const cv::Matx33d in_unit(b, -a, 0, a, b, 0, correction.keystone_x, correction.keystone_y, 1);
    const cv::Matx33d to_pixels(f.unit, 0, f.centre_x, 0, f.unit,
                                f.centre_y + correction.row_offset, 0, 0, 1);
    return to_pixels * in_unit * to_unit;
}

namespace {

picture_position apply_map(const cv::Matx33d& map, double x, double y) {
    const cv::Vec3d mapped = map * cv::Vec3d(x, y, 1);
    return {mapped[0] / mapped[2], mapped[1] / mapped[2]};
}

std::array<picture_position, 8> rim_of(int width, int height) {
    const double right = width - 1;
    const double bottom = height - 1;
    return {{{0, 0},
             {right / 2, 0},
             {right, 0},
             {right, bottom / 2},
             {right, bottom},
             {right / 2, bottom},
             {0, bottom},
             {0, bottom / 2}}};
}

} // namespace

picture_position corrected_position(const vertical_correction& correction, double x, double y,
                                    int width, int height) {
    const lens_point straight =
        lens_distortion(correction.lens_distortion, width, height).straightened({x, y});
    return apply_map(pixel_map(correction, width, height), straight.x, straight.y);
}

picture_position corrected_left_position(const vertical_correction& correction, double x, double y,
                                         int width, int height) {
    const lens_point straight =
        lens_distortion(correction.lens_distortion, width, height).straightened({x, y});
    return {straight.x, straight.y};
}

bool needs_resampling(const vertical_correction& correction, int width, int height) {
    for (const picture_position& point : rim_of(width, height)) {
        const picture_position moved =
            corrected_position(correction, point.x, point.y, width, height);
        const picture_position left =
            corrected_left_position(correction, point.x, point.y, width, height);
        if (std::abs(moved.x - point.x) >= least_resampled_move ||
            std::abs(moved.y - correction.row_offset - point.y) >= least_resampled_move ||
            std::abs(left.x - point.x) >= least_resampled_move ||
            std::abs(left.y - point.y) >= least_resampled_move) {
            return true;
        }
    }
    return false;
}

namespace {

// What the corrected pair is made of: the area both pictures cover for sure, in the left
// picture's pixels once its lens is corrected, the map that takes the right picture's
// straightened points onto it (its corner at (0, 0)), and the lens both are straightened for.
struct shared_area {
    int first_column = 0;
    int first_row = 0;
    int width = 0;
    int height = 0;
    cv::Matx33d right_to_area;
    double lens = 0;

    bool empty() const { return width <= 0 || height <= 0; }
};

// The extremes of a picture's rim once corrected: the largest upright rectangle inside them is
// what the picture covers for sure.
struct rim_bounds {
    double left = -1e9;
    double top = -1e9;
    double right = 1e9;
    double bottom = 1e9;
    bool seen_from_front = true;
};

// A picture's outline (its pixels' outer edges), taken through `to_corrected`. A projective map
// keeps the outline's sides straight, so their ends bound them; a lens bends them, and points
// along them are taken too.
rim_bounds corrected_rim(int width, int height, bool bent,
                         const std::function<cv::Vec3d(double x, double y)>& to_corrected) {
    const int points_per_side = bent ? 33 : 2;
    const double last_x = width - 0.5;
    const double last_y = height - 0.5;
    rim_bounds bounds;
    const auto take = [&](double x, double y, double rim_bounds::*side, bool largest,
                          bool along_x) {
        const cv::Vec3d mapped = to_corrected(x, y);
        // A keystone so strong that part of the picture would be seen from behind leaves no
        // upright rectangle to share.
        if (mapped[2] <= 0) {
            bounds.seen_from_front = false;
            return;
        }
        const double value = (along_x ? mapped[0] : mapped[1]) / mapped[2];
        bounds.*side = largest ? std::max(bounds.*side, value) : std::min(bounds.*side, value);
    };
    for (int i = 0; i < points_per_side; ++i) {
        const double share = static_cast<double>(i) / (points_per_side - 1);
        const double x = -0.5 + share * width;
        const double y = -0.5 + share * height;
        take(-0.5, y, &rim_bounds::left, true, true);
        take(last_x, y, &rim_bounds::right, false, true);
        take(x, -0.5, &rim_bounds::top, true, false);
        take(x, last_y, &rim_bounds::bottom, false, false);
    }
    return bounds;
}

shared_area shared_area_of(const Bitmap& left, const Bitmap& right,
                           const vertical_correction& correction) {
    const cv::Matx33d map = pixel_map(correction, right.width(), right.height());
    const bool bent = correction.lens_distortion != 0;
    const lens_distortion right_lens(correction.lens_distortion, right.width(), right.height());
    const lens_distortion left_lens(correction.lens_distortion, left.width(), left.height());
    if (!right_lens.unfolds_picture() || !left_lens.unfolds_picture()) {
        return {};
    }
    const rim_bounds right_rim =
        corrected_rim(right.width(), right.height(), bent, [&](double x, double y) {
            const lens_point straight = right_lens.straightened({x, y});
            return map * cv::Vec3d(straight.x, straight.y, 1);
        });
    const rim_bounds left_rim =
        corrected_rim(left.width(), left.height(), bent, [&](double x, double y) {
            const lens_point straight = left_lens.straightened({x, y});
            return cv::Vec3d(straight.x, straight.y, 1);
        });
    if (!right_rim.seen_from_front) {
        return {};
    }
    // Far outside the picture is as good as just outside it, and fits an int.
    const auto inward = [](double value) {
        return static_cast<int>(std::ceil(std::clamp(value, -1.0, 1e9)));
    };
    const auto outward = [](double value) {
        return static_cast<int>(std::floor(std::clamp(value, -1.0, 1e9)));
    };
    shared_area area;
    area.first_column = std::max(0, inward(std::max(right_rim.left, left_rim.left)));
    area.first_row = std::max(0, inward(std::max(right_rim.top, left_rim.top)));
    const int end_column =
        std::min(left.width(), outward(std::min(right_rim.right, left_rim.right)) + 1);
    const int end_row =
        std::min(left.height(), outward(std::min(right_rim.bottom, left_rim.bottom)) + 1);
    if (end_column <= area.first_column || end_row <= area.first_row) {
        return {};
    }
    area.width = end_column - area.first_column;
    area.height = end_row - area.first_row;
    area.right_to_area =
        cv::Matx33d(1, 0, -area.first_column, 0, 1, -area.first_row, 0, 0, 1) * map;
    area.lens = correction.lens_distortion;
    return area;
}

void check_row(std::int32_t row, std::int32_t height) {
    if (row < 0 || row >= height) {
        throw error(messages::scan_line_out_of_range);
    }
}

// The left picture's part of the shared area, read where it is.
class shared_left_rows : public picture_rows {
public:
    shared_left_rows(const Bitmap& left, const shared_area& area) : left_(left), area_(area) {}
    std::int32_t width() const override { return area_.width; }
    std::int32_t height() const override { return area_.height; }
    const std::uint8_t* row(std::int32_t row) override {
        check_row(row, area_.height);
        return left_.scan_line(area_.first_row + row) +
               static_cast<std::size_t>(area_.first_column) * 3;
    }

private:
    const Bitmap& left_;
    const shared_area& area_;
};

// A picture resampled onto the shared area a band of rows at a time, as they are read: a camera
// picture's worth of rows is never held twice.
class resampled_rows : public picture_rows {
public:
    explicit resampled_rows(const shared_area& area) : area_(area) {}
    std::int32_t width() const override { return area_.width; }
    std::int32_t height() const override { return area_.height; }
    const std::uint8_t* row(std::int32_t row) override {
        check_row(row, area_.height);
        if (row < band_first_ || row >= band_first_ + band_.height()) {
            band_first_ = row;
            band_.resize(area_.width, std::min(band_rows, area_.height - row));
            resample(row, band_);
        }
        return band_.scan_line(row - band_first_);
    }

    // Rows from `first` on, as many as `into` is high.
    virtual void resample(std::int32_t first, Bitmap& into) const = 0;

protected:
    const shared_area& area_;

private:
    // Enough rows for every processor to have a share, few enough to stay in the cache.
    static constexpr std::int32_t band_rows = 64;
    Bitmap band_;
    std::int32_t band_first_ = 0;
};

// The right picture through the projective part of the correction alone.
class corrected_right_rows : public resampled_rows {
public:
    corrected_right_rows(const Bitmap& right, const shared_area& area)
        : resampled_rows(area), right_(right), to_right_(area.right_to_area.inv()) {}

    void resample(std::int32_t first, Bitmap& into) const override {
        if (std::max(right_.width(), right_.height()) <= bicubic_warp_largest_side) {
            warp_bicubic_rows(right_, to_right_, first, into.height(), into.width(), into.data(),
                              into.row_bytes(), processor_count());
            return;
        }
        cv::Mat view(into.height(), into.width(), CV_8UC3, into.data(), into.row_bytes());
        const cv::Matx33d to_band =
            cv::Matx33d(1, 0, 0, 0, 1, -first, 0, 0, 1) * area_.right_to_area;
        cv::warpPerspective(opencv_view(right_), view, to_band, view.size(), cv::INTER_CUBIC,
                            cv::BORDER_REPLICATE);
    }

private:
    const Bitmap& right_;
    cv::Matx33d to_right_;
};

// Either picture with its lens straightened, the right one corrected on top: the lens bends
// the lines a projective warp follows, so each pixel's source is worked out and OpenCV
// resamples from the map (bicubic too).
class straightened_rows : public resampled_rows {
public:
    straightened_rows(const Bitmap& source, const shared_area& area, bool right)
        : resampled_rows(area), source_(source), lens_(area.lens, source.width(), source.height()),
          to_straight_(right
                           ? area.right_to_area.inv()
                           : cv::Matx33d(1, 0, area.first_column, 0, 1, area.first_row, 0, 0, 1)) {}

    void resample(std::int32_t first, Bitmap& into) const override {
        const row_sources sources = [this](std::int32_t row, float* xs, float* ys,
                                           std::int32_t width) { source_row(row, xs, ys, width); };
        if (std::max(source_.width(), source_.height()) <= bicubic_warp_largest_side) {
            warp_bicubic_rows(source_, sources, first, into.height(), into.width(), into.data(),
                              into.row_bytes(), processor_count());
            return;
        }
        cv::Mat xs(into.height(), into.width(), CV_32F);
        cv::Mat ys(into.height(), into.width(), CV_32F);
        for (int row = 0; row < into.height(); ++row) {
            sources(first + row, xs.ptr<float>(row), ys.ptr<float>(row), into.width());
        }
        cv::Mat view(into.height(), into.width(), CV_8UC3, into.data(), into.row_bytes());
        cv::remap(opencv_view(source_), view, xs, ys, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    }

private:
    // Where each pixel of output row `y` comes from. The map bends so gently that working it
    // out exactly every `exact_every` pixels and in between by straight lines is off by less
    // than a hundredth of a pixel, at a fraction of the cost.
    void source_row(std::int32_t y, float* xs, float* ys, std::int32_t width) const {
        const auto exact = [&](int x) {
            const cv::Vec3d straight = to_straight_ * cv::Vec3d(x, y, 1);
            const lens_point seen =
                lens_.as_seen({straight[0] / straight[2], straight[1] / straight[2]});
            return cv::Vec2d(seen.x, seen.y);
        };
        const auto put = [&](int x, const cv::Vec2d& at) {
            xs[x] = static_cast<float>(at[0]);
            ys[x] = static_cast<float>(at[1]);
        };
        cv::Vec2d from = exact(0);
        for (int start = 0; start < width - 1; start += exact_every) {
            const int end = std::min(width - 1, start + exact_every);
            const cv::Vec2d to = exact(end);
            for (int x = start; x < end; ++x) {
                put(x, from + (to - from) * (static_cast<double>(x - start) / (end - start)));
            }
            from = to;
        }
        put(width - 1, from);
    }

    static constexpr int exact_every = 16;
    const Bitmap& source_;
    lens_distortion lens_;
    cv::Matx33d to_straight_;
};

std::unique_ptr<picture_rows> left_rows_of(const Bitmap& left, const shared_area& area) {
    if (area.lens == 0) {
        return std::make_unique<shared_left_rows>(left, area);
    }
    return std::make_unique<straightened_rows>(left, area, false);
}

std::unique_ptr<resampled_rows> right_rows_of(const Bitmap& right, const shared_area& area) {
    if (area.lens == 0) {
        return std::make_unique<corrected_right_rows>(right, area);
    }
    return std::make_unique<straightened_rows>(right, area, true);
}

} // namespace

void apply_vertical_correction(const Bitmap& left, const Bitmap& right,
                               const vertical_correction& correction, Bitmap& left_out,
                               Bitmap& right_out) {
    if (left.empty() || right.empty()) {
        left_out = left;
        right_out = right;
        return;
    }
    const shared_area area = shared_area_of(left, right, correction);
    if (area.empty()) {
        left_out.resize(0, 0);
        right_out.resize(0, 0);
        return;
    }
    right_out.resize(area.width, area.height);
    right_rows_of(right, area)->resample(0, right_out);
    left_out.resize(area.width, area.height);
    if (area.lens != 0) {
        straightened_rows(left, area, false).resample(0, left_out);
        return;
    }
    shared_left_rows left_rows(left, area);
    for (int row = 0; row < area.height; ++row) {
        const std::uint8_t* from = left_rows.row(row);
        std::copy(from, from + left_out.row_bytes(), left_out.scan_line(row));
    }
}

void compose_corrected_anaglyph(const Bitmap& left, const Bitmap& right,
                                const vertical_correction& correction,
                                layer_corrections& corrections, Bitmap& result,
                                colour_method method) {
    compose_corrected_view(left, right, correction, corrections, result,
                           {anaglyph_glasses::red_cyan, method, viewing_layout::anaglyph});
}

void compose_corrected_view(const Bitmap& left, const Bitmap& right,
                            const vertical_correction& correction, layer_corrections& corrections,
                            Bitmap& result, const view_style& style) {
    if (left.empty() || right.empty() ||
        !needs_resampling(correction, right.width(), right.height())) {
        compose_view(left, right, corrections, result, style);
        return;
    }
    // Writing into one of the pictures would overwrite rows before they are read.
    if (&result == &left || &result == &right) {
        Bitmap separate;
        compose_corrected_view(left, right, correction, corrections, separate, style);
        result = std::move(separate);
        return;
    }
    const shared_area area = shared_area_of(left, right, correction);
    if (area.empty()) {
        compose_view(Bitmap(), Bitmap(), corrections, result, style);
        return;
    }
    compose_view(*left_rows_of(left, area), *right_rows_of(right, area), corrections, result,
                 style);
}

} // namespace plexa
