#include "window_rules/preview_zoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plexa {
namespace {

// The picture pixels a row of device pixels shows, from device pixel `first` on.
std::vector<std::int32_t> pixels(const preview_axis& axis, std::int32_t first, std::int32_t count) {
    std::vector<std::int32_t> shown;
    for (std::int32_t d = first; d < first + count; ++d) {
        shown.push_back(picture_pixel(axis, d));
    }
    return shown;
}

TEST(preview_zoom, maps_device_pixels_to_picture_pixels_fitted_and_zoomed) {
    struct mapping_case {
        const char* what;
        preview_zoom zoom;
        preview_size picture;
        preview_size view;
        std::int32_t shown_width, shown_height;
        std::vector<std::int32_t> first_columns; // of device pixels 0 to 4
        std::vector<std::int32_t> first_rows;
    };
    const std::vector<mapping_case> cases = {
        {"fit, wide picture: full width, top rows only",
         {},
         {600, 400},
         {300, 300},
         300,
         200,
         {1, 3, 5, 7, 9},
         {1, 3, 5, 7, 9}},
        {"fit, tall picture",
         {},
         {400, 800},
         {300, 200},
         100,
         200,
         {2, 6, 10, 14, 18},
         {2, 6, 10, 14, 18}},
        {"fit scales a small picture up",
         {},
         {2, 1},
         {100, 100},
         100,
         50,
         {0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}},
        {"100 % from the corner",
         {false, 1, 0, 0},
         {6000, 4000},
         {691, 535},
         691,
         535,
         {0, 1, 2, 3, 4},
         {0, 1, 2, 3, 4}},
        {"100 % somewhere inside",
         {false, 1, 2500, 1200},
         {6000, 4000},
         {691, 535},
         691,
         535,
         {2500, 2501, 2502, 2503, 2504},
         {1200, 1201, 1202, 1203, 1204}},
        {"100 % near the end: only what is left is shown",
         {false, 1, 5998, 3997},
         {6000, 4000},
         {691, 535},
         2,
         3,
         {5998, 5999, 5999, 5999, 5999},
         {3997, 3998, 3999, 3999, 3999}},
        {"200 %: each picture pixel on two device pixels",
         {false, 2, 10, 20},
         {100, 100},
         {50, 50},
         50,
         50,
         {10, 10, 11, 11, 12},
         {20, 20, 21, 21, 22}},
        {"50 %: every other picture pixel",
         {false, 0.5, 0, 0},
         {100, 100},
         {400, 30},
         50,
         30,
         {1, 3, 5, 7, 9},
         {1, 3, 5, 7, 9}},
        {"empty picture", {}, {0, 0}, {100, 100}, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const preview_frame frame = frame_of(c.zoom, c.picture, c.view);
        EXPECT_EQ(frame.x.shown, c.shown_width);
        EXPECT_EQ(frame.y.shown, c.shown_height);
        EXPECT_EQ(pixels(frame.x, 0, 5), c.first_columns);
        EXPECT_EQ(pixels(frame.y, 0, 5), c.first_rows);
    }
}

TEST(preview_zoom, fitted_pictures_sample_every_display_pixel_exactly_as_before) {
    // A 6000-wide picture in 501 device pixels: device pixel d shows the picture pixel at the
    // centre of its share, (2d + 1) * 6000 / 1002, in whole numbers.
    const preview_frame frame = frame_of({}, {6000, 4000}, {501, 353});
    EXPECT_EQ(frame.x.shown, 501);
    EXPECT_EQ(frame.y.shown, 334);
    for (std::int32_t d : {0, 1, 250, 499, 500}) {
        EXPECT_EQ(picture_pixel(frame.x, d), (2 * d + 1) * 6000 / 1002) << d;
    }
    EXPECT_EQ(picture_pixel(frame.y, 333), 3994);
}

TEST(preview_zoom, zoom_steps_keep_the_point_under_the_pointer) {
    const preview_size picture{6000, 4000};
    const preview_size view{600, 400};
    // Fitted, the scale is 0.1; the pointer at (300, 200) is over picture point (3000, 2000).
    preview_zoom zoom;
    EXPECT_DOUBLE_EQ(shown_scale(zoom, picture, view), 0.1);

    zoom = zoomed_in(zoom, picture, view, 300, 200);
    EXPECT_FALSE(zoom.fit);
    EXPECT_DOUBLE_EQ(zoom.scale, 1.0 / 8) << "the first step above the fitted scale";
    EXPECT_DOUBLE_EQ(picture_coordinate(frame_of(zoom, picture, view).x, 300), 3000);
    EXPECT_DOUBLE_EQ(picture_coordinate(frame_of(zoom, picture, view).y, 200), 2000);

    for (double expected : {1.0 / 6, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 1.0, 1.5}) {
        zoom = zoomed_in(zoom, picture, view, 100, 50);
        EXPECT_DOUBLE_EQ(zoom.scale, expected);
    }
    const preview_frame frame = frame_of(zoom, picture, view);
    const double x = picture_coordinate(frame.x, 100);
    const double y = picture_coordinate(frame.y, 50);
    zoom = zoomed_out(zoom, picture, view, 100, 50);
    EXPECT_DOUBLE_EQ(zoom.scale, 1.0);
    EXPECT_NEAR(picture_coordinate(frame_of(zoom, picture, view).x, 100), x, 1e-9);
    EXPECT_NEAR(picture_coordinate(frame_of(zoom, picture, view).y, 50), y, 1e-9);

    for (int step = 0; step < 6; ++step) {
        zoom = zoomed_out(zoom, picture, view, 100, 50);
    }
    EXPECT_DOUBLE_EQ(zoom.scale, 1.0 / 8);
    zoom = zoomed_out(zoom, picture, view, 100, 50);
    EXPECT_TRUE(zoom.fit) << "a step below the fitted scale fits";
    EXPECT_TRUE(zoomed_out(zoom, picture, view, 100, 50).fit);

    // A picture smaller than the view is fitted larger than life: zooming out goes on to 100 %.
    const preview_size small{40, 30};
    EXPECT_DOUBLE_EQ(zoomed_out({}, small, view, 0, 0).scale, 12.0) << "fitted at 13.3";
    EXPECT_DOUBLE_EQ(zoomed_out({false, 1.5, 0, 0}, small, view, 0, 0).scale, 1.0);
    EXPECT_DOUBLE_EQ(zoomed_out({false, 1.0, 0, 0}, small, view, 0, 0).scale, 1.0);

    preview_zoom far_in{false, 32, 0, 0};
    EXPECT_DOUBLE_EQ(zoomed_in(far_in, picture, view, 0, 0).scale, 32) << "32 is the end";
}

TEST(preview_zoom, the_pan_stays_inside_the_picture) {
    const preview_size picture{1000, 500};
    const preview_size view{300, 200};
    struct pan_case {
        const char* what;
        preview_zoom from;
        double dx, dy;
        double origin_x, origin_y;
    };
    const std::vector<pan_case> cases = {
        {"dragging right and down shows what lies left and up",
         {false, 1, 100, 100},
         40,
         30,
         60,
         70},
        {"not past the left and top edges", {false, 1, 10, 10}, 400, 400, 0, 0},
        {"not past the right and bottom edges", {false, 1, 600, 250}, -900, -900, 700, 300},
        {"at 200 % a drag moves half as many picture pixels",
         {false, 2, 100, 100},
         -40,
         -20,
         120,
         110},
        {"a picture narrower than the view stays at the left",
         {false, 0.25, 0, 10},
         -50,
         -50,
         0,
         0},
        {"a fitted picture does not move", {}, -50, -50, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const preview_zoom moved = panned(c.from, picture, view, c.dx, c.dy);
        EXPECT_EQ(moved.fit, c.from.fit);
        EXPECT_DOUBLE_EQ(moved.origin_x, c.origin_x);
        EXPECT_DOUBLE_EQ(moved.origin_y, c.origin_y);
    }
    // A picture that shrank (a nudge crops a column) keeps its place when it still can.
    const preview_zoom looking{false, 1, 400, 100};
    EXPECT_EQ(clamped(looking, {999, 500}, view), looking);
    EXPECT_DOUBLE_EQ(clamped(looking, {650, 500}, view).origin_x, 350);
}

TEST(preview_zoom, double_click_toggles_between_fit_and_100_percent_about_the_pointer) {
    const preview_size picture{6000, 4000};
    const preview_size view{600, 400};
    const preview_zoom actual = toggled({}, picture, view, 150, 100);
    EXPECT_FALSE(actual.fit);
    EXPECT_DOUBLE_EQ(actual.scale, 1);
    // Fitted at 0.1, device (150, 100) is picture point (1500, 1000), which stays under it.
    EXPECT_DOUBLE_EQ(actual.origin_x, 1350);
    EXPECT_DOUBLE_EQ(actual.origin_y, 900);
    EXPECT_TRUE(toggled(actual, picture, view, 150, 100).fit);
}

} // namespace
} // namespace plexa
