#include "compose/channel_mix.h"
#include "compose/colour_method.h"
#include "compose/composer.h"
#include "compose/glasses.h"
#include "compose/viewing_layout.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace plexa {
namespace {

struct rgb {
    double r, g, b;
};

double luma(const rgb& p) {
    return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
}

// Each method's rule for one pixel, in floating point, before rounding and clamping.
rgb model_pixel(colour_method method, const rgb& l, const rgb& r) {
    switch (method) {
    case colour_method::colour:
        return {l.r, r.g, r.b};
    case colour_method::half_colour:
        return {luma(l), r.g, r.b};
    case colour_method::grey:
        return {luma(l), luma(r), luma(r)};
    case colour_method::optimised:
        return {0.7 * l.g + 0.3 * l.b, r.g, r.b};
    case colour_method::dubois:
        return {0.437 * l.r + 0.449 * l.g + 0.164 * l.b - 0.011 * r.r - 0.032 * r.g - 0.007 * r.b,
                -0.062 * l.r - 0.062 * l.g - 0.024 * l.b + 0.377 * r.r + 0.761 * r.g + 0.009 * r.b,
                -0.048 * l.r - 0.050 * l.g - 0.017 * l.b - 0.026 * r.r - 0.093 * r.g + 1.234 * r.b};
    }
    return {};
}

// The same for the other glasses: the left eye green (green/magenta) or amber (amber/blue).
rgb model_pixel(anaglyph_glasses glasses, colour_method method, const rgb& l, const rgb& r) {
    if (glasses == anaglyph_glasses::green_magenta) {
        switch (method) {
        case colour_method::colour:
            return {r.r, l.g, r.b};
        case colour_method::half_colour:
            return {r.r, luma(l), r.b};
        case colour_method::grey:
            return {luma(r), luma(l), luma(r)};
        case colour_method::dubois:
            return {
                -0.062 * l.r - 0.158 * l.g - 0.039 * l.b + 0.529 * r.r + 0.705 * r.g + 0.024 * r.b,
                0.284 * l.r + 0.668 * l.g + 0.143 * l.b - 0.016 * r.r - 0.015 * r.g - 0.065 * r.b,
                -0.015 * l.r - 0.027 * l.g + 0.021 * l.b + 0.009 * r.r + 0.075 * r.g + 0.937 * r.b};
        case colour_method::optimised:
            break;
        }
        return {};
    }
    if (glasses == anaglyph_glasses::amber_blue) {
        switch (method) {
        case colour_method::colour:
            return {l.r, l.g, r.b};
        case colour_method::half_colour:
            return {l.r, l.g, luma(r)};
        case colour_method::grey:
            return {luma(l), luma(l), luma(r)};
        case colour_method::dubois:
            return {
                1.062 * l.r - 0.205 * l.g + 0.299 * l.b - 0.016 * r.r - 0.123 * r.g - 0.017 * r.b,
                -0.026 * l.r + 0.908 * l.g + 0.068 * l.b + 0.006 * r.r + 0.062 * r.g - 0.017 * r.b,
                -0.038 * l.r - 0.173 * l.g + 0.022 * l.b + 0.094 * r.r + 0.185 * r.g + 0.911 * r.b};
        case colour_method::optimised:
            break;
        }
        return {};
    }
    return model_pixel(method, l, r);
}

int to_byte(double value) {
    return static_cast<int>(std::clamp(std::round(value), 0.0, 255.0));
}

// The source pixel at a position, black where the picture has none.
rgb source_pixel(const Bitmap& picture, int column, int row) {
    if (column >= picture.width()) {
        return {0, 0, 0};
    }
    const std::uint8_t* p = picture.scan_line(row) + column * 3;
    return {double(p[2]), double(p[1]), double(p[0])};
}

// Pictures of noise with a share of saturated channels, so that the clamps are reached.
Bitmap test_picture(int width, int height, std::mt19937& random) {
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        const unsigned draw = random() % 8;
        picture.data()[i] = static_cast<std::uint8_t>(draw == 0 ? 0 : draw == 1 ? 255 : random());
    }
    return picture;
}

