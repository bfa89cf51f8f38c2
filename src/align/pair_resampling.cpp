#include "align/pair_resampling.h"

#include "align/bicubic_warp.h"
#include "align/resampling_map.h"
#include "align/lens_distortion.h"
#include "align/opencv_view.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <span>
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

cv::Matx33d pixel_map(const pair_resampling& resampling, int width, int height) {
    const frame f = frame_of(width, height);
    const double turn = resampling.rotation_degrees * std::numbers::pi / 180.0;
    const double a = resampling.scale * std::sin(turn);
    const double b = resampling.scale * std::cos(turn);
    const cv::Matx33d to_unit(1 / f.unit, 0, -f.centre_x / f.unit, 0, 1 / f.unit,
                              -f.centre_y / f.unit, 0, 0, 1);
    const cv::Matx33d in_unit(b, -a, 0, a, b, 0, resampling.keystone_x, resampling.keystone_y, 1);
    const cv::Matx33d to_pixels(f.unit, 0, f.centre_x, 0, f.unit,
                                f.centre_y + resampling.row_offset, 0, 0, 1);
    return to_pixels * in_unit * to_unit;
}

cv::Matx33d left_pixel_map(const pair_resampling& resampling) {
    return cv::Matx33d(resampling.left_homography.data());
}

bool turns_left_picture(const pair_resampling& resampling) {
    return left_pixel_map(resampling) != cv::Matx33d::eye();
}

