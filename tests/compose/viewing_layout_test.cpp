#include "compose/composer.h"
#include "compose/viewing_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace plexa {
namespace {

Bitmap noise(int width, int height, std::mt19937& random) {
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>(random());
    }
    return picture;
}

// The part of `picture` from (x, y) on, `width` x `height`, black beyond its right edge.
Bitmap cut(const Bitmap& picture, int x, int y, int width, int height) {
    Bitmap part(width, height);
    part.fill(0);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (x + column < picture.width()) {
                std::memcpy(part.scan_line(row) + column * 3,
                            picture.scan_line(y + row) + (x + column) * 3, 3);
            }
        }
    }
    return part;
}

bool same_pixels(const Bitmap& a, const Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.byte_count()) == 0;
}

struct layout_case {
    int left_width, right_width, height;
    layer_corrections corrections;
};

TEST(viewing_layouts, every_layout_places_the_two_views_the_anaglyph_is_made_of) {
    const std::vector<layout_case> cases = {
        {10, 10, 8, {0, 0, 0, 0}},  {10, 10, 8, {2, 0, -1, 0}}, {10, 10, 8, {2, 0, 5, 0}},
        {12, 9, 6, {0, -2, 3, -5}}, {9, 12, 6, {-3, 1, 0, 4}},  {33, 40, 5, {4, 2, -6, -1}},
    };
    std::mt19937 random(5);
    for (const layout_case& c : cases) {
        const Bitmap left = noise(c.left_width, c.height, random);
        const Bitmap right = noise(c.right_width, c.height, random);
        layer_corrections anaglyph_corrections = c.corrections;
        Bitmap anaglyph;
        compose_anaglyph(left, right, anaglyph_corrections, anaglyph);
        ASSERT_FALSE(anaglyph.empty());
        const int width = anaglyph.width();
        const int height = anaglyph.height();

        // Where the anaglyph's first pixel lies in each picture, from the rebased corrections.
        const auto start = [](int own, int other) { return std::max({0, own, other}) - own; };
        const layer_corrections& k = anaglyph_corrections;
        const Bitmap left_view = cut(left, start(k.red_x_correction, k.cyan_x_correction),
                                     start(k.red_y_correction, k.cyan_y_correction), width, height);
        const Bitmap right_view =
            cut(right, start(k.cyan_x_correction, k.red_x_correction),
                start(k.cyan_y_correction, k.red_y_correction), width, height);
        // The views are what the anaglyph is made of: mixing them unshifted gives it again.
        layer_corrections none;
        Bitmap remade;
        compose_anaglyph(left_view, right_view, none, remade);
        ASSERT_TRUE(same_pixels(remade, anaglyph)) << c.left_width << "/" << c.right_width;

        for (const viewing_layout layout :
             {viewing_layout::side_by_side, viewing_layout::cross_eyed, viewing_layout::over_under,
              viewing_layout::wiggle}) {
            SCOPED_TRACE(std::string(viewing_layout_name(layout)) + " " +
                         std::to_string(c.left_width) + "/" + std::to_string(c.right_width));
            layer_corrections corrections = c.corrections;
            Bitmap result(3, 3);
            compose_view(left, right, corrections, result,
                         {anaglyph_glasses::red_cyan, colour_method::dubois, layout});
            EXPECT_EQ(corrections, anaglyph_corrections);
            const bool stacked = layout == viewing_layout::over_under;
            ASSERT_EQ(result.width(), stacked ? width : 2 * width);
            ASSERT_EQ(result.height(), stacked ? 2 * height : height);
            const Bitmap first = cut(result, 0, 0, width, height);
            const Bitmap second = stacked ? cut(result, 0, height, width, height)
                                          : cut(result, width, 0, width, height);
            const bool crossed = layout == viewing_layout::cross_eyed;
            EXPECT_TRUE(same_pixels(first, crossed ? right_view : left_view));
            EXPECT_TRUE(same_pixels(second, crossed ? left_view : right_view));
            if (!stacked && !crossed) {
                const stereo_views halves = split_side_by_side(result);
                EXPECT_TRUE(same_pixels(halves.left, left_view));
                EXPECT_TRUE(same_pixels(halves.right, right_view));
            }
        }
    }
}

