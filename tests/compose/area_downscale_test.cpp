#include "compose/area_downscale.h"

#include "compose/composer.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace plexa {
namespace {

Bitmap patterned(std::int32_t width, std::int32_t height, int seed) {
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>((i * 37 + seed * 101 + i * i / 7) % 256);
    }
    return picture;
}

std::int64_t overlap(std::int64_t a_from, std::int64_t a_to, std::int64_t b_from,
                     std::int64_t b_to) {
    return std::max<std::int64_t>(0, std::min(a_to, b_to) - std::max(a_from, b_from));
}

// The definition taken literally: every source pixel weighed by the area of it that a result
// pixel covers (in steps of 1 / width and 1 / height of the result's pixel), the sum divided by
// the whole area and rounded to the nearest value, a half up.
Bitmap model(const Bitmap& source, std::int32_t width, std::int32_t height) {
    const std::int64_t sw = source.width();
    const std::int64_t sh = source.height();
    Bitmap result(width, height);
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                std::int64_t sum = 0;
                for (std::int64_t sy = 0; sy < sh; ++sy) {
                    const std::int64_t down =
                        overlap(y * sh, (y + 1) * sh, sy * height, (sy + 1) * height);
                    for (std::int64_t sx = 0; sx < sw; ++sx) {
                        const std::int64_t across =
                            overlap(x * sw, (x + 1) * sw, sx * width, (sx + 1) * width);
                        sum += down * across *
                               source.scan_line(static_cast<std::int32_t>(sy))[sx * 3 + channel];
                    }
                }
                result.scan_line(static_cast<std::int32_t>(y))[x * 3 + channel] =
                    static_cast<std::uint8_t>((2 * sum + sw * sh) / (2 * sw * sh));
            }
        }
    }
    return result;
}

Bitmap shrunk(const Bitmap& source, std::int32_t width, std::int32_t height, unsigned threads = 1) {
    Bitmap result;
    area_downscale(source, {width, height}, result, threads);
    return result;
}

TEST(area_downscale, the_longer_side_is_held_to_the_limit_and_the_shorter_one_follows) {
    const struct {
        std::int32_t width, height, max_side;
        picture_size want;
    } cases[] = {
        {6000, 4000, 1920, {1920, 1280}},
        {4000, 6000, 1920, {1280, 1920}},
        {12000, 9000, 3840, {3840, 2880}},
        {1920, 1080, 1920, {1920, 1080}}, // exactly at the limit: kept
        {100, 50, 4000, {100, 50}},
        {101, 1, 100, {100, 1}},
        {1, 1000, 10, {1, 10}},
        {3, 1000, 10, {1, 10}}, // never below one pixel
        {8, 3, 4, {4, 2}},      // 1.5 rounds up
        {10, 3, 4, {4, 1}},     // 1.2 rounds down
        {7, 7, 3, {3, 3}},
        {6000, 4000, 0, {6000, 4000}}, // no limit
        {0, 0, 10, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(size_within(c.width, c.height, c.max_side), c.want)
            << c.width << "x" << c.height << " within " << c.max_side;
    }
}

TEST(area_downscale, each_pixel_is_the_mean_of_the_area_it_covers) {
    // Three pixels into two: each result pixel covers one and a half source pixels.
    Bitmap row(3, 1);
    const std::uint8_t values[] = {0, 30, 90, 255, 0, 9, 1, 2, 4};
    std::copy(std::begin(values), std::end(values), row.data());
    const Bitmap two = shrunk(row, 2, 1);
    // (2 * 0 + 255) / 3 = 85, (2 * 30 + 0) / 3 = 20, (2 * 90 + 9) / 3 = 63;
    // (255 + 2 * 1) / 3 = 85.7, (0 + 2 * 2) / 3 = 1.3, (9 + 2 * 4) / 3 = 5.7.
    const std::vector<std::uint8_t> want = {85, 20, 63, 86, 1, 6};
    EXPECT_EQ(std::vector<std::uint8_t>(two.data(), two.data() + two.byte_count()), want);

    // A whole factor averages whole blocks: 2 x 2 of 0, 1, 2 and 4 make 1.75, rounded to 2.
    Bitmap block(2, 2);
    block.fill(0);
    block.scan_line(0)[3] = 1;
    block.scan_line(1)[0] = 2;
    block.scan_line(1)[3] = 4;
    EXPECT_EQ(shrunk(block, 1, 1).data()[0], 2);
}

TEST(area_downscale, agrees_with_the_definition_on_every_kind_of_size) {
    const struct {
        std::int32_t from_width, from_height, width, height;
    } cases[] = {
        {4, 6, 2, 3},   {6, 6, 2, 2},    {9, 3, 3, 1},  {12, 8, 3, 2},  // whole factors
        {5, 3, 3, 2},   {7, 5, 4, 3},    {10, 7, 3, 2}, {11, 13, 7, 5}, // fractional
        {17, 9, 16, 8}, {13, 11, 12, 2},                                // barely, and unevenly
        {8, 5, 3, 5},   {5, 8, 5, 3},                                   // one side kept
        {1, 7, 1, 3},   {7, 1, 3, 1},    {5, 4, 1, 1},  {1, 1, 1, 1},   // one-pixel sides
        {6, 4, 6, 4},                                                   // the size it has
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from_width) + "x" + std::to_string(c.from_height) + " to " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bitmap source = patterned(c.from_width, c.from_height, c.width + c.height);
        const Bitmap want = model(source, c.width, c.height);
        EXPECT_EQ(shrunk(source, c.width, c.height), want);
        EXPECT_EQ(shrunk(source, c.width, c.height, 3), want) << "shared among threads";
    }
}

TEST(area_downscale, whole_factors_give_the_colours_of_uniform_blocks_exactly) {
    // Blocks of 3 x 2 pixels, each of one colour, shrink to one pixel of that colour each.
    const Bitmap small = patterned(5, 4, 7);
    Bitmap large(15, 8);
    for (std::int32_t y = 0; y < large.height(); ++y) {
        for (std::int32_t x = 0; x < large.width(); ++x) {
            std::copy_n(small.scan_line(y / 2) + (x / 3) * 3, 3, large.scan_line(y) + x * 3);
        }
    }
    EXPECT_EQ(shrunk(large, 5, 4), small);
}

TEST(area_downscale, two_views_side_by_side_shrink_as_each_would_alone) {
    const Bitmap left = patterned(13, 9, 1);
    const Bitmap right = patterned(13, 9, 2);
    Bitmap both;
    layer_corrections none;
    compose_view(left, right, none, both,
                 {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side});
    ASSERT_EQ(both.width(), 26);
    const stereo_views halves = split_side_by_side(shrunk(both, 2 * 5, 4));
    EXPECT_EQ(halves.left, shrunk(left, 5, 4));
    EXPECT_EQ(halves.right, shrunk(right, 5, 4));
}

TEST(area_downscale, refuses_to_grow_or_to_make_nothing) {
    const Bitmap source = patterned(6, 4, 1);
    Bitmap result = patterned(2, 2, 3);
    for (const picture_size size :
         {picture_size{7, 4}, picture_size{6, 5}, picture_size{0, 2}, picture_size{3, 0}}) {
        EXPECT_THROW(area_downscale(source, size, result), error);
    }
}

} // namespace
} // namespace plexa