double left_turn_degrees(const pair_resampling& resampling, int width, int height) {
    // A projective map turns each part of the picture by another angle: the middle's is the
    // turn of a row through it.
    const cv::Matx33d map = left_pixel_map(resampling);
    const frame middle = frame_of(width, height);
    const cv::Vec3d at = map * cv::Vec3d(middle.centre_x, middle.centre_y, 1);
    const cv::Vec3d beside = map * cv::Vec3d(middle.centre_x + 1, middle.centre_y, 1);
    return std::atan2(beside[1] / beside[2] - at[1] / at[2], beside[0] / beside[2] - at[0] / at[2]) *
           180.0 / std::numbers::pi;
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

picture_position resampled_position(const pair_resampling& resampling, double x, double y,
                                    int width, int height) {
    const lens_point straight =
        lens_distortion(resampling.lens_distortion, width, height).straightened({x, y});
    return apply_map(pixel_map(resampling, width, height), straight.x, straight.y);
}

picture_position resampled_left_position(const pair_resampling& resampling, double x, double y,
                                         int width, int height) {
    const lens_point straight =
        lens_distortion(resampling.lens_distortion, width, height).straightened({x, y});
    return apply_map(left_pixel_map(resampling), straight.x, straight.y);
}

bool needs_resampling(const pair_resampling& resampling, int width, int height) {
    for (const picture_position& point : rim_of(width, height)) {
        const picture_position moved =
            resampled_position(resampling, point.x, point.y, width, height);
        const picture_position left =
            resampled_left_position(resampling, point.x, point.y, width, height);
        if (std::abs(moved.x - point.x) >= least_resampled_move ||
            std::abs(moved.y - resampling.row_offset - point.y) >= least_resampled_move ||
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
    // The same for the left picture's straightened points: a move of the area's corner to
    // (0, 0) alone unless the left picture is mapped too (`left_moved`).
    cv::Matx33d left_to_area;
    double lens = 0;
    bool left_moved = false;

    bool empty() const { return width <= 0 || height <= 0; }
};

// A picture's outline (its pixels' outer edges) taken through `to_corrected`, clockwise from
// its top left corner, each side from corner to corner in `per_side` points. A projective map
// keeps the sides straight, so their ends describe them; a lens bends them, and points along
// them are taken too.
struct corrected_outline {
    std::vector<cv::Point2d> points;
    int per_side = 2;
    // A keystone so strong that part of the picture would be seen from behind leaves no upright
    // rectangle to share.
    bool seen_from_front = true;

    enum side_name { top, right, bottom, left };
    std::span<const cv::Point2d> side(side_name which) const {
        const auto length = static_cast<std::size_t>(per_side);
        return std::span<const cv::Point2d>(points).subspan(
            static_cast<std::size_t>(which) * length, length);
    }
};

corrected_outline outline_of(int width, int height, bool bent,
                             const std::function<cv::Vec3d(double x, double y)>& to_corrected) {
    corrected_outline outline;
    outline.per_side = bent ? 33 : 2;
    const int count = outline.per_side;
    const double last_x = width - 0.5;
    const double last_y = height - 0.5;
    outline.points.reserve(static_cast<std::size_t>(count) * 4);
    const auto take = [&](double x, double y) {
        const cv::Vec3d mapped = to_corrected(x, y);
        const bool in_front = mapped[2] > 0;
        const cv::Point2d point =
            in_front ? cv::Point2d(mapped[0] / mapped[2], mapped[1] / mapped[2]) : cv::Point2d();
        if (!in_front || !std::isfinite(point.x) || !std::isfinite(point.y)) {
            outline.seen_from_front = false;
            outline.points.emplace_back(0, 0);
            return;
        }
        // Far outside the picture is as good as just outside it, and keeps the sums of
        // positions finite.
        outline.points.emplace_back(std::clamp(point.x, -1e9, 1e9), std::clamp(point.y, -1e9, 1e9));
    };
    const auto along = [count](int i, int size) {
        return -0.5 + static_cast<double>(i) / (count - 1) * size;
    };
    for (int i = 0; i < count; ++i) {
        take(along(i, width), -0.5);
    }
    for (int i = 0; i < count; ++i) {
        take(last_x, along(i, height));
    }
    for (int i = count - 1; i >= 0; --i) {
        take(along(i, width), last_y);
    }
    for (int i = count - 1; i >= 0; --i) {
        take(-0.5, along(i, height));
    }
    return outline;
}

// Columns and rows of the left picture's pixels, ends included; empty when last < first.
struct pixel_block {
    int first_column = 0;
    int last_column = -1;
    int first_row = 0;
    int last_row = -1;

    std::int64_t area() const {
        return std::int64_t{std::max(0, last_column - first_column + 1)} *
               std::max(0, last_row - first_row + 1);
    }
};

// Far outside the picture is as good as just outside it, and fits an int.
int inward(double value) {
    return static_cast<int>(std::ceil(std::clamp(value, -1.0, 1e9)));
}

int outward(double value) {
    return static_cast<int>(std::floor(std::clamp(value, -1.0, 1e9)));
}

// The upright rectangle inside every side's innermost point, the crop composed pairs have
// always had.
pixel_block within_innermost_points(const corrected_outline& right, const corrected_outline& left,
                                    const picture_size& size) {
    const auto most = [](std::span<const cv::Point2d> points, double cv::Point2d::*axis,
                         bool largest) {
        double found = largest ? -1e9 : 1e9;
        for (const cv::Point2d& point : points) {
            found = largest ? std::max(found, point.*axis) : std::min(found, point.*axis);
        }
        return found;
    };
    using side = corrected_outline::side_name;
    pixel_block block;
    block.first_column =
        std::max(0, inward(std::max(most(right.side(side::left), &cv::Point2d::x, true),
                                    most(left.side(side::left), &cv::Point2d::x, true))));
    block.first_row =
        std::max(0, inward(std::max(most(right.side(side::top), &cv::Point2d::y, true),
                                    most(left.side(side::top), &cv::Point2d::y, true))));
    block.last_column = std::min(
        size.width - 1, outward(std::min(most(right.side(side::right), &cv::Point2d::x, false),
                                         most(left.side(side::right), &cv::Point2d::x, false))));
    block.last_row = std::min(
        size.height - 1, outward(std::min(most(right.side(side::bottom), &cv::Point2d::y, false),
                                          most(left.side(side::bottom), &cv::Point2d::y, false))));
    return block;
}

struct stretch {
    double from = 0;
    double to = -1;
};

// Where row y lies inside the outline: between crossings of its edges, paired in order; of
// several such stretches (a side bent into the picture), the one holding `middle`, or else the
// widest.
stretch inside_stretch(const corrected_outline& outline, double y, double middle,
                       std::vector<double>& crossings) {
    crossings.clear();
    const std::size_t count = outline.points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const cv::Point2d& from = outline.points[i];
        const cv::Point2d& to = outline.points[(i + 1) % count];
        if ((from.y <= y) != (to.y <= y)) {
            crossings.push_back(from.x + (to.x - from.x) * ((y - from.y) / (to.y - from.y)));
        }
    }
    std::sort(crossings.begin(), crossings.end());
    stretch found;
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        const stretch each{crossings[i], crossings[i + 1]};
        if (each.from <= middle && middle <= each.to) {
            return each;
        }
        if (each.to - each.from > found.to - found.from) {
            found = each;
        }
    }
    return found;
}

// The upright rectangle of the largest area whose every pixel has its middle inside both
// outlines, from the columns each row has inside them.
pixel_block largest_within(const corrected_outline& right, const corrected_outline& left,
                           const picture_size& size) {
    struct columns {
        int first;
        int last;
    };
    std::vector<columns> rows(static_cast<std::size_t>(size.height));
    std::vector<double> crossings;
    const double middle = (size.width - 1) / 2.0;
    for (int y = 0; y < size.height; ++y) {
        const stretch in_right = inside_stretch(right, y, middle, crossings);
        const stretch in_left = inside_stretch(left, y, middle, crossings);
        rows[static_cast<std::size_t>(y)] = {
            std::max(0, inward(std::max(in_right.from, in_left.from))),
            std::min(size.width - 1, outward(std::min(in_right.to, in_left.to)))};
    }
    pixel_block best;
    for (int top = 0; top < size.height; ++top) {
        int first = 0;
        int last = size.width - 1;
        for (int bottom = top; bottom < size.height; ++bottom) {
            first = std::max(first, rows[static_cast<std::size_t>(bottom)].first);
            last = std::min(last, rows[static_cast<std::size_t>(bottom)].last);
            const std::int64_t width = last - first + 1;
            // Rows further down only narrow it: none makes it larger than the best once even
            // all of them at this width would not.
            if (width <= 0 || width * (size.height - top) <= best.area()) {
                break;
            }
            if (width * (bottom - top + 1) > best.area()) {
                best = {first, last, top, bottom};
            }
        }
    }
    return best;
}

// The crop composed pairs have always had lies inside every side's innermost point, and falls
// short of the largest rectangle both pictures cover by a sliver along each edge that grows with
// the turn: within a twentieth of it (a pair turned up to about six degrees) it is kept, so
// that such pairs compose exactly as they always have; beyond, it keeps ever less of what both
// show, and nothing at all long before a quarter turn, and the largest is taken.
constexpr double least_share_of_largest = 0.95;

shared_area shared_area_of(const Bitmap& left, const Bitmap& right,
                           const pair_resampling& resampling) {
    const cv::Matx33d map = pixel_map(resampling, right.width(), right.height());
    const cv::Matx33d to_left = left_pixel_map(resampling);
    const bool bent = resampling.lens_distortion != 0;
    const lens_distortion right_lens(resampling.lens_distortion, right.width(), right.height());
    const lens_distortion left_lens(resampling.lens_distortion, left.width(), left.height());
    if (!right_lens.unfolds_picture() || !left_lens.unfolds_picture()) {
        return {};
    }
    const corrected_outline right_outline =
        outline_of(right.width(), right.height(), bent, [&](double x, double y) {
            const lens_point straight = right_lens.straightened({x, y});
            return map * cv::Vec3d(straight.x, straight.y, 1);
        });
    const corrected_outline left_outline =
        outline_of(left.width(), left.height(), bent, [&](double x, double y) {
            const lens_point straight = left_lens.straightened({x, y});
            return to_left * cv::Vec3d(straight.x, straight.y, 1);
        });
    if (!right_outline.seen_from_front || !left_outline.seen_from_front) {
        return {};
    }
    const picture_size size{left.width(), left.height()};
    pixel_block block = within_innermost_points(right_outline, left_outline, size);
    const pixel_block largest = largest_within(right_outline, left_outline, size);
    if (static_cast<double>(block.area()) <
        least_share_of_largest * static_cast<double>(largest.area())) {
        block = largest;
    }
    if (block.area() == 0) {
        return {};
    }
    shared_area area;
    area.first_column = block.first_column;
    area.first_row = block.first_row;
    area.width = block.last_column - block.first_column + 1;
    area.height = block.last_row - block.first_row + 1;
    area.right_to_area =
        cv::Matx33d(1, 0, -area.first_column, 0, 1, -area.first_row, 0, 0, 1) * map;
    area.left_to_area =
        cv::Matx33d(1, 0, -area.first_column, 0, 1, -area.first_row, 0, 0, 1) * to_left;
    area.lens = resampling.lens_distortion;
    area.left_moved = to_left != cv::Matx33d::eye();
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

// The right picture through the projective part of the resampling alone.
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
          to_straight_(right ? area.right_to_area.inv() : area.left_to_area.inv()) {}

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
    if (area.lens == 0 && !area.left_moved) {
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

void apply_resampling(const Bitmap& left, const Bitmap& right,
                               const pair_resampling& resampling, Bitmap& left_out,
                               Bitmap& right_out) {
    if (left.empty() || right.empty()) {
        left_out = left;
        right_out = right;
        return;
    }
    const shared_area area = shared_area_of(left, right, resampling);
    if (area.empty()) {
        left_out.resize(0, 0);
        right_out.resize(0, 0);
        return;
    }
    right_out.resize(area.width, area.height);
    right_rows_of(right, area)->resample(0, right_out);
    left_out.resize(area.width, area.height);
    if (area.lens != 0 || area.left_moved) {
        straightened_rows(left, area, false).resample(0, left_out);
        return;
    }
    shared_left_rows left_rows(left, area);
    for (int row = 0; row < area.height; ++row) {
        const std::uint8_t* from = left_rows.row(row);
        std::copy(from, from + left_out.row_bytes(), left_out.scan_line(row));
    }
}

picture_size shared_size(const Bitmap& left, const Bitmap& right,
                         const pair_resampling& resampling) {
    if (left.empty() || right.empty()) {
        return {};
    }
    const shared_area area = shared_area_of(left, right, resampling);
    return area.empty() ? picture_size{} : picture_size{area.width, area.height};
}

void compose_resampled_view(const Bitmap& left, const Bitmap& right,
                            const pair_resampling& resampling, layer_corrections& corrections,
                            Bitmap& result, const view_style& style) {
    if (left.empty() || right.empty() ||
        !needs_resampling(resampling, right.width(), right.height())) {
        compose_view(left, right, corrections, result, style);
        return;
    }
    // Writing into one of the pictures would overwrite rows before they are read.
    if (&result == &left || &result == &right) {
        Bitmap separate;
        compose_resampled_view(left, right, resampling, corrections, separate, style);
        result = std::move(separate);
        return;
    }
    const shared_area area = shared_area_of(left, right, resampling);
    if (area.empty()) {
        compose_view(Bitmap(), Bitmap(), corrections, result, style);
        return;
    }
    compose_view(*left_rows_of(left, area), *right_rows_of(right, area), corrections, result,
                 style);
}

} // namespace plexa