// The frame formats of 3D screens, worked out pixel by pixel from the two views: a squeezed
// pixel is the mean of the two it stands for (a half rounded up), an odd side's last one taken
// alone; an interleaved pixel is the left view's where the row, the column or both together
// count even, the right view's elsewhere.
Bitmap screen_model(viewing_layout layout, const Bitmap& left, const Bitmap& right) {
    const int width = left.width();
    const int height = left.height();
    const auto at = [](const Bitmap& picture, int x, int y, int channel) {
        return int{picture.scan_line(y)[x * 3 + channel]};
    };
    const auto mean = [](int a, int b) { return (a + b + 1) / 2; };
    const int half_width = (width + 1) / 2;
    const int half_height = (height + 1) / 2;
    Bitmap model;
    switch (layout) {
    case viewing_layout::half_side_by_side:
        model.resize(2 * half_width, height);
        break;
    case viewing_layout::half_over_under:
        model.resize(width, 2 * half_height);
        break;
    default:
        model.resize(width, height);
        break;
    }
    for (int y = 0; y < model.height(); ++y) {
        for (int x = 0; x < model.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                int value = 0;
                if (layout == viewing_layout::half_side_by_side) {
                    const Bitmap& view = x < half_width ? left : right;
                    const int first = 2 * (x % half_width);
                    value =
                        mean(at(view, first, y, c), at(view, std::min(first + 1, width - 1), y, c));
                } else if (layout == viewing_layout::half_over_under) {
                    const Bitmap& view = y < half_height ? left : right;
                    const int first = 2 * (y % half_height);
                    value = mean(at(view, x, first, c),
                                 at(view, x, std::min(first + 1, height - 1), c));
                } else {
                    const int turn = layout == viewing_layout::rows      ? y
                                     : layout == viewing_layout::columns ? x
                                                                         : x + y;
                    value = at(turn % 2 == 0 ? left : right, x, y, c);
                }
                model.scan_line(y)[x * 3 + c] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return model;
}

TEST(viewing_layouts, the_formats_of_3d_screens_are_the_views_squeezed_or_interleaved) {
    // Odd and even sizes of the views, with crops that leave black on either side.
    const std::vector<layout_case> cases = {
        {10, 10, 8, {0, 0, 0, 0}},  {11, 11, 7, {0, 0, 0, 0}}, {10, 10, 8, {2, 0, -1, 0}},
        {12, 9, 6, {0, -2, 3, -5}}, {9, 12, 6, {-3, 1, 0, 4}}, {33, 40, 5, {4, 2, -6, -1}},
        {1, 1, 1, {0, 0, 0, 0}},    {2, 3, 2, {0, 0, 0, 0}},
    };
    std::mt19937 random(11);
    for (const layout_case& c : cases) {
        const Bitmap left = noise(c.left_width, c.height, random);
        const Bitmap right = noise(c.right_width, c.height, random);
        layer_corrections views_corrections = c.corrections;
        Bitmap views;
        compose_view(
            left, right, views_corrections, views,
            {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side});
        ASSERT_FALSE(views.empty());
        const stereo_views halves = split_side_by_side(views);
        for (const viewing_layout layout :
             {viewing_layout::half_side_by_side, viewing_layout::half_over_under,
              viewing_layout::rows, viewing_layout::columns, viewing_layout::checkerboard}) {
            SCOPED_TRACE(std::string(viewing_layout_name(layout)) + " " +
                         std::to_string(c.left_width) + "/" + std::to_string(c.right_width) + "x" +
                         std::to_string(c.height));
            layer_corrections corrections = c.corrections;
            Bitmap result(3, 3);
            compose_view(left, right, corrections, result,
                         {anaglyph_glasses::red_cyan, colour_method::dubois, layout});
            EXPECT_EQ(corrections, views_corrections);
            const Bitmap model = screen_model(layout, halves.left, halves.right);
            ASSERT_EQ(result.width(), model.width());
            ASSERT_EQ(result.height(), model.height());
            EXPECT_TRUE(same_pixels(result, model));
        }
    }
}

TEST(viewing_layouts, a_crop_of_everything_gives_the_empty_picture_and_rebases_alike) {
    const Bitmap left(10, 4);
    const Bitmap right(10, 4);
    for (const viewing_layout layout : viewing_layouts) {
        layer_corrections corrections{10, 0, 0, 0};
        Bitmap result(5, 5);
        compose_view(left, right, corrections, result,
                     {anaglyph_glasses::red_cyan, colour_method::colour, layout});
        EXPECT_TRUE(result.empty()) << viewing_layout_name(layout);
        layer_corrections rebased{3, 0, 7, 0};
        compose_view(left, right, rebased, result,
                     {anaglyph_glasses::red_cyan, colour_method::colour, layout});
        EXPECT_EQ(rebased, (layer_corrections{0, 0, 4, 0})) << viewing_layout_name(layout);
    }
}

TEST(viewing_layouts, composing_into_a_source_picture_reads_it_whole_first) {
    std::mt19937 random(9);
    Bitmap left = noise(6, 3, random);
    const Bitmap right = noise(6, 3, random);
    const Bitmap left_before = left;
    layer_corrections corrections;
    compose_view(left, right, corrections, left,
                 {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side});
    ASSERT_EQ(left.width(), 12);
    EXPECT_TRUE(same_pixels(split_side_by_side(left).left, left_before));
    EXPECT_TRUE(same_pixels(split_side_by_side(left).right, right));
}

} // namespace
} // namespace plexa
