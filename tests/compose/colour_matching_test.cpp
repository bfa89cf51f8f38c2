#include "compose/colour_matching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace plexa {
namespace {

// Overlapping rectangles of random colours and sizes on a mid-grey ground, the same every time.
Bitmap colourful_scene(int width, int height, unsigned seed) {
    Bitmap picture(width, height);
    std::fill(picture.data(), picture.data() + picture.byte_count(), std::uint8_t{128});
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int count = width * height / 300; count > 0; --count) {
        const int w = between(3, 50);
        const int h = between(3, 50);
        const int x = between(-w, width);
        const int y = between(-h, height);
        const std::array<int, 3> colour{between(10, 245), between(10, 245), between(10, 245)};
        for (int row = std::max(0, y); row < std::min(height, y + h); ++row) {
            for (int column = std::max(0, x); column < std::min(width, x + w); ++column) {
                std::uint8_t* pixel = picture.scan_line(row) + column * 3;
                for (int channel = 0; channel < 3; ++channel) {
                    pixel[channel] = static_cast<std::uint8_t>(colour[channel]);
                }
            }
        }
    }
    return picture;
}

// Each channel's level taken through `change` (channel, level), rounded and held to 0..255.
Bitmap changed(const Bitmap& picture, const std::function<double(int, double)>& change) {
    Bitmap result = picture;
    for (int row = 0; row < result.height(); ++row) {
        std::uint8_t* pixel = result.scan_line(row);
        for (int column = 0; column < result.width(); ++column) {
            for (int channel = 0; channel < 3; ++channel, ++pixel) {
                *pixel = static_cast<std::uint8_t>(
                    std::clamp(std::lround(change(channel, *pixel)), 0L, 255L));
            }
        }
    }
    return result;
}

// The mean distance between the two pictures' levels, channel by channel.
std::array<double, 3> mean_differences(const Bitmap& a, const Bitmap& b) {
    std::array<double, 3> sums{};
    for (int row = 0; row < a.height(); ++row) {
        const std::uint8_t* from_a = a.scan_line(row);
        const std::uint8_t* from_b = b.scan_line(row);
        for (int column = 0; column < a.width() * 3; ++column) {
            sums[static_cast<std::size_t>(column % 3)] += std::abs(from_a[column] - from_b[column]);
        }
    }
    for (double& sum : sums) {
        sum /= static_cast<double>(a.width()) * a.height();
    }
    return sums;
}

TEST(ColourMatching, TheRightViewsLevelsComeToTheLeftViewsWhateverTheCameraDid) {
    const Bitmap left = colourful_scene(640, 400, 3);
    struct change_case {
        const char* name;
        std::function<double(int, double)> change;
    };
    const std::array<double, 3> gain{0.65, 0.8, 1.15};
    const change_case cases[] = {
        {"darker", [](int, double level) { return level * 0.7; }},
        {"another white balance", [&](int channel, double level) { return level * gain[channel]; }},
        {"lifted and less contrasted", [](int, double level) { return 40 + level * 0.75; }},
        {"another curve per channel",
         [](int channel, double level) {
             return 255 * std::pow(level / 255, 0.8 + 0.2 * channel);
         }},
    };
    for (const change_case& each : cases) {
        SCOPED_TRACE(each.name);
        const Bitmap right = changed(left, each.change);
        ASSERT_GT(mean_differences(left, right)[0] + mean_differences(left, right)[2], 8);
        Bitmap matched;
        apply_levels(matched_levels(left, right), right, matched);
        for (double difference : mean_differences(left, matched)) {
            EXPECT_LT(difference, 2.0);
        }
    }
}

TEST(ColourMatching, PartsOnlyOneEyeSeesMoveTheLevelsLittle) {
    const Bitmap left = colourful_scene(640, 400, 3);
    Bitmap right = changed(left, [](int channel, double level) {
        return level * (channel == 2 ? 0.7 : 0.9);
    });
    // A bright patch a tenth of the picture, in the right view alone, as a near thing hides
    // different parts of the background from each eye.
    for (int row = 100; row < 180; ++row) {
        for (int column = 200; column < 520; ++column) {
            std::fill_n(right.scan_line(row) + column * 3, 3, std::uint8_t{250});
        }
    }
    Bitmap matched;
    apply_levels(matched_levels(left, right), right, matched);
    Bitmap matched_away = matched;
    Bitmap left_away = left;
    for (Bitmap* picture : {&matched_away, &left_away}) {
        for (int row = 100; row < 180; ++row) {
            std::fill_n(picture->scan_line(row) + 200 * 3, 320 * 3, std::uint8_t{0});
        }
    }
    for (double difference : mean_differences(left_away, matched_away)) {
        EXPECT_LT(difference, 4.0);
    }
}

TEST(ColourMatching, ViewsThatAgreeAreLeftAsTheyAre) {
    const Bitmap left = colourful_scene(320, 200, 5);
    Bitmap matched;
    apply_levels(matched_levels(left, left), left, matched);
    EXPECT_EQ(matched, left);
    // Views of different sizes are no pair to match.
    const Bitmap other = colourful_scene(300, 200, 6);
    apply_levels(matched_levels(left, other), other, matched);
    EXPECT_EQ(matched, other);
}

} // namespace
} // namespace plexa
