#include "compose/composer.h"

#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace plexa {
namespace {

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

// Bytes that only the channels the composer must not take carry.
constexpr std::uint8_t unused = 0xEE;

// A left picture whose red byte names its own pixel (1 + column + 16 * row); up to 16 x 15.
Bitmap coded_left(std::int32_t width, std::int32_t height) {
    Bitmap picture(width, height);
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint8_t* bytes = picture.scan_line(row);
        for (std::int32_t column = 0; column < width; ++column) {
            bytes[column * 3] = unused;
            bytes[column * 3 + 1] = unused;
            bytes[column * 3 + 2] = static_cast<std::uint8_t>(1 + column + 16 * row);
        }
    }
    return picture;
}

// A right picture whose blue byte is 1 + row and green byte 1 + column.
Bitmap coded_right(std::int32_t width, std::int32_t height) {
    Bitmap picture(width, height);
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint8_t* bytes = picture.scan_line(row);
        for (std::int32_t column = 0; column < width; ++column) {
            bytes[column * 3] = static_cast<std::uint8_t>(1 + row);
            bytes[column * 3 + 1] = static_cast<std::uint8_t>(1 + column);
            bytes[column * 3 + 2] = unused;
        }
    }
    return picture;
}

struct source_pixels {
    int left_column, left_row, right_column, right_row;
};

source_pixels feeding(const Bitmap& result, std::int32_t column, std::int32_t row) {
    const std::uint8_t* pixel = result.scan_line(row) + column * 3;
    return {(pixel[2] - 1) % 16, (pixel[2] - 1) / 16, pixel[1] - 1, pixel[0] - 1};
}

Bitmap random_picture(std::int32_t width, std::int32_t height, std::mt19937& random) {
    Bitmap picture(width, height);
    for (std::size_t i = 0; i < picture.byte_count(); ++i) {
        picture.data()[i] = static_cast<std::uint8_t>(random());
    }
    return picture;
}

// The pixel mapping written out pixel by pixel, from the corrections as stored after the
// composition: the result starts where the layer reaching farthest right starts, and columns
// past the narrower picture are black.
Bitmap expected_anaglyph(const Bitmap& left, const Bitmap& right, const layer_corrections& after,
                         std::int32_t width, std::int32_t height) {
    const auto start = [](std::int32_t own, std::int32_t other) {
        return std::max({0, own, other}) - own;
    };
    const int left_x = start(after.red_x_correction, after.cyan_x_correction);
    const int right_x = start(after.cyan_x_correction, after.red_x_correction);
    const int left_y = start(after.red_y_correction, after.cyan_y_correction);
    const int right_y = start(after.cyan_y_correction, after.red_y_correction);
    Bitmap expected(width, height);
    expected.fill(0);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* out = expected.scan_line(row);
        const std::uint8_t* left_row = left.scan_line(row + left_y);
        const std::uint8_t* right_row = right.scan_line(row + right_y);
        for (int column = 0; column < width; ++column) {
            if (column + left_x < left.width()) {
                out[column * 3 + 2] = left_row[(column + left_x) * 3 + 2];
            }
            if (column + right_x < right.width()) {
                out[column * 3] = right_row[(column + right_x) * 3];
                out[column * 3 + 1] = right_row[(column + right_x) * 3 + 1];
            }
        }
    }
    return expected;
}

std::string failure_of(const Bitmap& left, const Bitmap& right, layer_corrections& corrections,
                       Bitmap& result) {
    try {
        compose_anaglyph(left, right, corrections, result);
    } catch (const error& failure) {
        return failure.what();
    }
    return "no error";
}

// One axis of a 10-pixel pair: every kind of correction pair, the worked examples among them.
struct axis_case {
    const char* name;
    std::int32_t red, cyan;
    std::int32_t size; // 0: the empty picture
    std::int32_t red_after, cyan_after;
    int left_start, right_start; // source positions feeding result position 0
};