struct method_case {
    int left_width, right_width, height;
    layer_corrections corrections;
};

TEST(colour_methods, every_method_for_every_glasses_matches_its_per_pixel_rule_within_one) {
    const std::vector<method_case> cases = {
        {1, 1, 1, {0, 0, 0, 0}},     {16, 16, 2, {0, 0, 0, 0}},     {64, 64, 3, {3, 1, -2, 0}},
        {37, 50, 4, {0, 2, 5, 0}},   {50, 37, 4, {-4, 0, 1, 1}},    {100, 17, 2, {2, 0, 7, 0}},
        {23, 90, 3, {6, 0, -6, -1}}, {33, 33, 5, {-1, -2, -9, -4}}, {200, 201, 2, {5, 0, 2, 0}},
    };
    std::mt19937 random(7);
    for (const anaglyph_glasses glasses : all_glasses) {
        for (const colour_method method : colour_methods) {
            if (!method_fits_glasses(method, glasses)) {
                continue;
            }
            for (const method_case& c : cases) {
                SCOPED_TRACE(std::string(glasses_name(glasses)) + " " +
                             std::string(colour_method_name(method)) + " " +
                             std::to_string(c.left_width) + "/" + std::to_string(c.right_width));
                const Bitmap left = test_picture(c.left_width, c.height, random);
                const Bitmap right = test_picture(c.right_width, c.height, random);
                layer_corrections corrections = c.corrections;
                Bitmap result;
                compose_anaglyph(left, right, corrections, result, method, glasses);

                layer_corrections colour_corrections = c.corrections;
                Bitmap colour_result;
                compose_anaglyph(left, right, colour_corrections, colour_result);
                EXPECT_EQ(corrections, colour_corrections) << "the method changes no geometry";
                ASSERT_EQ(result.width(), colour_result.width());
                ASSERT_EQ(result.height(), colour_result.height());
                ASSERT_GT(result.width(), 0);

                const auto start = [](int own, int other) {
                    return std::max({0, own, other}) - own;
                };
                const int left_x =
                    start(corrections.red_x_correction, corrections.cyan_x_correction);
                const int right_x =
                    start(corrections.cyan_x_correction, corrections.red_x_correction);
                const int left_y =
                    start(corrections.red_y_correction, corrections.cyan_y_correction);
                const int right_y =
                    start(corrections.cyan_y_correction, corrections.red_y_correction);
                int worst = 0;
                for (int row = 0; row < result.height(); ++row) {
                    for (int column = 0; column < result.width(); ++column) {
                        const rgb want = model_pixel(
                            glasses, method, source_pixel(left, column + left_x, row + left_y),
                            source_pixel(right, column + right_x, row + right_y));
                        const std::uint8_t* got = result.scan_line(row) + column * 3;
                        worst = std::max({worst, std::abs(got[2] - to_byte(want.r)),
                                          std::abs(got[1] - to_byte(want.g)),
                                          std::abs(got[0] - to_byte(want.b))});
                    }
                }
                // Whole channels are copied exactly.
                EXPECT_LE(worst, method == colour_method::colour ? 0 : 1);
            }
        }
    }
}

TEST(colour_methods, optimised_is_refused_for_other_glasses_before_anything_changes) {
    const Bitmap left(8, 4);
    const Bitmap right(8, 4);
    for (const anaglyph_glasses glasses :
         {anaglyph_glasses::green_magenta, anaglyph_glasses::amber_blue}) {
        layer_corrections corrections{2, 0, 5, 0};
        Bitmap result(3, 3);
        EXPECT_THROW(
            compose_anaglyph(left, right, corrections, result, colour_method::optimised, glasses),
            error);
        EXPECT_EQ(corrections, (layer_corrections{2, 0, 5, 0}));
        EXPECT_EQ(result.width(), 3);
        EXPECT_FALSE(method_fits_glasses(colour_method::optimised, glasses));
        // Cycling the methods passes it over.
        EXPECT_EQ(next_colour_method(colour_method::grey, glasses), colour_method::dubois);
    }
    EXPECT_EQ(next_colour_method(colour_method::grey, anaglyph_glasses::red_cyan),
              colour_method::optimised);
}

