#include "bench_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace plexa::bench {

namespace {

// A photograph's worth of detail: overlapping shaded rectangles of many sizes with sensor-like
// noise, so that the files are as large, and decode as slowly, as a camera's.
class scene {
public:
    scene(int width, int height, std::uint32_t seed) : width_(width), height_(height) {
        shades_.assign(static_cast<std::size_t>(width) * height * 3, 128);
        state_ = seed;
        for (int count = width * height / 6000; count > 0; --count) {
            const int w = 10 + next() % 250;
            const int h = 10 + next() % 250;
            const int x = static_cast<int>(next() % (width + w)) - w;
            const int y = static_cast<int>(next() % (height + h)) - h;
            const std::uint8_t colour[3] = {static_cast<std::uint8_t>(next()),
                                            static_cast<std::uint8_t>(next()),
                                            static_cast<std::uint8_t>(next())};
            for (int row = std::max(0, y); row < std::min(height, y + h); ++row) {
                for (int column = std::max(0, x); column < std::min(width, x + w); ++column) {
                    std::uint8_t* pixel =
                        &shades_[(static_cast<std::size_t>(row) * width + column) * 3];
                    for (int c = 0; c < 3; ++c) {
                        // A gentle gradient across each rectangle, as light falls on a surface.
                        pixel[c] = static_cast<std::uint8_t>(
                            std::clamp(colour[c] + (column - x) / 8 - (row - y) / 8, 0, 255));
                    }
                }
            }
        }
    }

    const std::uint8_t* pixel(int x, int y) const {
        x = std::clamp(x, 0, width_ - 1);
        y = std::clamp(y, 0, height_ - 1);
        return &shades_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    }

    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    int width_;
    int height_;
    std::uint32_t state_;
    std::vector<std::uint8_t> shades_;
};

std::uint8_t noisy(std::uint8_t shade, scene& random) {
    const int noise = static_cast<int>(random.next() % 9) - 4;
    return static_cast<std::uint8_t>(std::clamp(shade + noise, 0, 255));
}

std::map<unsigned, Bitmap>& made_pictures() {
    static std::map<unsigned, Bitmap> made;
    return made;
}

} // namespace

void forget_camera_pictures() {
    made_pictures().clear();
}

const Bitmap& camera_picture(unsigned seed) {
    std::map<unsigned, Bitmap>& made = made_pictures();
    auto found = made.find(seed);
    if (found == made.end()) {
        Bitmap picture(camera_width, camera_height);
        for (int row = 0; row < picture.height(); ++row) {
            std::uint8_t* bytes = picture.scan_line(row);
            for (std::size_t i = 0; i < picture.row_bytes(); ++i) {
                bytes[i] = static_cast<std::uint8_t>(i * 7 + row * 13 + seed * 101);
            }
        }
        found = made.emplace(seed, std::move(picture)).first;
    }
    return found->second;
}

camera_views camera_scene_pair(double turn_degrees) {
    const int width = camera_width;
    const int height = camera_height;
    scene background(width + 200, height + 200, 1);
    scene front(width / 3, height / 3, 2);
    camera_views views{Bitmap(width, height), Bitmap(width, height)};
    const double turn = turn_degrees * 3.14159265358979 / 180;
    for (int row = 0; row < height; ++row) {
        std::uint8_t* to_left = views.left.scan_line(row);
        std::uint8_t* to_right = views.right.scan_line(row);
        for (int column = 0; column < width; ++column) {
            // Where the unturned right view shows what this pixel shows turned.
            const double x = column - width / 2.0;
            const double y = row - height / 2.0;
            const int right_column = static_cast<int>(
                std::lround(std::cos(turn) * x + std::sin(turn) * y + width / 2.0));
            const int right_row = static_cast<int>(
                std::lround(-std::sin(turn) * x + std::cos(turn) * y + height / 2.0));
            const bool in_front_left = column >= width / 3 && column < 2 * width / 3 &&
                                       row >= height / 3 && row < 2 * height / 3;
            const bool in_front_right =
                right_column >= width / 3 - 40 && right_column < 2 * width / 3 - 40 &&
                right_row >= height / 3 - 7 && right_row < 2 * height / 3 - 7;
            const std::uint8_t* seen_left = in_front_left
                                                ? front.pixel(column - width / 3, row - height / 3)
                                                : background.pixel(column + 100, row + 100);
            const std::uint8_t* seen_right =
                in_front_right
                    ? front.pixel(right_column + 40 - width / 3, right_row + 7 - height / 3)
                    : background.pixel(right_column + 100 - 20, right_row + 100 + 7);
            for (int c = 0; c < 3; ++c) {
                to_left[column * 3 + c] = noisy(seen_left[c], background);
                to_right[column * 3 + c] = noisy(seen_right[c], background);
            }
        }
    }
    return views;
}

} // namespace plexa::bench
