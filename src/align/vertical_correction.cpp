#include "align/vertical_correction.h"

#include "align/bicubic_warp.h"
#include "align/correction_map.h"
#include "align/opencv_view.h"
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

void apply_vertical_correction(const Bitmap& left, const Bitmap& right,
                               const vertical_correction& correction, Bitmap& left_out,
                               Bitmap& right_out) {
    if (left.empty() || right.empty()) {
        left_out = left;
        right_out = right;
        return;
    }
    const cv::Matx33d map = pixel_map(correction, right.width(), right.height());
    // A keystone so strong that part of the picture would be seen from behind leaves no
    // upright rectangle to share.
    const bool seen_from_front = [&] {
        for (const picture_position& corner : rim_of(right.width(), right.height())) {
            if ((map * cv::Vec3d(corner.x, corner.y, 1))[2] <= 0) {
                return false;
            }
        }
        return true;
    }();
    if (!seen_from_front) {
        left_out.resize(0, 0);
        right_out.resize(0, 0);
        return;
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
    const int first_column = std::max(0, inward(std::max(top_left.x, bottom_left.x)));
    const int end_column =
        std::min(left.width(), outward(std::min(top_right.x, bottom_right.x)) + 1);
    const int first_row = std::max(0, inward(std::max(top_left.y, top_right.y)));
    const int end_row =
        std::min(left.height(), outward(std::min(bottom_left.y, bottom_right.y)) + 1);
    if (end_column <= first_column || end_row <= first_row) {
        left_out.resize(0, 0);
        right_out.resize(0, 0);
        return;
    }
    const int width = end_column - first_column;
    const int height = end_row - first_row;
    // Only the shared area is resampled: the map is moved so that its corner lands on (0, 0).
    const cv::Matx33d moved = cv::Matx33d(1, 0, -first_column, 0, 1, -first_row, 0, 0, 1) * map;
    right_out.resize(width, height);
    if (std::max(right.width(), right.height()) <= bicubic_warp_largest_side) {
        warp_bicubic_rows(right, moved.inv(), 0, height, width, right_out.data(),
                          right_out.row_bytes(), processor_count());
    } else {
        cv::Mat into(height, width, CV_8UC3, right_out.data(), right_out.row_bytes());
        cv::warpPerspective(opencv_view(right), into, moved, into.size(), cv::INTER_CUBIC,
                            cv::BORDER_REPLICATE);
    }
    left_out.resize(width, height);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = left.scan_line(first_row + row) + first_column * 3;
        std::copy(from, from + right_out.row_bytes(), left_out.scan_line(row));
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
    if (!needs_resampling(correction, right.width(), right.height())) {
        compose_view(left, right, corrections, result, style);
        return;
    }
    Bitmap left_part;
    Bitmap right_part;
    apply_vertical_correction(left, right, correction, left_part, right_part);
    compose_view(left_part, right_part, corrections, result, style);
}

} // namespace plexa
