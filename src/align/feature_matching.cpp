#include "align/feature_matching.h"

#include "align/opencv_view.h"
#include "platform/core/parallel.h"
#include "platform/core/sanitizers.h"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace plexa {

namespace {

// Large enough for details to survive, small enough that finding them costs little next to
// loading a camera picture.
constexpr int reduced_long_side = 1200;
constexpr int feature_count = 1000;
// The detector is asked for more, from which an even spread is kept.
constexpr int candidates_per_feature = 3;
constexpr int grid_cells = 8;
// Details at several scales: a smooth near object holds only large ones, and the two cameras
// may differ in focal length by a few per cent.
constexpr int pyramid_levels = 4;
constexpr int corner_threshold = 10;
constexpr double contrast_limit = 2.0;
// A pairing counts when clearly better than the runner-up; when it is not (tiles, brickwork,
// fabric repeat the same detail), it still counts if each side is the other's best.
constexpr float distinctness = 0.8f;
// Runners-up this close to the best are the same detail found again (at another scale of the
// detector's pyramid, or a pixel over), not a repeat of it.
constexpr float same_place = 3.0f;
// A detail no clearer than that against the likest one elsewhere, in the other picture or in
// its own, repeats: on a fine pattern most such pairings land a repeat away and gather, row
// for row, as many as the true ones, so the fit is told what is unique.
constexpr int runners_up = 6;
// Below this, a reduced copy has no room for the detector's patches.
constexpr int smallest_side = 64;

int reduction_for(const Bitmap& left, const Bitmap& right) {
    const int long_side = std::max({left.width(), left.height(), right.width(), right.height()});
    return std::max(1, (long_side + reduced_long_side - 1) / reduced_long_side);
}

// Reading the picture is most of what shrinking it costs, so only one row from the middle of
// each block is read, and averaged across the block's width; the detector needs no more, and
// the refinement at full resolution makes up for what is lost in precision.
int row_read(int reduction) {
    return (reduction - 1) / 2;
}

// Shrinks by a whole factor, each reduced pixel the mean of the row read from its block, so
// that it maps back to the picture exactly.
cv::Mat reduced_grey(const Bitmap& picture, int reduction) {
    const int width = picture.width() / reduction;
    const int height = picture.height() / reduction;
    const cv::Mat rows(height, width * reduction, CV_8UC3,
                       const_cast<std::uint8_t*>(picture.scan_line(row_read(reduction))),
                       picture.row_bytes() * reduction);
    cv::Mat grey;
    cv::cvtColor(rows, grey, cv::COLOR_BGR2GRAY);
    if (reduction > 1) {
        cv::resize(grey, grey, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    }
    // Soft, hazy or dim scenes hold few corners that stand out by a fixed threshold; evening
    // out contrast region by region brings theirs up, in each view alike whatever its exposure.
    cv::createCLAHE(contrast_limit, cv::Size(8, 8))->apply(grey, grey);
    return grey;
}

struct features {
    std::vector<cv::KeyPoint> points;
    cv::Mat descriptors;
};

// Keeps `count` of the points, spread over the whole picture: every cell of a grid gives its
// strongest point, then its second strongest, and so on, so that a busy background cannot
// crowd out a quieter object in front of it.
void spread_out(std::vector<cv::KeyPoint>& points, cv::Size size, std::size_t count) {
    if (points.size() <= count) {
        return;
    }
    const auto cell_of = [&](const cv::KeyPoint& point) {
        const int column =
            std::min(grid_cells - 1, static_cast<int>(point.pt.x) * grid_cells / size.width);
        const int row =
            std::min(grid_cells - 1, static_cast<int>(point.pt.y) * grid_cells / size.height);
        return static_cast<std::size_t>(row * grid_cells + column);
    };
    std::sort(points.begin(), points.end(),
              [](const cv::KeyPoint& a, const cv::KeyPoint& b) { return a.response > b.response; });
    std::vector<std::size_t> taken(grid_cells * grid_cells, 0);
    // Each point's rank within its cell, then its place in the overall order.
    std::vector<std::pair<std::size_t, std::size_t>> order;
    order.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        order.emplace_back(taken[cell_of(points[i])]++, i);
    }
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
                     order.end());
    std::vector<cv::KeyPoint> kept;
    kept.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        kept.push_back(points[order[i].second]);
    }
    points = std::move(kept);
}

