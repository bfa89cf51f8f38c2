#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace plexa {

// Parallax over a plane of the scene seen by rectified cameras is a plane over the picture:
// a x + b y + c at (x, y); `kept` samples lie on it.
struct parallax_plane {
    double a = 0;
    double b = 0;
    double c = 0;
    std::size_t kept = 0;

    double at(double x, double y) const { return a * x + b * y + c; }
};

// The plane that most of `samples` (x, y and parallax) lie on within `tolerance`, fitted to
// those: samples may be mismatched. Planes through three samples at a time are tried (the same
// samples always give the same plane), the one most samples lie on is kept and fitted again.
// None when fewer than three samples agree.
std::optional<parallax_plane> fitted_plane(const std::vector<cv::Point3d>& samples,
                                           double tolerance);

} // namespace plexa
