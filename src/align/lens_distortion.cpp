#include "align/lens_distortion.h"

#include <algorithm>
#include <cmath>

namespace plexa {

lens_distortion::lens_distortion(double distortion, int width, int height)
    : distortion_(distortion), centre_x_((width - 1) / 2.0), centre_y_((height - 1) / 2.0),
      unit_(std::max(1, width) / 2.0),
      corner_(std::hypot(centre_x_ + 0.5, centre_y_ + 0.5) / unit_) {}

lens_point lens_distortion::straightened(lens_point seen) const {
    const double u = (seen.x - centre_x_) / unit_;
    const double v = (seen.y - centre_y_) / unit_;
    const double factor = 1 / (1 - distortion_ * (u * u + v * v));
    return {centre_x_ + u * factor * unit_, centre_y_ + v * factor * unit_};
}

lens_point lens_distortion::as_seen(lens_point straight) const {
    const double u = (straight.x - centre_x_) / unit_;
    const double v = (straight.y - centre_y_) / unit_;
    const double wanted_squared = u * u + v * v;
    // The distance r the lens shows it at solves r = wanted (1 - distortion r^2), a quadratic;
    // this form of its root holds without distortion too. Beyond the farthest point a
    // pincushion lens can show, the farthest is taken.
    const double ratio = 2 / (1 + std::sqrt(std::max(0.0, 1 + 4 * distortion_ * wanted_squared)));
    return {centre_x_ + u * ratio * unit_, centre_y_ + v * ratio * unit_};
}

bool lens_distortion::unfolds_picture() const {
    return 1 - distortion_ * corner_ * corner_ > 0 && 1 + distortion_ * corner_ * corner_ > 0;
}

} // namespace plexa
