/*
 * Checks how image_view scales and places a picture, first as bare arithmetic through fitted_rect,
 * then by reading pixels from a drawn view. two_pixels() builds a picture with a different colour
 * in each half, so the colour found by shown_at() tells which part was drawn there.
 */
#include "platform/window/image_view.h"
#include "platform/window/monitors.h"
#include "window_test_support.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace plexa {
namespace {

TEST(image_view, pictures_fit_the_view_with_proportions_kept_from_the_top_left) {
    // The tighter side sets the scale: 6000 by 4000 in 501 by 353 takes the full width and a
    // height of 334, as the full height would need a width of about 530.
    const struct {
        int picture_width, picture_height, view_width, view_height;
        QRect drawn;
    } cases[] = {
        {300, 200, 150, 150, {0, 0, 150, 100}},
        {200, 300, 150, 150, {0, 0, 100, 150}},
        {10, 5, 100, 100, {0, 0, 100, 50}}, // small pictures are scaled up
        {100, 100, 40, 80, {0, 0, 40, 40}},
        {6000, 4000, 501, 353, {0, 0, 501, 334}},
        {4000, 1, 100, 100, {0, 0, 100, 1}}, // never thinner than a pixel
        {0, 0, 100, 100, {}},
        {10, 10, 0, 50, {}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(image_view::fitted_rect(each.picture_width, each.picture_height, each.view_width,
                                          each.view_height),
                  each.drawn)
            << each.picture_width << "x" << each.picture_height << " in " << each.view_width << "x"
            << each.view_height;
    }
}

// Each pixel takes three bytes in the order blue, green, red.
Bitmap two_pixels(QRgb left, QRgb right) {
    Bitmap picture(2, 1);
    std::uint8_t* row = picture.scan_line(0);
    for (const auto& [at, colour] : {std::pair{0, left}, std::pair{1, right}}) {
        row[3 * at] = static_cast<std::uint8_t>(qBlue(colour));
        row[3 * at + 1] = static_cast<std::uint8_t>(qGreen(colour));
        row[3 * at + 2] = static_cast<std::uint8_t>(qRed(colour));
    }
    return picture;
}

QRgb shown_at(image_view& view, int x, int y) {
    // The mask drops the alpha byte, so colours compare as plain 0xrrggbb.
    return view.grab().toImage().pixel(x, y) & 0xffffff;
}

TEST(image_view, shows_its_picture_and_follows_changes_of_picture_and_size) {
    constexpr QRgb red = 0xff0000;
    constexpr QRgb teal = 0x00a0c0;
    image_view view;
    // The picture covers 100 by 50 here, with the colours meeting at x = 50.
    view.resize(100, 100);
    view.show_copy(two_pixels(red, teal));
    EXPECT_EQ(shown_at(view, 25, 25), red);
    EXPECT_EQ(shown_at(view, 75, 49), teal);
    EXPECT_NE(shown_at(view, 25, 75), red) << "below the picture nothing is drawn";

    view.show_copy(two_pixels(teal, red));
    EXPECT_EQ(shown_at(view, 25, 25), teal);

    // Now it covers 40 by 20, so y = 30 lies below it.
    view.resize(40, 100);
    EXPECT_EQ(shown_at(view, 30, 10), red);
    EXPECT_NE(shown_at(view, 30, 30), red) << "a narrower view draws a lower picture";
}

} // namespace
} // namespace plexa