const std::vector<axis_case> axis_cases = {
    {"all zero", 0, 0, 10, 0, 0, 0, 0},
    {"cyan right", 0, 3, 7, 0, 3, 3, 0},
    {"cyan left", 0, -3, 7, 0, -3, 0, 3},
    {"red right", 3, 0, 7, 3, 0, 0, 3},
    {"red left", -3, 0, 7, -3, 0, 3, 0},
    {"opposite, red positive (worked example)", 2, -1, 6, 2, -1, 0, 3},
    {"opposite, red negative", -2, 3, 4, -2, 3, 5, 0},
    {"both positive, cyan farther (rebased)", 2, 5, 5, 0, 3, 3, 0},
    {"both positive, red farther", 5, 2, 5, 5, 2, 0, 3},
    {"both positive, equal", 3, 3, 7, 3, 3, 0, 0},
    {"both negative, cyan farther (rebased)", -2, -5, 5, 0, -3, 0, 3},
    {"both negative, red farther", -5, -2, 5, -5, -2, 5, 2},
    {"both negative, equal", -3, -3, 7, -3, -3, 3, 3},
    {"crop to exactly nothing", 10, 0, 0, 10, 0, 0, 0},
    {"crop past nothing", 12, 0, 0, 12, 0, 0, 0},
    {"opposite, crop past nothing", 3, -8, 0, 3, -8, 0, 0},
    {"rebased, crop past nothing", 4, 15, 0, 0, 11, 0, 0},
};

enum class axis { x, y };

TEST(composer, outcome_of_every_correction_pair_on_either_axis) {
    for (const axis along : {axis::x, axis::y}) {
        for (const axis_case& c : axis_cases) {
            SCOPED_TRACE(std::string(along == axis::x ? "x: " : "y: ") + c.name);
            const std::int32_t width = along == axis::x ? 10 : 8;
            const std::int32_t height = along == axis::x ? 8 : 10;
            const Bitmap left = coded_left(width, height);
            const Bitmap right = coded_right(width, height);
            layer_corrections corrections;
            (along == axis::x ? corrections.red_x_correction : corrections.red_y_correction) =
                c.red;
            (along == axis::x ? corrections.cyan_x_correction : corrections.cyan_y_correction) =
                c.cyan;
            Bitmap result;
            compose_anaglyph(left, right, corrections, result);

            const std::int32_t red_after =
                along == axis::x ? corrections.red_x_correction : corrections.red_y_correction;
            const std::int32_t cyan_after =
                along == axis::x ? corrections.cyan_x_correction : corrections.cyan_y_correction;
            EXPECT_EQ(red_after, c.red_after);
            EXPECT_EQ(cyan_after, c.cyan_after);
            EXPECT_EQ(
                along == axis::x ? corrections.red_y_correction : corrections.red_x_correction, 0);
            EXPECT_EQ(along == axis::x ? corrections.cyan_y_correction
                                       : corrections.cyan_x_correction,
                      0);
            if (c.size == 0) {
                EXPECT_EQ(result.width(), 0);
                EXPECT_EQ(result.height(), 0);
                continue;
            }
            ASSERT_EQ(result.width(), along == axis::x ? c.size : 8);
            ASSERT_EQ(result.height(), along == axis::x ? 8 : c.size);
            for (std::int32_t row = 0; row < result.height(); ++row) {
                for (std::int32_t column = 0; column < result.width(); ++column) {
                    const source_pixels got = feeding(result, column, row);
                    const int q = along == axis::x ? column : row;
                    const int other = along == axis::x ? row : column;
                    const int left_on_axis = along == axis::x ? got.left_column : got.left_row;
                    const int right_on_axis = along == axis::x ? got.right_column : got.right_row;
                    const int left_across = along == axis::x ? got.left_row : got.left_column;
                    const int right_across = along == axis::x ? got.right_row : got.right_column;
                    ASSERT_EQ(left_on_axis, c.left_start + q) << "result position " << q;
                    ASSERT_EQ(right_on_axis, c.right_start + q) << "result position " << q;
                    ASSERT_EQ(left_across, other);
                    ASSERT_EQ(right_across, other);
                }
            }
        }
    }
}

