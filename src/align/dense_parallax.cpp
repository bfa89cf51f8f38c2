#include "align/dense_parallax.h"

#include "align/resampling_map.h"
#include "align/lens_distortion.h"
#include "align/opencv_view.h"
#include "align/parallax_plane.h"
#include "platform/core/parallel.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace plexa {

namespace {

// Small enough that dense matching costs little next to loading a camera picture, large enough
// that a pixel of it is a few of the picture's at most.
constexpr int reduced_long_side = 720;
constexpr int block_size = 9;
constexpr int uniqueness = 15;
constexpr double least_island = 0.002;
// Beyond the parallax of most matched details, this share of the width is searched nearer (smooth
// near surfaces hold few details) and farther.
constexpr double nearer_margin = 0.06;
constexpr double farther_margin = 0.02;
constexpr int largest_search = 256;
// The first look: a copy this small, searched this far beyond the matched details' parallaxes.
constexpr int overview_long_side = 360;
constexpr double wide_nearer = 0.6;
constexpr double wide_farther = 0.15;
// Once the first look has found the nearest part, the search reaches only a little beyond it: the
// far end of a search gathers the mismatches of plain surfaces.
constexpr double widened_nearer = 0.02;
// A near end found this close (a share of the width) to where the search stopped may go on.
constexpr double against_limit = 0.01;
// Mismatches spread thinly over all parallaxes, a surface gathers at its own: the nearest and
// farthest parallax are where this share of the scene (or of what the edges cut) gathers within
// a pixel of the reduced copy either way.
constexpr double least_share = 0.003;
constexpr double least_edge_share = 0.01;
// The band along the edges that counts as cut by them, as a share of the reduced width.
constexpr double edge_band = 0.04;
// Along an edge, what this many neighbours on either side agree on is what the frame cuts.
constexpr int edge_neighbours = 4;
constexpr std::size_t least_found = 200;
// A plain surface cut by the frame counts by its outline when it covers this share of the copy,
// and at least this share of its outline (a band this many pixels wide around it), of what the
// search could measure, lies on one plane within this many pixels of parallax; that plane is
// the best of this many tried.
constexpr double least_plain_area = 0.01;
constexpr int outline_width = 2;
constexpr double least_on_plane = 0.5;
constexpr double plane_tolerance = 1.0;
// The mean difference across a block, on the evened copy (whose shades spread by 48 about their
// mean), below which a block is taken for a smooth surface.
constexpr double least_detail = 8.0;
// What the frame cuts of a plain surface's outline is found again at full resolution where it was
// measured no farther than this behind the nearest, in pixels of the reduced copy, at most this
// many points of it. Its edge is found in rows averaged this many either side, as a step of this
// many shades at least, done within this many pixels; the nearest that this many points found
// again agree on within this many pixels counts.
constexpr double cut_outline_spread = 1.5;
constexpr std::size_t most_edge_points = 600;
constexpr int edge_rows = 1;
constexpr double least_edge_step = 16.0;
constexpr int edge_settling = 3;
constexpr std::size_t least_refined = 8;
constexpr double edge_agreement = 1.0;

// Reading the picture is most of what shrinking it costs, so only the middle row of each block
// of rows is read, averaged across the block's width: dense matching on the reduced copy needs
// no more, and each reduced pixel still maps back to the picture exactly.
int middle_row(int reduction) {
    return (reduction - 1) / 2;
}

cv::Mat reduced_grey(const Bitmap& picture, int reduction) {
    const cv::Size size(picture.width() / reduction, picture.height() / reduction);
    const cv::Mat rows(size.height, size.width * reduction, CV_8UC3,
                       const_cast<std::uint8_t*>(picture.scan_line(middle_row(reduction))),
                       picture.row_bytes() * reduction);
    cv::Mat reduced = rows;
    if (reduction > 1) {
        cv::resize(rows, reduced, size, 0, 0, cv::INTER_AREA);
    }
    cv::Mat grey;
    cv::cvtColor(reduced, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

void even_out(const cv::Mat& grey, const cv::Mat& mask, cv::Mat& evened) {
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(grey, mean, deviation, mask);
    const double gain = 48.0 / std::max(1.0, deviation[0]);
    grey.convertTo(evened, CV_8U, gain, 128.0 - gain * mean[0]);
}

// Parallaxes counted by whole pixels of the reduced copy, with their sums for a finer mean.
class parallax_histogram {
public:
    parallax_histogram(int least, int count)
        : least_(least), counts_(static_cast<std::size_t>(count), 0),
          sums_(static_cast<std::size_t>(count), 0.0) {}

    void add(double parallax) {
        const auto bin =
            static_cast<std::size_t>(std::clamp(static_cast<int>(std::floor(parallax)) - least_, 0,
                                                static_cast<int>(counts_.size()) - 1));
        ++counts_[bin];
        sums_[bin] += parallax;
        ++total_;
    }

    std::size_t total() const { return total_; }

    // The mean parallax of the nearest (or farthest) gathering: three neighbouring bins that
    // hold `share` of all, followed inwards to where the gathering is thickest, since its thin
    // outer edge holds the mismatches around it too.
    std::optional<double> gathering(double share, bool nearest) const {
        const auto least_count = static_cast<std::size_t>(std::ceil(share * total_));
        const int bins = static_cast<int>(counts_.size());
        const int inwards = nearest ? -1 : 1;
        for (int middle = nearest ? bins - 1 : 0; middle >= 0 && middle < bins; middle += inwards) {
            const std::size_t count = window(middle).first;
            if (count == 0 || count < least_count) {
                continue;
            }
            while (middle + inwards >= 0 && middle + inwards < bins &&
                   window(middle + inwards).first > window(middle).first) {
                middle += inwards;
            }
            const auto [thickest, sum] = window(middle);
            return sum / static_cast<double>(thickest);
        }
        return std::nullopt;
    }

private:
    std::pair<std::size_t, double> window(int middle) const {
        const int bins = static_cast<int>(counts_.size());
        std::size_t count = 0;
        double sum = 0;
        for (int bin = std::max(0, middle - 1); bin <= std::min(bins - 1, middle + 1); ++bin) {
            count += counts_[static_cast<std::size_t>(bin)];
            sum += sums_[static_cast<std::size_t>(bin)];
        }
        return {count, sum};
    }

    int least_;
    std::vector<std::size_t> counts_;
    std::vector<double> sums_;
    std::size_t total_ = 0;
};

// Where the lenses bend rows, or the left picture is mapped too, both reduced copies are
// straightened (each corrected on top) pixel by pixel; `covered` keeps what both then really show.
void straighten_both(const Bitmap& left, const Bitmap& right, const pair_resampling& resampling,
                     const cv::Matx33d& to_full, cv::Mat& left_grey, const cv::Mat& right_grey,
                     cv::Mat& corrected, cv::Mat& covered) {
    const lens_distortion left_lens(resampling.lens_distortion, left.width(), left.height());
    const lens_distortion right_lens(resampling.lens_distortion, right.width(), right.height());
    const cv::Matx33d to_straight_right =
        pixel_map(resampling, right.width(), right.height()).inv();
    const cv::Matx33d to_straight_left = left_pixel_map(resampling).inv();
    const cv::Matx33d to_reduced = to_full.inv();
    const auto reduced = [&](lens_point seen) {
        const cv::Vec3d at = to_reduced * cv::Vec3d(seen.x, seen.y, 1);
        return cv::Vec2f(static_cast<float>(at[0]), static_cast<float>(at[1]));
    };
    cv::Mat left_map(left_grey.size(), CV_32FC2);
    cv::Mat right_map(left_grey.size(), CV_32FC2);
    for (int y = 0; y < left_grey.rows; ++y) {
        for (int x = 0; x < left_grey.cols; ++x) {
            const cv::Vec3d full = to_full * cv::Vec3d(x, y, 1);
            const cv::Vec3d left_straight = to_straight_left * full;
            left_map.at<cv::Vec2f>(y, x) = reduced(left_lens.as_seen(
                {left_straight[0] / left_straight[2], left_straight[1] / left_straight[2]}));
            const cv::Vec3d straight = to_straight_right * full;
            right_map.at<cv::Vec2f>(y, x) =
                reduced(right_lens.as_seen({straight[0] / straight[2], straight[1] / straight[2]}));
        }
    }
    cv::Mat straightened_left;
    cv::remap(left_grey, straightened_left, left_map, cv::noArray(), cv::INTER_LINEAR,
              cv::BORDER_REPLICATE);
    cv::remap(right_grey, corrected, right_map, cv::noArray(), cv::INTER_LINEAR,
              cv::BORDER_REPLICATE);
    cv::Mat left_covered;
    cv::remap(cv::Mat(left_grey.size(), CV_8U, cv::Scalar(255)), left_covered, left_map,
              cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    cv::remap(cv::Mat(right_grey.size(), CV_8U, cv::Scalar(255)), covered, right_map, cv::noArray(),
              cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    covered &= left_covered;
    left_grey = straightened_left;
}

// Where the left view holds enough detail across a block for its parallax to mean something:
// on a smooth, plain surface every parallax matches about as well, and the smoothing of the
// matcher fills it with whatever its outline or the noise suggests.
cv::Mat textured_blocks(const cv::Mat& evened) {
    cv::Mat across;
    cv::Sobel(evened, across, CV_32F, 1, 0, 3);
    across = cv::abs(across);
    cv::Mat mean_detail;
    cv::boxFilter(across, mean_detail, CV_32F, cv::Size(block_size, block_size));
    cv::Mat textured;
    cv::compare(mean_detail, least_detail, textured, cv::CMP_GE);
    return textured;
}


// Both views reduced, the right one corrected, evened out, and what of them can be measured.
struct prepared_pair {
    int reduction = 1;
    cv::Mat left;
    cv::Mat right;
    // What both views show, and where the left one holds detail enough; and where it is plain.
    cv::Mat usable;
    cv::Mat plain;
};

bool prepare(const Bitmap& left, const Bitmap& right, const pair_resampling& resampling,
             int reduction, prepared_pair& pair) {
    pair.reduction = reduction;
    cv::Mat left_grey;
    cv::Mat right_grey;
    run_in_parallel(2, processor_count(), [&](std::size_t side) {
        (side == 0 ? left_grey : right_grey) = reduced_grey(side == 0 ? left : right, reduction);
    });
    if (left_grey.cols < 32 || left_grey.rows < 32) {
        return false;
    }
    // Reduced pixel (x, y) stands for the picture's (r x + (r - 1) / 2, r y + middle_row).
    const cv::Matx33d to_full(reduction, 0, (reduction - 1) / 2.0, 0, reduction,
                              middle_row(reduction), 0, 0, 1);
    cv::Mat corrected;
    // What the corrected right view really shows, not its repeated edge.
    cv::Mat covered;
    const bool both_resampled = resampling.lens_distortion != 0 || turns_left_picture(resampling);
    if (!both_resampled) {
        const cv::Matx33d map =
            to_full.inv() * pixel_map(resampling, right.width(), right.height()) * to_full;
        cv::warpPerspective(right_grey, corrected, map, left_grey.size(), cv::INTER_LINEAR,
                            cv::BORDER_REPLICATE);
        cv::warpPerspective(cv::Mat(right_grey.size(), CV_8U, cv::Scalar(255)), covered, map,
                            left_grey.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    } else {
        straighten_both(left, right, resampling, to_full, left_grey, right_grey, corrected,
                        covered);
    }
    // Exposure and white balance differ between cameras: both views are brought to the same
    // mean and contrast. Evening out region by region would treat the same spot differently in
    // the two views wherever it lies at another place in each, as near things do.
    even_out(left_grey, both_resampled ? covered : cv::Mat(), pair.left);
    even_out(corrected, covered, pair.right);
    const cv::Mat textured = textured_blocks(pair.left);
    pair.usable = covered & textured;
    pair.plain = covered & ~textured;
    return true;
}

// Parallaxes searched from `least` on, `count` of them (a multiple of 16), in pixels of the
// reduced copies.
struct search {
    int least = 0;
    int count = 16;
    // The parallaxes searched up to `high`, without the margin nearer: as many, counted as
    // `count` is.
    int count_to_high = 16;

    int most() const { return least + count; }
};

// The search from `low` to `high` (in the picture's pixels), widened by these shares of the width
// farther and nearer; the matcher cannot search farther than the copy is wide, nor beyond its
// width at all (a pair taken by hand may be that deep): such a search is empty.
search search_for(const prepared_pair& pair, double low, double high, double farther,
                  double nearer) {
    const int cols = pair.left.cols;
    search found;
    found.least = static_cast<int>(std::floor(low / pair.reduction - farther * cols));
    const int most = static_cast<int>(std::ceil(high / pair.reduction + nearer * cols));
    found.count = std::max(0, std::min({largest_search, (most - found.least + 15) / 16 * 16,
                                        (cols - block_size - std::max(0, found.least)) / 16 * 16}));
    const int to_high = static_cast<int>(std::ceil(high / pair.reduction));
    found.count_to_high =
        found.count == 0 ? 0 : std::clamp((to_high - found.least + 15) / 16 * 16, 16, found.count);
    return found;
}

cv::Ptr<cv::StereoSGBM> matcher_for(const prepared_pair& pair, int least, int count) {
    // Patches of smooth surfaces that match more than one way are left out, small islands of
    // parallax unlike their surroundings too.
    const int island = static_cast<int>(least_island * pair.left.total());
    // Three directions of smoothing, worked on every processor: the window and the budget come
    // out as with five on the scenes of known geometry, in a fraction of the time.
    return cv::StereoSGBM::create(least, count, block_size, 8 * block_size * block_size,
                                  32 * block_size * block_size, 1, 63, uniqueness, island, 2,
                                  cv::StereoSGBM::MODE_SGBM_3WAY);
}

cv::Mat disparity_of(const prepared_pair& pair, const search& range) {
    if (range.count == 0) {
        return {};
    }
    cv::Mat disparity;
    matcher_for(pair, range.least, range.count)->compute(pair.left, pair.right, disparity);
    return disparity;
}

bool measured_at(std::int16_t value, const search& range) {
    return value >= range.least * 16;
}

// The matcher leaves out the columns nearer the left edge than the search's nearest parallax,
// since it would look past the other view's edge there; yet a near thing seen in both views may
// lie there, as near as the details matched (or a little nearer) and no nearer than its column.
// Those columns are matched again up to the details' parallax, and a step beyond it, without the
// rest of the margin nearer: the nearest that `least_count` of their measures gather at.
std::optional<double> nearest_left_out(const prepared_pair& pair, const search& range,
                                       const cv::Mat& disparity, double least_count) {
    if (range.least < 0 || range.most() >= pair.left.cols) {
        return std::nullopt;
    }
    const int strip = std::min(pair.left.cols, range.most() + block_size);
    std::optional<double> nearest;
    for (const int count : {range.count_to_high, range.count_to_high + 16}) {
        if (count >= range.count) {
            break;
        }
        cv::Mat near_edge;
        matcher_for(pair, range.least, count)
            ->compute(pair.left.colRange(0, strip), pair.right.colRange(0, strip), near_edge);
        // A patch matched at the search's last parallax may lie beyond it: what is left out
        // there could be anything nearer.
        const int last = (range.least + count - 1) * 16;
        parallax_histogram left_out(range.least, range.count);
        for (int y = 0; y < near_edge.rows; ++y) {
            const auto* row = near_edge.ptr<std::int16_t>(y);
            const auto* usable = pair.usable.ptr<std::uint8_t>(y);
            const auto* before = disparity.ptr<std::int16_t>(y);
            for (int x = range.least + count; x < range.most(); ++x) {
                if (measured_at(row[x], range) && row[x] < last && usable[x] != 0 &&
                    !measured_at(before[x], range)) {
                    left_out.add(row[x] / 16.0);
                }
            }
        }
        if (left_out.total() == 0 || static_cast<double>(left_out.total()) < least_count) {
            continue;
        }
        if (const std::optional<double> gathered =
                left_out.gathering(least_count / static_cast<double>(left_out.total()), true)) {
            nearest = std::max(nearest.value_or(*gathered), *gathered);
        }
    }
    return nearest;
}

// The nearest of what the frame cuts, followed along each edge: the median parallax across the
// band of every column (along the top and bottom) or row (along the sides), then the median of
// a few neighbours along the edge, so that a stray match counts for nothing while a surface
// turned towards the cameras, whose near end a frame's corner cuts, counts up to that corner.
std::optional<double> nearest_along_edges(const prepared_pair& pair, const search& range,
                                          const cv::Mat& disparity, int band) {
    std::optional<double> nearest;
    std::vector<double> values;
    std::vector<double> profile;
    // One edge, the band from `from_depth` to `to_depth` pixels across it: at each step along
    // it the band's median, or nothing where less than half of the band is measured.
    const auto follow = [&](int steps, int from_depth, int to_depth, auto at) {
        profile.assign(static_cast<std::size_t>(steps), std::numeric_limits<double>::quiet_NaN());
        for (int step = 0; step < steps; ++step) {
            values.clear();
            for (int depth = from_depth; depth < to_depth; ++depth) {
                const auto [x, y] = at(step, depth);
                const std::int16_t value = disparity.at<std::int16_t>(y, x);
                if (measured_at(value, range) && pair.usable.at<std::uint8_t>(y, x) != 0) {
                    values.push_back(value / 16.0);
                }
            }
            if (2 * values.size() >= static_cast<std::size_t>(to_depth - from_depth)) {
                const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
                std::nth_element(values.begin(), middle, values.end());
                profile[static_cast<std::size_t>(step)] = *middle;
            }
        }
        for (int step = edge_neighbours; step + edge_neighbours < steps; ++step) {
            values.clear();
            for (int other = step - edge_neighbours; other <= step + edge_neighbours; ++other) {
                const double value = profile[static_cast<std::size_t>(other)];
                if (!std::isnan(value)) {
                    values.push_back(value);
                }
            }
            if (values.size() < static_cast<std::size_t>(2 * edge_neighbours + 1)) {
                continue;
            }
            const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
            std::nth_element(values.begin(), middle, values.end());
            nearest = std::max(nearest.value_or(*middle), *middle);
        }
    };
    const int cols = disparity.cols;
    const int rows = disparity.rows;
    // Near the left edge the right view shows a near detail only farther right.
    const int first = std::min(cols - 1, std::max(0, range.most()));
    follow(cols - first, 0, band,
           [&](int step, int depth) { return cv::Point(first + step, depth); });
    follow(cols - first, rows - band, rows,
           [&](int step, int depth) { return cv::Point(first + step, depth); });
    follow(rows, first, std::min(cols, first + band),
           [&](int step, int depth) { return cv::Point(depth, step); });
    follow(rows, cols - band, cols, [&](int step, int depth) { return cv::Point(depth, step); });
    return nearest;
}

// What plain surfaces cut by the frame tell of the nearest, in pixels of the reduced copy.
struct cut_plain_surfaces {
    // Where a surface is taken for the plane of its outline.
    std::optional<double> by_plane;
    // What the frame cuts of their outlines: x, y and parallax.
    std::vector<cv::Point3d> cut_outline;
};

// The inside of a smooth, plain surface matches at any parallax and is left unmeasured, so where
// the frame cuts such a surface turned towards the cameras nothing says how near it comes. Its
// outline does, where the surface meets what lies around it: when most of the outline the search
// could measure lies on one plane, the surface is taken for that plane, and the nearest of it
// where the edges cut it is told, as far beyond the search as it may be.
cut_plain_surfaces nearest_of_cut_plain_surfaces(const prepared_pair& pair, const search& range,
                                                 const cv::Mat& disparity, int band) {
    cv::Mat labels;
    cv::Mat stats;
    cv::Mat centres;
    const int count = cv::connectedComponentsWithStats(pair.plain, labels, stats, centres, 4);
    const int cols = disparity.cols;
    const int rows = disparity.rows;
    const int left_band = band + std::max(0, range.most());
    const auto in_band = [&](int x, int y) {
        return x < left_band || y < band || x >= cols - band || y >= rows - band;
    };
    const auto least_area = static_cast<int>(least_plain_area * pair.plain.total());
    const cv::Mat around = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cut_plain_surfaces found;
    std::optional<double>& nearest = found.by_plane;
    std::vector<cv::Point3d> samples;
    for (int label = 1; label < count; ++label) {
        const int x = stats.at<int>(label, cv::CC_STAT_LEFT);
        const int y = stats.at<int>(label, cv::CC_STAT_TOP);
        const int width = stats.at<int>(label, cv::CC_STAT_WIDTH);
        const int height = stats.at<int>(label, cv::CC_STAT_HEIGHT);
        if (stats.at<int>(label, cv::CC_STAT_AREA) < least_area ||
            (x >= left_band && y >= band && x + width <= cols - band &&
             y + height <= rows - band)) {
            continue;
        }
        const cv::Mat surface = labels == label;
        cv::Mat grown;
        cv::dilate(surface, grown, around, cv::Point(-1, -1), outline_width);
        const cv::Mat outline = grown & ~surface;
        samples.clear();
        std::size_t outline_pixels = 0;
        for (int row = std::max(0, y - outline_width);
             row < std::min(rows, y + height + outline_width); ++row) {
            for (int col = std::max(0, x - outline_width);
                 col < std::min(cols, x + width + outline_width); ++col) {
                if (outline.at<std::uint8_t>(row, col) == 0) {
                    continue;
                }
                ++outline_pixels;
                const std::int16_t value = disparity.at<std::int16_t>(row, col);
                if (measured_at(value, range) && pair.usable.at<std::uint8_t>(row, col) != 0) {
                    samples.emplace_back(col, row, value / 16.0);
                }
            }
        }
        // A surface turned away from the cameras comes nearest at an edge that runs into the
        // frame, and its plain inside beside that edge says nothing: what the frame cuts of its
        // outline does.
        for (const cv::Point3d& sample : samples) {
            if (in_band(static_cast<int>(sample.x), static_cast<int>(sample.y))) {
                found.cut_outline.push_back(sample);
            }
        }
        const std::optional<parallax_plane> plane = fitted_plane(samples, plane_tolerance);
        if (!plane) {
            continue;
        }
        // Only where the plane lies within the search could its outline have been measured.
        const auto within_search = static_cast<double>(
            std::count_if(samples.begin(), samples.end(), [&](const cv::Point3d& sample) {
                const double expected = plane->at(sample.x, sample.y);
                return expected >= range.least && expected < range.most();
            }));
        if (within_search == 0 ||
            static_cast<double>(plane->kept) < least_on_plane * within_search) {
            continue;
        }
        for (int row = y; row < y + height; ++row) {
            for (int col = x; col < x + width; ++col) {
                if (in_band(col, row) && surface.at<std::uint8_t>(row, col) != 0) {
                    nearest = std::max(nearest.value_or(plane->at(col, row)), plane->at(col, row));
                }
            }
        }
    }
    return found;
}

// With `outline_nearest`, the nearest a plain surface cut by the frame comes by its outline is
// told there, apart from what was measured; with `cut_outline`, the points of such an outline
// where the frame cuts it, when they may come nearer than what was measured.
parallax_range range_of(const prepared_pair& pair, const search& range, const cv::Mat& disparity,
                        std::optional<double>* outline_nearest = nullptr,
                        std::vector<cv::Point3d>* cut_outline = nullptr) {
    parallax_range found;
    const int band = std::max(2, static_cast<int>(edge_band * pair.left.cols));
    parallax_histogram all(range.least, range.count);
    parallax_histogram at_edges(range.least, range.count);
    for (int y = 0; y < disparity.rows; ++y) {
        const auto* row = disparity.ptr<std::int16_t>(y);
        const auto* usable = pair.usable.ptr<std::uint8_t>(y);
        for (int x = 0; x < disparity.cols; ++x) {
            if (!measured_at(row[x], range) || usable[x] == 0) {
                continue;
            }
            const double value = row[x] / 16.0;
            all.add(value);
            // Near the left edge, the right view shows a near detail only farther right.
            if (x < band + std::max(0, range.most()) || y < band ||
                x >= disparity.cols - band || y >= disparity.rows - band) {
                at_edges.add(value);
            }
        }
    }
    if (all.total() < least_found) {
        return found;
    }
    const std::optional<double> nearest = all.gathering(least_share, true);
    const std::optional<double> farthest = all.gathering(least_share, false);
    if (!nearest || !farthest) {
        return found;
    }
    found.found = true;
    found.reduction = pair.reduction;
    found.nearest_reduction = pair.reduction;
    found.nearest = *nearest;
    found.farthest = *farthest;
    if (at_edges.total() >= least_found) {
        found.nearest =
            std::max(found.nearest, at_edges.gathering(least_edge_share, true).value_or(*nearest));
    }
    if (const std::optional<double> cut = nearest_along_edges(pair, range, disparity, band)) {
        found.nearest = std::max(found.nearest, *cut);
    }
    // Only a scene measured at all is measured next to the left edge too (what unrelated views
    // give in a strip is chance), and what is found there counts as much as a gathering of what
    // the edges cut elsewhere, as many of it as one there needs.
    if (const std::optional<double> near_left_edge =
            nearest_left_out(pair, range, disparity,
                             std::max(least_share * static_cast<double>(all.total()),
                                      least_edge_share * static_cast<double>(at_edges.total())))) {
        found.nearest = std::max(found.nearest, *near_left_edge);
    }
    const cut_plain_surfaces cut_plain =
        nearest_of_cut_plain_surfaces(pair, range, disparity, band);
    if (cut_outline != nullptr) {
        // Measured within a pixel or so of the reduced copy, part of such an outline may be what
        // comes nearest.
        for (const cv::Point3d& point : cut_plain.cut_outline) {
            if (point.z > found.nearest - cut_outline_spread) {
                cut_outline->push_back(point);
            }
        }
    }
    if (outline_nearest != nullptr) {
        *outline_nearest = cut_plain.by_plane;
        if (*outline_nearest) {
            **outline_nearest *= pair.reduction;
        }
    }
    found.nearest *= pair.reduction;
    found.farthest *= pair.reduction;
    return found;
}

// The grey patch of a view, corrected, `half_width` and `half_height` pixels about (x, y) of
// the corrected picture; `seen` tells where a corrected position lies in the view. Empty when
// part of it lies outside the view.
cv::Mat corrected_patch(const cv::Mat& view, auto seen, double x, double y, int half_width,
                        int half_height) {
    cv::Mat map(2 * half_height + 1, 2 * half_width + 1, CV_32FC2);
    for (int row = 0; row < map.rows; ++row) {
        for (int col = 0; col < map.cols; ++col) {
            const lens_point at = seen(x - half_width + col, y - half_height + row);
            if (at.x < 0 || at.y < 0 || at.x > view.cols - 1 || at.y > view.rows - 1) {
                return {};
            }
            map.at<cv::Vec2f>(row, col) =
                cv::Vec2f(static_cast<float>(at.x), static_cast<float>(at.y));
        }
    }
    cv::Mat patch;
    cv::remap(view, patch, map, cv::noArray(), cv::INTER_LINEAR);
    cv::cvtColor(patch, patch, cv::COLOR_BGR2GRAY);
    return patch;
}

// Where along a profile, going from `from` by `step` (1 or -1) for at most `reach` samples, the
// shade first departs from the one at `from` by half of `least_step` or more and settles beyond
// it: that edge's position, to a fraction of a sample where the shade crosses halfway, with the
// shades on either side of it.
struct profile_edge {
    double at = 0;
    float inside = 0;
    float outside = 0;
};

std::optional<profile_edge> edge_from(const cv::Mat& profile, int from, int step, int reach,
                                      float least_step) {
    const auto shade = [&](int at) { return profile.at<float>(0, at); };
    const int last = from + step * reach;
    if (from < 1 || from > profile.cols - 2 || last < 0 || last > profile.cols - 1) {
        return std::nullopt;
    }
    // The inside's shade is taken over three samples, so that a grain does not pass for it.
    const float inside = (shade(from - 1) + shade(from) + shade(from + 1)) / 3;
    for (int at = from + step; at != last; at += step) {
        if (std::abs(shade(at) - inside) < least_step / 2) {
            continue;
        }
        // A soft slope does not give a position: the outside must settle within a few samples.
        const int beyond = at + step * edge_settling;
        if (beyond < 0 || beyond > profile.cols - 1) {
            return std::nullopt;
        }
        const float outside = shade(beyond);
        if (std::abs(outside - inside) < least_step) {
            return std::nullopt;
        }
        const float half = (inside + outside) / 2;
        for (int before = at - step;; before += step) {
            const float a = shade(before);
            const float b = shade(before + step);
            if ((a - half) * (b - half) <= 0 && a != b) {
                return profile_edge{before + step * (a - half) / (a - b), inside, outside};
            }
            if (before + step == beyond) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// A point of a plain surface's outline (corrected, in the picture's pixels) found again in the
// corrected right view, near `parallax`. What the outline holds is the surface's edge, within
// `half_width` of it; beyond the edge lies another part of the scene, often one that the other
// view does not show there, so what is looked for is where along the row the surface ends in
// each view, each against whatever lies beyond it in that view. None without a clear edge in
// both views.
std::optional<double> edge_along_row(const cv::Mat& left_view, const cv::Mat& right_view,
                                     const lens_distortion& left_lens,
                                     const lens_distortion& right_lens, const cv::Matx33d& to_left,
                                     const cv::Matx33d& to_right, double x, double y,
                                     double parallax, int half_width, int reach) {
    const auto seen_left = [&](double at_x, double at_y) {
        const cv::Vec3d straight = to_left * cv::Vec3d(at_x, at_y, 1);
        return left_lens.as_seen({straight[0] / straight[2], straight[1] / straight[2]});
    };
    const auto seen_right = [&](double at_x, double at_y) {
        const cv::Vec3d straight = to_right * cv::Vec3d(at_x, at_y, 1);
        return right_lens.as_seen({straight[0] / straight[2], straight[1] / straight[2]});
    };
    const cv::Mat around = corrected_patch(left_view, seen_left, x, y, half_width, edge_rows);
    if (around.empty()) {
        return std::nullopt;
    }
    cv::Mat profile;
    cv::reduce(around, profile, 0, cv::REDUCE_AVG, CV_32F);
    int steepest_at = 0;
    float steepest = 0;
    for (int col = 1; col < profile.cols - 1; ++col) {
        const float step = std::abs(profile.at<float>(0, col + 1) - profile.at<float>(0, col - 1));
        if (step > steepest) {
            steepest = step;
            steepest_at = col;
        }
    }
    // The outline lies on the surface: the surface is on its side of the edge.
    const int outwards = steepest_at > half_width ? 1 : -1;
    const std::optional<profile_edge> left_edge = edge_from(
        profile, half_width, outwards, half_width - 1, static_cast<float>(least_edge_step));
    if (!left_edge) {
        return std::nullopt;
    }
    // The same point of the surface in the right view, from where the parallax found so far
    // puts it, followed outwards to where the surface ends there.
    const double edge_x = x - half_width + left_edge->at;
    const int inset = reach + edge_settling;
    const double start = edge_x - outwards * inset - parallax;
    const cv::Mat right_around = corrected_patch(right_view, seen_right, start, y,
                                                 inset + reach + 2 * edge_settling, edge_rows);
    if (right_around.empty()) {
        return std::nullopt;
    }
    cv::Mat right_profile;
    cv::reduce(right_around, right_profile, 0, cv::REDUCE_AVG, CV_32F);
    const int middle = right_profile.cols / 2;
    const std::optional<profile_edge> right_edge = edge_from(
        right_profile, middle, outwards, inset + reach, static_cast<float>(least_edge_step));
    if (!right_edge || std::abs(right_edge->inside - left_edge->inside) >
                           std::abs(left_edge->outside - left_edge->inside) / 2) {
        return std::nullopt;
    }
    const double right_x = start - middle + right_edge->at;
    return edge_x - right_x;
}

// The outline of a plain surface is measured on the reduced copies, to a pixel of them at best,
// and the smoothing that fills the plain inside pulls it towards the inside's guess; where it
// tells how near the frame's cut comes, its points are found again in the pictures themselves.
std::optional<double> at_full_resolution(const Bitmap& left, const Bitmap& right,
                                         const pair_resampling& resampling, int reduction,
                                         const std::vector<cv::Point3d>& points) {
    const lens_distortion left_lens(resampling.lens_distortion, left.width(), left.height());
    const lens_distortion right_lens(resampling.lens_distortion, right.width(), right.height());
    const cv::Matx33d to_left = left_pixel_map(resampling).inv();
    const cv::Matx33d to_right = pixel_map(resampling, right.width(), right.height()).inv();
    const cv::Mat left_view = opencv_view(left);
    const cv::Mat right_view = opencv_view(right);
    // An even spread over the outline keeps every part of it represented.
    const std::size_t every =
        std::max<std::size_t>(1, (points.size() + most_edge_points - 1) / most_edge_points);
    std::vector<std::optional<double>> found((points.size() + every - 1) / every);
    cv::parallel_for_(cv::Range(0, static_cast<int>(found.size())), [&](const cv::Range& part) {
        for (int i = part.start; i < part.end; ++i) {
            const cv::Point3d& point = points[static_cast<std::size_t>(i) * every];
            found[static_cast<std::size_t>(i)] =
                edge_along_row(left_view, right_view, left_lens, right_lens, to_left, to_right,
                               reduction * point.x + (reduction - 1) / 2.0,
                               reduction * point.y + middle_row(reduction), reduction * point.z,
                               (block_size / 2 + outline_width + 1) * reduction, 2 * reduction);
        }
    });
    std::vector<double> values;
    for (const std::optional<double>& value : found) {
        if (value) {
            values.push_back(*value);
        }
    }
    // The nearest part of the outline that enough points found again agree on within a pixel.
    std::sort(values.begin(), values.end());
    for (std::size_t last = values.size(); last >= least_refined; --last) {
        const auto first = std::lower_bound(values.begin(), values.begin() + last,
                                            values[last - 1] - edge_agreement);
        const auto count = static_cast<std::size_t>(values.begin() + last - first);
        if (count >= least_refined) {
            return *(first + count / 2);
        }
    }
    return std::nullopt;
}

int reduction_for(const Bitmap& left, const Bitmap& right, int reduced_long_side,
                  double reach_pixels) {
    const int long_side = std::max({left.width(), left.height(), right.width(), right.height()});
    // Small enough, too, for the whole reach to fit the matcher's search.
    return std::max({1, (long_side + reduced_long_side - 1) / reduced_long_side,
                     static_cast<int>(std::ceil(reach_pixels / (largest_search - 16)))});
}

// Searched from `low` to `high` and `nearer` (a share of the width) beyond. With `whole_reach`,
// the copies are made small enough for the search to reach that far whatever the distance;
// otherwise a search too wide for the matcher is cut short on the near side.
parallax_range measured(const Bitmap& left, const Bitmap& right,
                        const pair_resampling& resampling, double low, double high,
                        double nearer, bool whole_reach,
                        std::optional<double>* outline_nearest = nullptr,
                        double* searched_to = nullptr) {
    prepared_pair pair;
    const double reach = whole_reach ? high - low + (farther_margin + nearer) * left.width() : 0.0;
    if (!prepare(left, right, resampling,
                 reduction_for(left, right, reduced_long_side, reach), pair)) {
        return {};
    }
    const search range = search_for(pair, low, high, farther_margin, nearer);
    if (searched_to != nullptr) {
        *searched_to = range.most() * pair.reduction;
    }
    std::vector<cv::Point3d> cut_outline;
    parallax_range found =
        range_of(pair, range, disparity_of(pair, range), outline_nearest, &cut_outline);
    // Copies that are not reduced are measured as finely as the pictures allow.
    if (found.found && pair.reduction > 1 && !cut_outline.empty()) {
        const std::optional<double> refined =
            at_full_resolution(left, right, resampling, pair.reduction, cut_outline);
        if (refined && *refined > found.nearest) {
            found.nearest = *refined;
            found.nearest_reduction = 1;
        }
    }
    return found;
}

} // namespace

parallax_range estimate_parallax(const Bitmap& left, const Bitmap& right,
                                 const pair_resampling& resampling, double low, double high) {
    if (left.empty() || right.empty() || high < low) {
        return {};
    }
    std::optional<double> outline_nearest;
    double searched_to = 0;
    const parallax_range narrow = measured(left, right, resampling, low, high, nearer_margin, false,
                                           &outline_nearest, &searched_to);
    if (!narrow.found) {
        return narrow;
    }
    // A smooth surface cut by the frame may come nearer than was searched: its outline says so
    // where the search reached only part of it, and so does a near end found against the
    // search's limit, beyond which the rest of it lies unseen.
    const double limit = searched_to - against_limit * left.width();
    double by_outline = narrow.nearest;
    if (outline_nearest && *outline_nearest >= limit) {
        by_outline = *outline_nearest;
    }
    if (narrow.nearest >= limit) {
        by_outline = std::max(by_outline, narrow.nearest + against_limit * left.width());
    }
    // Matched details may all lie on the background while a smooth near object fills half the
    // frame, and a hand-held pair's parallaxes span half the width: a first look at a small
    // copy searches that far nearer, and where it finds part of the scene nearer than what was
    // searched, the search is widened to it.
    double by_first_look = narrow.nearest;
    prepared_pair pair;
    const double reach = high - low + (wide_farther + wide_nearer) * left.width();
    if (prepare(left, right, resampling, reduction_for(left, right, overview_long_side, reach),
                pair)) {
        const search wide = search_for(pair, low, high, wide_farther, wide_nearer);
        const search within = search_for(pair, low, high, farther_margin, nearer_margin);
        const parallax_range first_look = range_of(pair, wide, disparity_of(pair, wide));
        if (first_look.found && first_look.nearest > within.most() * pair.reduction) {
            by_first_look = first_look.nearest;
        }
    }
    // A wider search that finds nothing as near as the narrow one did has lost what that saw (a
    // pattern's repeats match as well across a long reach, and are left out, as a first look's
    // mismatches of them may have asked for one): the search is widened only as far as the
    // outline says, then not at all.
    for (const double nearer_than_searched :
         {std::max(by_outline, by_first_look),
          by_first_look > by_outline ? by_outline : narrow.nearest}) {
        if (nearer_than_searched <= narrow.nearest) {
            continue;
        }
        const parallax_range widened =
            measured(left, right, resampling, low, nearer_than_searched, widened_nearer, true);
        if (widened.found && widened.nearest >= narrow.nearest) {
            return widened;
        }
    }
    return narrow;
}

} // namespace plexa