features find_features(const Bitmap& picture, int reduction) {
    const cv::Ptr<cv::ORB> detector =
        cv::ORB::create(feature_count * candidates_per_feature, 1.2f, pyramid_levels, 31, 0, 2,
                        cv::ORB::HARRIS_SCORE, 31, corner_threshold);
    const cv::Mat grey = reduced_grey(picture, reduction);
    features found;
    detector->detect(grey, found.points);
    spread_out(found.points, grey.size(), feature_count);
    detector->compute(grey, found.points, found.descriptors);
    return found;
}

// Where a position on the reduced copy lies on the picture.
double full_resolution_x(float reduced, int reduction) {
    return reduced * reduction + (reduction - 1) / 2.0;
}

double full_resolution_y(float reduced, int reduction) {
    return reduced * reduction + row_read(reduction);
}

// The descriptor distance from the candidate `at` to the nearest one among `found` that lies at
// another place of the picture; unbounded when there is none.
float nearest_elsewhere(const std::vector<cv::DMatch>& found, const features& in, int at) {
    const cv::Point2f& place = in.points[static_cast<std::size_t>(at)].pt;
    for (const cv::DMatch& other : found) {
        const cv::Point2f offset = in.points[static_cast<std::size_t>(other.trainIdx)].pt - place;
        if (offset.dot(offset) > same_place * same_place) {
            return other.distance;
        }
    }
    return std::numeric_limits<float>::infinity();
}

// How like each detail is to the likest one elsewhere in its own picture: a detail with a twin
// cannot be told from it by its look in the other picture either.
std::vector<float> twin_distances(const features& found) {
    std::vector<std::vector<cv::DMatch>> nearest;
    cv::BFMatcher(cv::NORM_HAMMING).knnMatch(found.descriptors, found.descriptors, nearest,
                                             runners_up);
    std::vector<float> distances;
    distances.reserve(nearest.size());
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        distances.push_back(nearest_elsewhere(nearest[i], found, static_cast<int>(i)));
    }
    return distances;
}

} // namespace

coarse_matching match_features(const Bitmap& left, const Bitmap& right) {
#ifdef PLEXA_THREAD_SANITIZER
    // OpenCV's worker threads hand work over where ThreadSanitizer cannot see it: a build checked
    // by it aligns on the calling thread, so that its reports are about our own threads.
    cv::setNumThreads(0);
#endif
    coarse_matching result;
    if (left.empty() || right.empty()) {
        return result;
    }
    result.reduction = reduction_for(left, right);
    const auto too_small = [&](const Bitmap& picture) {
        return std::min(picture.width(), picture.height()) / result.reduction < smallest_side;
    };
    if (too_small(left) || too_small(right)) {
        return result;
    }
    // Each picture is read and searched on a thread of its own.
    features left_features;
    features right_features;
    run_in_parallel(2, processor_count(), [&](std::size_t side) {
        (side == 0 ? left_features : right_features) =
            find_features(side == 0 ? left : right, result.reduction);
    });
    if (left_features.points.size() < 2 || right_features.points.size() < 2) {
        return result;
    }
    std::vector<std::vector<cv::DMatch>> candidates;
    cv::BFMatcher(cv::NORM_HAMMING)
        .knnMatch(left_features.descriptors, right_features.descriptors, candidates, runners_up);
    std::vector<cv::DMatch> backwards;
    cv::BFMatcher(cv::NORM_HAMMING)
        .match(right_features.descriptors, left_features.descriptors, backwards);
    const std::vector<float> left_twins = twin_distances(left_features);
    const std::vector<float> right_twins = twin_distances(right_features);
    for (const std::vector<cv::DMatch>& pair : candidates) {
        if (pair.empty()) {
            continue;
        }
        const cv::DMatch& best = pair[0];
        const bool distinct = pair.size() < 2 || best.distance < distinctness * pair[1].distance;
        const bool mutual = backwards[static_cast<std::size_t>(best.trainIdx)].trainIdx ==
                            best.queryIdx;
        if (!distinct && !mutual) {
            continue;
        }
        const float twin = std::min({nearest_elsewhere(pair, right_features, best.trainIdx),
                                     left_twins[static_cast<std::size_t>(best.queryIdx)],
                                     right_twins[static_cast<std::size_t>(best.trainIdx)]});
        const cv::Point2f& at_right = right_features.points[best.trainIdx].pt;
        const cv::Point2f& at_left = left_features.points[best.queryIdx].pt;
        result.matches.push_back({full_resolution_x(at_left.x, result.reduction),
                                  full_resolution_y(at_left.y, result.reduction),
                                  full_resolution_x(at_right.x, result.reduction),
                                  full_resolution_y(at_right.y, result.reduction),
                                  best.distance >= distinctness * twin});
    }
    return result;
}

} // namespace plexa