TEST(composer, a_rebase_happens_once_and_then_the_result_stays_the_same) {
    struct rebase_case {
        const char* name;
        layer_corrections before;
        int first_width, first_height;
        layer_corrections rebased;
        int later_width, later_height;
    };
    const std::vector<rebase_case> cases = {
        {"x: red 2, cyan 5", {2, 0, 5, 0}, 5, 8, {0, 0, 3, 0}, 7, 8},
        {"y: red -2, cyan -5", {0, -2, 0, -5}, 10, 3, {0, 0, 0, -3}, 10, 5},
    };
    for (const rebase_case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap left = coded_left(10, 8);
        const Bitmap right = coded_right(10, 8);
        layer_corrections corrections = c.before;
        Bitmap first;
        compose_anaglyph(left, right, corrections, first);
        EXPECT_EQ(first.width(), c.first_width);
        EXPECT_EQ(first.height(), c.first_height);
        EXPECT_EQ(corrections.red_x_correction, c.rebased.red_x_correction);
        EXPECT_EQ(corrections.red_y_correction, c.rebased.red_y_correction);
        EXPECT_EQ(corrections.cyan_x_correction, c.rebased.cyan_x_correction);
        EXPECT_EQ(corrections.cyan_y_correction, c.rebased.cyan_y_correction);

        Bitmap second;
        compose_anaglyph(left, right, corrections, second);
        ASSERT_EQ(second.width(), c.later_width);
        ASSERT_EQ(second.height(), c.later_height);
        // The same left and right pixels still meet, and the result starts at the same place.
        for (const auto& [column, row] :
             {std::pair{0, 0}, std::pair{first.width() - 1, first.height() - 1}}) {
            const source_pixels was = feeding(first, column, row);
            const source_pixels is = feeding(second, column, row);
            EXPECT_EQ(is.left_column, was.left_column);
            EXPECT_EQ(is.left_row, was.left_row);
            EXPECT_EQ(is.right_column, was.right_column);
            EXPECT_EQ(is.right_row, was.right_row);
        }

        const layer_corrections settled = corrections;
        Bitmap third;
        compose_anaglyph(left, right, corrections, third);
        EXPECT_EQ(third, second);
        EXPECT_EQ(corrections.red_x_correction, settled.red_x_correction);
        EXPECT_EQ(corrections.red_y_correction, settled.red_y_correction);
        EXPECT_EQ(corrections.cyan_x_correction, settled.cyan_x_correction);
        EXPECT_EQ(corrections.cyan_y_correction, settled.cyan_y_correction);
    }
}

TEST(composer, random_pairs_follow_the_pixel_mapping) {
    std::mt19937 random(20240611);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 300; ++round) {
        const int height = between(1, 6);
        // Mostly equal widths, sometimes not, so both the blend and the black margins are hit.
        const int left_width = between(1, 70);
        const int right_width = between(0, 3) == 0 ? between(1, 70) : left_width;
        const Bitmap left = random_picture(left_width, height, random);
        const Bitmap right = random_picture(right_width, height, random);
        layer_corrections corrections{between(-20, 20), between(-3, 3), between(-20, 20),
                                      between(-3, 3)};
        const layer_corrections before = corrections;
        Bitmap result;
        compose_anaglyph(left, right, corrections, result);
        SCOPED_TRACE(::testing::Message()
                     << left_width << "/" << right_width << " x " << height << ", corrections "
                     << before.red_x_correction << " " << before.red_y_correction << " "
                     << before.cyan_x_correction << " " << before.cyan_y_correction);
        EXPECT_EQ(corrections.red_x_correction - corrections.cyan_x_correction,
                  before.red_x_correction - before.cyan_x_correction);
        EXPECT_EQ(corrections.red_y_correction - corrections.cyan_y_correction,
                  before.red_y_correction - before.cyan_y_correction);
        if (result.empty()) {
            continue;
        }
        ASSERT_EQ(result,
                  expected_anaglyph(left, right, corrections, result.width(), result.height()));
    }
}

