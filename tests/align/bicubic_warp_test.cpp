#include "align/bicubic_warp.h"
#include "align/opencv_view.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plexa {
namespace {

// Fine grain softened a little, as a camera's pixels are: detail at every scale the kernel sees.
Bitmap grainy_picture(int width, int height) {
    Bitmap picture(width, height);
    cv::Mat view = opencv_view(picture);
    cv::RNG random(17);
    random.fill(view, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(view, view, cv::Size(0, 0), 1.2);
    return picture;
}

// A turn of a degree and a half about the middle, 2 % larger, with a keystone: the kind of map
// alignment gives for a rig's cameras, output to source.
cv::Matx33d turned_map(int width, int height) {
    const double turn = 1.5 * CV_PI / 180;
    const cv::Matx33d to_middle(1, 0, -width / 2.0, 0, 1, -height / 2.0, 0, 0, 1);
    const cv::Matx33d turned(1.02 * std::cos(turn), -1.02 * std::sin(turn), 0,
                             1.02 * std::sin(turn), 1.02 * std::cos(turn), 0, 2e-5, -1e-5, 1);
    const cv::Matx33d back(1, 0, width / 2.0 + 3.3, 0, 1, height / 2.0 - 1.7, 0, 0, 1);
    return back * turned * to_middle;
}

Bitmap warped(const Bitmap& source, const cv::Matx33d& to_source, int width, int height,
              unsigned threads = 2) {
    Bitmap out(width, height);
    warp_bicubic_rows(source, to_source, 0, height, width, out.data(), out.row_bytes(), threads);
    return out;
}

// How far a warp's output lies from a reference's, away from the edges, where the reference's
// border rule and ours both repeat pixels but not from the same places.
struct difference {
    double mean = 0;
    int worst = 0;
};

difference difference_away_from_edges(const Bitmap& out, const cv::Mat& reference) {
    double total = 0;
    difference found;
    int counted = 0;
    for (int row = 10; row < out.height() - 10; ++row) {
        for (int byte = 30; byte < (out.width() - 10) * 3; ++byte) {
            const int apart =
                std::abs(out.scan_line(row)[byte] - reference.ptr<std::uint8_t>(row)[byte]);
            total += apart;
            found.worst = std::max(found.worst, apart);
            ++counted;
        }
    }
    found.mean = total / counted;
    return found;
}

TEST(BicubicWarp, AWholePixelMoveCopiesThePixels) {
    const Bitmap source = grainy_picture(64, 48);
    const Bitmap out = warped(source, cv::Matx33d(1, 0, 5, 0, 1, -3, 0, 0, 1), 50, 40);
    for (int row = 3; row < 40; ++row) {
        ASSERT_EQ(std::memcmp(out.scan_line(row), source.scan_line(row - 3) + 5 * 3, 50 * 3), 0)
            << "row " << row;
    }
}

// OpenCV's bicubic warp is the reference; the two passes sample each output row along its own
// line, so they may differ from it by a level on the sharpest grain. (A fifth of a pixel off
// would make the mean difference above 1.)
TEST(BicubicWarp, AgreesWithOpenCvsBicubicWarpOnATurnedScaledKeystonedMap) {
    const int width = 400;
    const int height = 300;
    const Bitmap source = grainy_picture(width, height);
    const cv::Matx33d to_source = turned_map(width, height);
    const Bitmap out = warped(source, to_source, width, height);
    cv::Mat reference;
    cv::warpPerspective(opencv_view(source), reference, to_source, cv::Size(width, height),
                        cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    const difference apart = difference_away_from_edges(out, reference);
    EXPECT_LT(apart.mean, 0.25);
    EXPECT_LE(apart.worst, 2);
}

// A barrel lens's bend on top of the turned map, given point by point: the curve each output row
// follows is found between its pixels' positions. OpenCV's remap is the reference.
TEST(BicubicWarp, FollowsAMapGivenPointByPointAsOpenCvsRemapDoes) {
    const int width = 400;
    const int height = 300;
    const Bitmap source = grainy_picture(width, height);
    const cv::Matx33d turned = turned_map(width, height);
    const auto bent = [&](double x, double y) {
        const cv::Vec3d at = turned * cv::Vec3d(x, y, 1);
        const double u = (at[0] / at[2] - width / 2.0) / (width / 2.0);
        const double v = (at[1] / at[2] - height / 2.0) / (width / 2.0);
        const double squeeze = 1 - 0.08 * (u * u + v * v);
        return cv::Vec2f(static_cast<float>(width / 2.0 + u * squeeze * width / 2.0),
                         static_cast<float>(height / 2.0 + v * squeeze * width / 2.0));
    };
    const row_sources sources = [&](std::int32_t row, float* xs, float* ys, std::int32_t count) {
        for (int x = 0; x < count; ++x) {
            const cv::Vec2f at = bent(x, row);
            xs[x] = at[0];
            ys[x] = at[1];
        }
    };
    Bitmap out(width, height);
    warp_bicubic_rows(source, sources, 0, height, width, out.data(), out.row_bytes(), 2);
    cv::Mat map(height, width, CV_32FC2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            map.at<cv::Vec2f>(y, x) = bent(x, y);
        }
    }
    cv::Mat reference;
    cv::remap(opencv_view(source), reference, map, cv::noArray(), cv::INTER_CUBIC,
              cv::BORDER_REPLICATE);
    const difference apart = difference_away_from_edges(out, reference);
    EXPECT_LT(apart.mean, 0.25);
    EXPECT_LE(apart.worst, 2);
}

TEST(BicubicWarp, AnyBandOfRowsOnAnyThreadsIsThoseRowsOfTheWhole) {
    const Bitmap source = grainy_picture(120, 90);
    const cv::Matx33d to_source = turned_map(120, 90);
    const Bitmap whole = warped(source, to_source, 110, 80, 1);
    EXPECT_EQ(warped(source, to_source, 110, 80, 3), whole);
    Bitmap band(110, 7);
    warp_bicubic_rows(source, to_source, 33, 7, 110, band.data(), band.row_bytes(), 2);
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(std::memcmp(band.scan_line(row), whole.scan_line(33 + row), 110 * 3), 0);
    }
}

} // namespace
} // namespace plexa
