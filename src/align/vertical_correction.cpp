#include "align/vertical_correction.h"

#include "align/bicubic_warp.h"
#include "align/correction_map.h"
#include "align/opencv_view.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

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
    return apply_map(pixel_map(correction, width, height), x, y);
}

bool needs_resampling(const vertical_correction& correction, int width, int height) {
    const cv::Matx33d map = pixel_map(correction, width, height);
    for (const picture_position& point : rim_of(width, height)) {
        const picture_position moved = apply_map(map, point.x, point.y);
        if (std::abs(moved.x - point.x) >= least_resampled_move ||
            std::abs(moved.y - correction.row_offset - point.y) >= least_resampled_move) {
            return true;
        }
    }
    return false;
}

namespace {

// What the corrected pair is made of: the area both pictures cover for sure, in the left
// picture's pixels, and the map that takes the right picture onto it (its corner at (0, 0)).
struct shared_area {
    int first_column = 0;
    int first_row = 0;
    int width = 0;
    int height = 0;
    cv::Matx33d right_to_area;

    bool empty() const { return width <= 0 || height <= 0; }
};

shared_area shared_area_of(const Bitmap& left, const Bitmap& right,
                           const vertical_correction& correction) {
    const cv::Matx33d map = pixel_map(correction, right.width(), right.height());
    // A keystone so strong that part of the picture would be seen from behind leaves no
    // upright rectangle to share.
    for (const picture_position& corner : rim_of(right.width(), right.height())) {
        if ((map * cv::Vec3d(corner.x, corner.y, 1))[2] <= 0) {
            return {};
        }
    }
    // The corners of the right picture once corrected; the largest upright rectangle inside
    // them is what it covers for sure.
    const picture_position top_left = apply_map(map, -0.5, -0.5);
    const picture_position top_right = apply_map(map, right.width() - 0.5, -0.5);
    const picture_position bottom_left = apply_map(map, -0.5, right.height() - 0.5);
    const picture_position bottom_right = apply_map(map, right.width() - 0.5, right.height() - 0.5);
    // Far outside the picture is as good as just outside it, and fits an int.
    const auto inward = [](double value) {
        return static_cast<int>(std::ceil(std::clamp(value, -1.0, 1e9)));
    };
    const auto outward = [](double value) {
        return static_cast<int>(std::floor(std::clamp(value, -1.0, 1e9)));
    };
    shared_area area;
    area.first_column = std::max(0, inward(std::max(top_left.x, bottom_left.x)));
    area.first_row = std::max(0, inward(std::max(top_left.y, top_right.y)));
    const int end_column =
        std::min(left.width(), outward(std::min(top_right.x, bottom_right.x)) + 1);
    const int end_row =
        std::min(left.height(), outward(std::min(bottom_left.y, bottom_right.y)) + 1);
    if (end_column <= area.first_column || end_row <= area.first_row) {
        return {};
    }
    area.width = end_column - area.first_column;
    area.height = end_row - area.first_row;
    area.right_to_area =
        cv::Matx33d(1, 0, -area.first_column, 0, 1, -area.first_row, 0, 0, 1) * map;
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

// The right picture resampled onto the shared area a band of rows at a time, as they are read:
// a camera picture's worth of rows is never held twice.
class corrected_right_rows : public picture_rows {
public:
    corrected_right_rows(const Bitmap& right, const shared_area& area)
        : right_(right), area_(area), to_right_(area.right_to_area.inv()) {}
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
    void resample(std::int32_t first, Bitmap& into) const {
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
    // Enough rows for every processor to have a share, few enough to stay in the cache.
    static constexpr std::int32_t band_rows = 64;
    const Bitmap& right_;
    const shared_area& area_;
    cv::Matx33d to_right_;
    Bitmap band_;
    std::int32_t band_first_ = 0;
};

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
    corrected_right_rows(right, area).resample(0, right_out);
    left_out.resize(area.width, area.height);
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
    shared_left_rows left_rows(left, area);
    corrected_right_rows right_rows(right, area);
    compose_view(left_rows, right_rows, corrections, result, style);
}

} // namespace plexa