TEST(composer, pairs_of_any_width_compose) {
    std::mt19937 random(7);
    for (const int width : {2048, 2049, 6000}) {
        SCOPED_TRACE(width);
        const Bitmap left = random_picture(width, 3, random);
        const Bitmap right = random_picture(width, 3, random);
        for (const layer_corrections& before :
             {layer_corrections{}, layer_corrections{3, 1, -2, 0}}) {
            layer_corrections corrections = before;
            Bitmap result;
            compose_anaglyph(left, right, corrections, result);
            EXPECT_EQ(result.width(), before.red_x_correction == 0 ? width : width - 6);
            EXPECT_EQ(result,
                      expected_anaglyph(left, right, corrections, result.width(), result.height()));
        }
    }
}

TEST(composer, columns_beyond_the_narrower_picture_are_black) {
    struct width_case {
        const char* name;
        int left_width, right_width;
    };
    for (const width_case& c :
         {width_case{"left narrower", 9, 12}, width_case{"right narrower", 12, 9}}) {
        SCOPED_TRACE(c.name);
        const Bitmap left = coded_left(c.left_width, 4);
        const Bitmap right = coded_right(c.right_width, 4);
        layer_corrections corrections;
        Bitmap result;
        compose_anaglyph(left, right, corrections, result);
        ASSERT_EQ(result.width(), 12);
        ASSERT_EQ(result.height(), 4);
        for (std::int32_t row = 0; row < 4; ++row) {
            const std::uint8_t* pixels = result.scan_line(row);
            for (std::int32_t column = 0; column < 12; ++column) {
                const std::uint8_t* pixel = pixels + column * 3;
                if (column < c.left_width) {
                    EXPECT_EQ(pixel[2], 1 + column + 16 * row);
                } else {
                    EXPECT_EQ(pixel[2], 0) << "column " << column;
                }
                if (column < c.right_width) {
                    EXPECT_EQ(pixel[1], 1 + column);
                    EXPECT_EQ(pixel[0], 1 + row);
                } else {
                    EXPECT_EQ(pixel[1], 0) << "column " << column;
                    EXPECT_EQ(pixel[0], 0) << "column " << column;
                }
            }
        }
    }
}

TEST(composer, a_shorter_picture_stops_the_composition_at_its_first_missing_row) {
    const Bitmap tall = coded_left(10, 14);
    const Bitmap short_one = coded_right(10, 9);
    layer_corrections corrections{2, 0, 5, 0};
    Bitmap result;
    EXPECT_EQ(failure_of(tall, short_one, corrections, result), "Scan line index out of range");
    EXPECT_EQ(corrections.red_x_correction, 0) << "the rebase before the error stays done";
    EXPECT_EQ(corrections.cyan_x_correction, 3);
    ASSERT_EQ(result.width(), 5);
    ASSERT_EQ(result.height(), 14);
    const source_pixels last_done = feeding(result, 4, 8);
    EXPECT_EQ(last_done.left_column, 7);
    EXPECT_EQ(last_done.left_row, 8);
    EXPECT_EQ(last_done.right_column, 4);
    EXPECT_EQ(last_done.right_row, 8);

    const Bitmap short_left = coded_left(10, 9);
    const Bitmap tall_right = coded_right(10, 14);
    layer_corrections none;
    EXPECT_EQ(failure_of(short_left, tall_right, none, result), "Scan line index out of range");
}

TEST(composer, one_empty_picture_fails_unless_nothing_is_left_to_compose) {
    const Bitmap empty;
    const Bitmap picture = coded_left(10, 8);
    layer_corrections none;
    Bitmap result;
    EXPECT_EQ(failure_of(empty, picture, none, result), "Scan line index out of range");
    EXPECT_EQ(failure_of(picture, empty, none, result), "Scan line index out of range");

    layer_corrections crop_all{0, 0, 10, 0};
    EXPECT_EQ(failure_of(picture, empty, crop_all, result), "no error");
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(failure_of(empty, empty, none, result), "no error");
    EXPECT_TRUE(result.empty());
}

