#pragma once

namespace plexa {

// The radial distortion of a lens, as the resampling takes it out: with the middle of a picture
// at (0, 0) and half its width as the unit, what the lens shows at distance r from the middle
// lies at distance r / (1 - distortion r^2). Positive for barrel distortion, which squeezes the
// picture's rim in; negative for pincushion. One number describes the lenses of cameras and
// webcams well in this form, strong barrel distortion included, which never folds the picture.
struct lens_point {
    double x = 0;
    double y = 0;
};

class lens_distortion {
public:
    lens_distortion(double distortion, int width, int height);

    // Where a point the lens shows at `seen` (picture pixels) lies without the distortion.
    lens_point straightened(lens_point seen) const;
    // Where the lens shows a point that lies at `straight`.
    lens_point as_seen(lens_point straight) const;
    // True when straightening takes every point of the picture somewhere, in its order outwards
    // from the middle; past that, the distortion is no lens's.
    bool unfolds_picture() const;

private:
    double distortion_;
    double centre_x_;
    double centre_y_;
    double unit_;
    // The distance from the middle to the picture's corners, in units.
    double corner_;
};

} // namespace plexa