TEST(colour_methods, single_pixels_worked_by_hand_including_the_clamps) {
    // White stays white and black stays black through every luma: its weights sum to one.
    struct pixel_case {
        colour_method method;
        std::array<std::uint8_t, 3> left, right, want; // blue, green, red
    };
    const std::vector<pixel_case> cases = {
        {colour_method::grey, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {colour_method::grey, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {colour_method::half_colour, {255, 255, 255}, {1, 2, 3}, {1, 2, 255}},
        {colour_method::optimised, {100, 200, 7}, {9, 8, 7}, {9, 8, 170}},
        {colour_method::optimised, {255, 255, 0}, {0, 0, 0}, {0, 0, 255}},
        // Dubois: red 87.4 - 1.785 rounds to 86; green -10.1 clamps to 0, blue 305 to 255.
        {colour_method::dubois, {0, 0, 200}, {255, 0, 0}, {255, 0, 86}},
        {colour_method::dubois, {255, 255, 255}, {0, 0, 0}, {0, 0, 255}},
    };
    for (const pixel_case& c : cases) {
        SCOPED_TRACE(std::string(colour_method_name(c.method)));
        // Wide enough for the rows to be worked in blocks as well as pixel by pixel.
        Bitmap left(21, 1);
        Bitmap right(21, 1);
        for (int column = 0; column < 21; ++column) {
            std::copy(c.left.begin(), c.left.end(), left.scan_line(0) + column * 3);
            std::copy(c.right.begin(), c.right.end(), right.scan_line(0) + column * 3);
        }
        layer_corrections corrections;
        Bitmap result;
        compose_anaglyph(left, right, corrections, result, c.method);
        for (int column = 0; column < 21; ++column) {
            const std::uint8_t* got = result.scan_line(0) + column * 3;
            const int red_tolerance = c.method == colour_method::dubois ? 1 : 0;
            EXPECT_EQ(got[0], c.want[0]) << column;
            EXPECT_EQ(got[1], c.want[1]) << column;
            EXPECT_NEAR(got[2], c.want[2], red_tolerance) << column;
        }
    }
}

TEST(colour_methods, every_instruction_set_mixes_the_same_bytes) {
    // Blocks of sixteen pixels go through vector code, the rest one by one; lengths around the
    // block sizes, and row starts off any alignment, cover both and their seam.
    std::mt19937 random(11);
    std::vector<std::uint8_t> left(100 * 3 + 1), right(100 * 3 + 1);
    for (auto& byte : left) {
        byte = static_cast<std::uint8_t>(random());
    }
    for (auto& byte : right) {
        byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 : random());
    }
    for (const anaglyph_glasses glasses : all_glasses) {
        for (const colour_method method : colour_methods) {
            if (!method_fits_glasses(method, glasses)) {
                continue;
            }
            for (std::size_t count = 0; count <= 100; ++count) {
                std::vector<std::uint8_t> best(count * 3), sse2(count * 3), plain(count * 3);
                const channel_mix& mix = channel_mix_of(method, glasses);
                mix_pixels(mix, best.data(), left.data() + 1, right.data(), count);
                mix_pixels(mix, sse2.data(), left.data() + 1, right.data(), count,
                           mix_instructions::sse2_at_most);
                mix_pixels(mix, plain.data(), left.data() + 1, right.data(), count,
                           mix_instructions::one_by_one);
                ASSERT_EQ(best, plain) << colour_method_name(method) << " " << count;
                ASSERT_EQ(sse2, plain) << colour_method_name(method) << " " << count;
            }
        }
    }
}

TEST(colour_methods, names_and_spellings) {
    const std::vector<std::pair<std::string, std::optional<colour_method>>> cases = {
        {"colour", colour_method::colour},
        {"color", colour_method::colour},
        {"half-colour", colour_method::half_colour},
        {"half-color", colour_method::half_colour},
        {"grey", colour_method::grey},
        {"gray", colour_method::grey},
        {"optimised", colour_method::optimised},
        {"optimized", colour_method::optimised},
        {"dubois", colour_method::dubois},
        {"Dubois", colour_method::dubois},
        {"HALF-COLOUR", colour_method::half_colour},
        {"", std::nullopt},
        {"half colour", std::nullopt},
        {"half_colour", std::nullopt},
        {"grey ", std::nullopt},
        {"colours", std::nullopt},
        {"anaglyph", std::nullopt},
    };
    for (const auto& [name, method] : cases) {
        EXPECT_EQ(colour_method_from_name(name), method) << '"' << name << '"';
    }
    const std::vector<std::string> names = {"colour", "half-colour", "grey", "optimised", "dubois"};
    ASSERT_EQ(colour_methods.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(colour_method_name(colour_methods[i]), names[i]);
        EXPECT_EQ(colour_method_from_name(names[i]), colour_methods[i]);
        EXPECT_FALSE(colour_method_label(colour_methods[i]).empty());
    }

    // Cycling visits every method once and comes back to the first.
    colour_method method = colour_method::colour;
    std::vector<colour_method> visited;
    for (std::size_t i = 0; i < colour_methods.size(); ++i) {
        visited.push_back(method);
        method = next_colour_method(method);
    }
    EXPECT_EQ(method, colour_method::colour);
    EXPECT_TRUE(std::equal(visited.begin(), visited.end(), colour_methods.begin()));
}

TEST(colour_methods, glasses_and_layout_names) {
    const std::vector<std::pair<std::string, std::optional<anaglyph_glasses>>> glasses_cases = {
        {"red-cyan", anaglyph_glasses::red_cyan},
        {"Green-Magenta", anaglyph_glasses::green_magenta},
        {"amber/blue", anaglyph_glasses::amber_blue},
        {"amber", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, kind] : glasses_cases) {
        EXPECT_EQ(glasses_from_name(name), kind) << '"' << name << '"';
    }
    for (const anaglyph_glasses kind : all_glasses) {
        EXPECT_EQ(glasses_from_name(glasses_name(kind)), kind);
    }
    const std::vector<std::pair<std::string, std::optional<viewing_layout>>> layout_cases = {
        {"anaglyph", viewing_layout::anaglyph},
        {"side-by-side", viewing_layout::side_by_side},
        {"parallel", viewing_layout::side_by_side},
        {"CROSS-EYED", viewing_layout::cross_eyed},
        {"over-under", viewing_layout::over_under},
        {"wiggle", viewing_layout::wiggle},
        {"Half-Side-By-Side", viewing_layout::half_side_by_side},
        {"half-sbs", viewing_layout::half_side_by_side},
        {"half-over-under", viewing_layout::half_over_under},
        {"half-ou", viewing_layout::half_over_under},
        {"rows", viewing_layout::rows},
        {"row-interleaved", viewing_layout::rows},
        {"columns", viewing_layout::columns},
        {"checkerboard", viewing_layout::checkerboard},
        {"half", std::nullopt},
        {"side by side", std::nullopt},
        {"mpo", std::nullopt},
    };
    for (const auto& [name, layout] : layout_cases) {
        EXPECT_EQ(viewing_layout_from_name(name), layout) << '"' << name << '"';
    }
    for (const viewing_layout layout : viewing_layouts) {
        EXPECT_EQ(viewing_layout_from_name(viewing_layout_name(layout)), layout);
        EXPECT_FALSE(viewing_layout_label(layout).empty());
    }
}

} // namespace
} // namespace plexa
