#include "stereo_scene_support.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace plexa::testing {

namespace {

// A grey surface of overlapping rectangles of random sizes and shades: corners and edges
// everywhere, and the same shade in every channel, so that where the red and the cyan layer
// show the same spot of it, red equals green.
class surface {
public:
    surface(int width, int height, unsigned seed) : width_(width), height_(height) {
        shades_.assign(static_cast<std::size_t>(width) * height, 128);
        std::mt19937 random(seed);
        const auto between = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        for (int count = width * height / 150; count > 0; --count) {
            const int w = between(3, 40);
            const int h = between(3, 40);
            const int x = between(-w, width);
            const int y = between(-h, height);
            const auto shade = static_cast<std::uint8_t>(between(20, 235));
            for (int row = std::max(0, y); row < std::min(height, y + h); ++row) {
                for (int column = std::max(0, x); column < std::min(width, x + w); ++column) {
                    shades_[static_cast<std::size_t>(row) * width + column] = shade;
                }
            }
        }
    }

    // Nearest sample; outside the surface, its edge continues.
    std::uint8_t at(double x, double y) const {
        const int column = std::clamp(static_cast<int>(std::lround(x)), 0, width_ - 1);
        const int row = std::clamp(static_cast<int>(std::lround(y)), 0, height_ - 1);
        return shades_[static_cast<std::size_t>(row) * width_ + column];
    }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> shades_;
};

// The block's place in the left view, as a share of the picture.
struct block_place {
    int x, y, width, height;
};
block_place block_in(int width, int height) {
    return {width * 3 / 10, height * 3 / 10, width * 2 / 5, height * 2 / 5};
}

} // namespace

void set_grey(Bitmap& picture, int column, int row, std::uint8_t shade) {
    std::uint8_t* pixel = picture.scan_line(row) + column * 3;
    pixel[0] = pixel[1] = pixel[2] = shade;
}

constexpr int margin = 100;

stereo_pair make_pair(int width, int height, const view_change& change) {
    const surface background(width + 2 * margin, height + 2 * margin, 1);
    const surface front(width, height, 2);
    const block_place block = block_in(width, height);
    const double turn = change.turn_degrees * std::numbers::pi / 180.0;
    const double middle_x = (width - 1) / 2.0;
    const double middle_y = (height - 1) / 2.0;

    stereo_pair pair{Bitmap(width, height), Bitmap(width, height)};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            set_grey(pair.left, column, row, background.at(column + margin, row + margin));
            // Which left position the right view shows here: the change undone.
            const double x = column - change.dx - middle_x;
            const double y = row - change.dy - middle_y;
            const double source_x =
                (std::cos(turn) * x + std::sin(turn) * y) / change.scale + middle_x;
            const double source_y =
                (-std::sin(turn) * x + std::cos(turn) * y) / change.scale + middle_y;
            set_grey(pair.right, column, row, background.at(source_x + margin, source_y + margin));
        }
    }
    if (change.block) {
        for (int row = 0; row < block.height; ++row) {
            for (int column = 0; column < block.width; ++column) {
                const auto shade = static_cast<std::uint8_t>(
                    std::lround(128 + (front.at(column, row) - 128) * change.block_contrast));
                set_grey(pair.left, block.x + column, block.y + row, shade);
                set_grey(pair.right, block.x + change.block_dx + column, block.y + change.dy + row,
                         shade);
            }
        }
    }
    return pair;
}

double mean_red_green_distance(const Bitmap& anaglyph) {
    double sum = 0;
    for (int row = 0; row < anaglyph.height(); ++row) {
        const std::uint8_t* pixel = anaglyph.scan_line(row);
        for (int column = 0; column < anaglyph.width(); ++column, pixel += 3) {
            sum += std::abs(pixel[2] - pixel[1]);
        }
    }
    return sum / (static_cast<double>(anaglyph.width()) * anaglyph.height());
}

} // namespace plexa::testing