TEST(composer, corrections_at_the_ends_of_the_integer_range) {
    struct overflow_case {
        const char* name;
        std::int32_t red, cyan;
        const char* outcome; // the error, or "no error" for an empty result
        std::int32_t red_after, cyan_after;
    };
    const std::vector<overflow_case> cases = {
        {"marks whose product leaves 32 bits", 65536, -65536, "Integer overflow", 65536, -65536},
        {"distance between the marks", -1, int_max, "Integer overflow", -1, int_max},
        {"distance from the lowest mark to 0", int_min, 0, "Integer overflow", int_min, 0},
        {"largest crop", int_max, 0, "no error", int_max, 0},
        {"largest crop to the left", int_min + 1, 0, "no error", int_min + 1, 0},
        {"largest product", 46340, -46340, "no error", 46340, -46340},
        {"rebased near the top", 1, int_max, "no error", 0, int_max - 1},
        {"rebased near the bottom", -5, int_min, "no error", 0, int_min + 5},
    };
    const Bitmap left = coded_left(10, 8);
    const Bitmap right = coded_right(10, 8);
    for (const axis along : {axis::x, axis::y}) {
        for (const overflow_case& c : cases) {
            SCOPED_TRACE(std::string(along == axis::x ? "x: " : "y: ") + c.name);
            layer_corrections corrections;
            std::int32_t& red =
                along == axis::x ? corrections.red_x_correction : corrections.red_y_correction;
            std::int32_t& cyan =
                along == axis::x ? corrections.cyan_x_correction : corrections.cyan_y_correction;
            red = c.red;
            cyan = c.cyan;
            Bitmap result(3, 3);
            EXPECT_EQ(failure_of(left, right, corrections, result), c.outcome);
            EXPECT_EQ(red, c.red_after);
            EXPECT_EQ(cyan, c.cyan_after);
            if (std::string(c.outcome) == "no error") {
                EXPECT_TRUE(result.empty());
            }
        }
    }
}

TEST(composer, an_error_on_the_y_axis_leaves_the_x_axis_done) {
    const Bitmap left = coded_left(10, 8);
    const Bitmap right = coded_right(10, 8);
    layer_corrections corrections{2, -1, 5, int_max};
    Bitmap result(20, 20);
    EXPECT_EQ(failure_of(left, right, corrections, result), "Integer overflow");
    EXPECT_EQ(corrections.red_x_correction, 0);
    EXPECT_EQ(corrections.cyan_x_correction, 3);
    EXPECT_EQ(corrections.red_y_correction, -1);
    EXPECT_EQ(corrections.cyan_y_correction, int_max);
    EXPECT_EQ(result.width(), 5) << "the width is set before the height is worked out";
}

TEST(composer, the_result_is_resized_in_place) {
    const Bitmap left = coded_left(10, 8);
    const Bitmap right = coded_right(10, 8);
    Bitmap result(10, 8);
    const std::uint8_t* buffer = result.data();
    for (const layer_corrections& before :
         {layer_corrections{2, 1, -1, 0}, layer_corrections{}, layer_corrections{0, -4, 0, 3}}) {
        layer_corrections corrections = before;
        compose_anaglyph(left, right, corrections, result);
        EXPECT_EQ(result.data(), buffer);
    }
}

TEST(composer, a_result_that_is_also_a_source_gets_the_same_picture) {
    const Bitmap left = coded_left(10, 8);
    const Bitmap right = coded_right(10, 8);
    layer_corrections corrections{2, 1, -1, 0};
    Bitmap separate;
    compose_anaglyph(left, right, corrections, separate);

    Bitmap shared_left = left;
    layer_corrections again{2, 1, -1, 0};
    compose_anaglyph(shared_left, right, again, shared_left);
    EXPECT_EQ(shared_left, separate);
    Bitmap shared_right = right;
    again = {2, 1, -1, 0};
    compose_anaglyph(left, shared_right, again, shared_right);
    EXPECT_EQ(shared_right, separate);
}

} // namespace
} // namespace plexa
