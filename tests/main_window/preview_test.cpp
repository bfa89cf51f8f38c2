/*
 * Checks the large preview in the main window: which picture pixel a point of the view shows, how
 * zooming and dragging move that mapping, and what is painted over the picture. The mapping is
 * compared with the composed result and with a grab of the widget, so the arithmetic and the
 * drawing have to agree. The fixture loads and composes a pair through the window's own buttons.
 * Events are processed after a resize or an input so that layout and pending work are done before
 * anything is read. The tests of the menu button and the empty window open their own sessions,
 * since they need a window without pictures.
 */
#include "main_window/anaglyph_form.h"
#include "picture/picture_file.h"
#include "window_rules/preview_readout.h"
#include "window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace plexa {
namespace {

using testing::click;
using testing::click_child;
using testing::pixel;
using testing::pixel_at;
using testing::plexa_session;
using testing::process_events;
using testing::write_test_picture;

// The large preview on a pair several times larger than it, composed.
class preview : public ::testing::Test {
protected:
    // The session is declared before the two references, so the form exists when they are bound.
    // The bounds are set and processed here because the fitted scale follows from the size the
    // view gets.
    preview() : window(*anaglyph_form), view(*testing::child<zoom_view>(&window, "main_image")) {
        window.set_outer_bounds(0, 0, 1000, 700);
        process_events();
    }

    void load_pair(std::int32_t width, std::int32_t height) {
        // The seeds make the two pictures differ. The button's name also names the file, so the
        // two sides are written to separate paths.
        for (const auto& [button, seed] :
             {std::pair{"left_button", 1}, std::pair{"right_button", 2}}) {
            const std::string path = session.folder.file(std::string(button) + ".bmp");
            write_test_picture(path, width, height, seed);
            session.dialogs.choose_picture(path);
            click_child(&window, button);
        }
        click_child(&window, "create_button");
    }

    // A function that returns a value cannot use ASSERT, so a point outside the picture is
    // reported and 0, 0 is returned. The comparison in the caller may then fail as well; the
    // message with the coordinates is the first to look at.
    QPoint shown_pixel(QPoint at) const {
        QPoint pixel;
        EXPECT_TRUE(view.picture_pixel_at(at, pixel)) << at.x() << ", " << at.y();
        return pixel;
    }

    // What the screen shows at a point of the view, against the composed picture there.
    void expect_drawn_from_the_anaglyph(const std::vector<QPoint>& points) {
        // The points serve both as view coordinates and as pixels of the grab. The two agree at a
        // device pixel ratio of 1, which these checks depend on.
        const QImage drawn = view.grab().toImage();
        for (const QPoint& at : points) {
            const QPoint source = shown_pixel(at);
            const pixel expected = pixel_at(window.result_work_image(), source.x(), source.y());
            const QRgb colour = drawn.pixel(at);
            // The Qt colour functions return int, and braces do not accept a narrowing conversion,
            // hence the casts. The order is blue, green, red, as in the bitmap's pixels.
            EXPECT_EQ((pixel{static_cast<std::uint8_t>(qBlue(colour)),
                             static_cast<std::uint8_t>(qGreen(colour)),
                             static_cast<std::uint8_t>(qRed(colour))}),
                      expected)
                << "at " << at.x() << ", " << at.y();
        }
    }

    // The last argument is the state of the buttons once the event has happened, so a press and a
    // drag pass the left button and a release passes none.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        process_events();
    }

    // Qt counts 120 units for one notch of an ordinary wheel. One positive notch zooms in and one
    // negative notch zooms out.
    void ctrl_wheel(QPoint at, int notches) {
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
        process_events();
    }

    plexa_session session;
    Tanaglyph_form& window;
    zoom_view& view;
};

TEST_F(preview, maps_screen_points_to_picture_pixels_fitted_and_at_100_percent) {
    load_pair(1200, 900);
    // The points used further down reach x = 250, so the view must be wider than that for them to
    // lie on the picture.
    ASSERT_GT(view.width(), 300);
    ASSERT_TRUE(view.zoom().fit) << "fitted from the start";
    // Fitted, the width decides: device pixel x shows picture column (2x + 1) * 1200 / (2 W).
    const int shown_width = view.width();
    const int shown_height = 900 * shown_width / 1200;
    for (const QPoint at :
         {QPoint(0, 0), QPoint(37, 101), QPoint(shown_width - 1, shown_height - 1)}) {
        // The doubling takes the centre of the screen pixel without fractions. With W = 600, x =
        // 37 gives 75 * 1200 / 1200 = column 75, and the last pixel 599 gives column 1199, still
        // inside the picture.
        EXPECT_EQ(shown_pixel(at), QPoint((2 * at.x() + 1) * 1200 / (2 * shown_width),
                                          (2 * at.y() + 1) * 900 / (2 * shown_height)));
    }
    QPoint outside;
    // The fitted picture starts at the top left of the view, so a point below its last row shows
    // no pixel and the call returns false.
    EXPECT_FALSE(view.picture_pixel_at(QPoint(5, shown_height + 1), outside));
    expect_drawn_from_the_anaglyph({{0, 0}, {37, 101}, {200, 150}, {shown_width - 1, 20}});

    // A double click goes to 100 % with the picture point under the pointer kept there.
    const QPoint pointer(150, 120);
    // This is read while the picture is still fitted; after the double click the same point is
    // reached through another scale.
    const QPoint looked_at = shown_pixel(pointer);
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, pointer);
    process_events();
    ASSERT_FALSE(view.zoom().fit);
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    const QPoint corner = shown_pixel(QPoint(0, 0));
    // At 100 % the pixel under the pointer is the corner plus the pointer's position. One pixel
    // either way is allowed for rounding to whole pixels.
    EXPECT_LE(std::abs(corner.x() + pointer.x() - looked_at.x()), 1);
    EXPECT_LE(std::abs(corner.y() + pointer.y() - looked_at.y()), 1);
    for (const QPoint at : {QPoint(1, 0), QPoint(10, 7), QPoint(250, 199)}) {
        EXPECT_EQ(shown_pixel(at), corner + at) << "one picture pixel per screen pixel";
    }
    expect_drawn_from_the_anaglyph({{0, 0}, {1, 0}, {10, 7}, {250, 199}});

    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, pointer);
    process_events();
    EXPECT_TRUE(view.zoom().fit) << "and back";
}

// Also run with the screen's scale factor at 2 (see CMakeLists.txt): 100 % is one picture pixel
// per device pixel, so a point of the view then moves two picture pixels per step.
TEST_F(preview, at_100_percent_one_picture_pixel_lies_on_one_device_pixel) {
    load_pair(1200, 900);
    const int ratio = static_cast<int>(view.devicePixelRatioF());
    // The int is compared with the unrounded factor, so a scale such as 1.5 stops the test here.
    // The whole-number steps below would not hold for it.
    ASSERT_EQ(ratio, view.devicePixelRatioF()) << "a whole scale factor";
    // When the variable asks for 2, the view must really report 2. Otherwise the second run would
    // repeat the first one and pass without testing anything new.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == "2") {
        ASSERT_EQ(ratio, 2);
    }
    view.zoom_actual(QPoint(0, 0));
    const QPoint corner = shown_pixel(QPoint(0, 0));
    for (const QPoint at : {QPoint(1, 0), QPoint(0, 3), QPoint(101, 77)}) {
        // With a ratio of 2, the point 101, 77 lies 202 columns and 154 rows from the corner; with
        // a ratio of 1 the two distances are the same as the point.
        EXPECT_EQ(shown_pixel(at), corner + at * ratio);
    }
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    EXPECT_NE(view.readout().toStdString().find("Zoom  100 %"), std::string::npos);
}

TEST_F(preview, drags_pan_and_ctrl_wheel_zooms_about_the_pointer) {
    load_pair(1200, 900);
    testing::child<zoom_view>(&window, "main_image")->zoom_actual(QPoint(200, 200));
    // The drag goes from 200, 200 to 150, 180 in two moves. The pixel under the grip has to arrive
    // at the release point, which fails if either move is lost or counted twice.
    const QPoint under_grip = shown_pixel(QPoint(200, 200));
    mouse(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {170, 190}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {150, 180}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {150, 180}, Qt::NoButton);
    EXPECT_EQ(shown_pixel(QPoint(150, 180)), under_grip) << "the picture follows the mouse";

    const QPoint pointer(120, 90);
    const QPoint looked_at = shown_pixel(pointer);
    // One notch multiplies the scale by 1.5 and the notch back divides it again. The pixel under
    // the pointer is compared after both, so a drift in either direction shows.
    ctrl_wheel(pointer, 1);
    EXPECT_DOUBLE_EQ(view.scale(), 1.5);
    EXPECT_EQ(shown_pixel(pointer), looked_at);
    ctrl_wheel(pointer, -1);
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    EXPECT_EQ(shown_pixel(pointer), looked_at);

    testing::child<zoom_view>(&window, "main_image")->zoom_fit();
    // A fitted picture has nothing outside the view to pan to. The same kind of drag as above must
    // leave the mapping as it was.
    const QPoint fitted = shown_pixel(QPoint(100, 100));
    mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {10, 10}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_EQ(shown_pixel(QPoint(100, 100)), fitted) << "a fitted picture does not move";
}

TEST_F(preview, a_nudge_keeps_the_zoom_and_the_place_looked_at) {
    load_pair(1200, 900);
    testing::child<zoom_view>(&window, "main_image")->zoom_actual(QPoint(200, 150));
    // The zoom state is copied, so the later comparisons are made with the state before the
    // nudges. The place looked at is checked as well, since the two could change separately.
    const preview_zoom before = view.zoom();
    const QPoint looked_at = shown_pixel(QPoint(40, 40));
    for (const char* arrow : {"cyan_right_correction_button", "red_down_correction_button"}) {
        click_child(&window, arrow);
        EXPECT_EQ(view.zoom(), before) << arrow;
        EXPECT_EQ(shown_pixel(QPoint(40, 40)), looked_at) << arrow;
    }
    // The Shift key makes the step ten pixels. The cyan layer stood at 1 after the arrow button,
    // so it goes to -9.
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    process_events();
    // A shift of -9 crops nine columns, which leaves 1191. The events have to be processed first,
    // because a key press leaves its composition to be run later.
    EXPECT_EQ(window.result_work_image().width(), 1200 - 9);
    EXPECT_EQ(view.zoom(), before);
    expect_drawn_from_the_anaglyph({{0, 0}, {40, 40}, {300, 250}});
}

TEST_F(preview, the_readout_tells_the_corrections_as_composed_and_the_zoom) {
    load_pair(1200, 900);
    // The four values are red x, red y, cyan x and cyan y. The click then raises red y to 1 and
    // composes, so the y values are kept while the x values are rebased.
    window.set_corrections({2, 0, 5, -1});
    click_child(&window, "red_down_correction_button");
    // The composition rebased x (red 2, cyan 5 became 0 and 3); the readout says what is used.
    preview_readout expected;
    expected.corrections = {0, 1, 3, -1};
    expected.fit = true;
    // The scale is taken from the view, since it depends on the size the layout gave the preview.
    // What this checks is that the readout prints the scale in use.
    expected.scale = view.scale();
    expected.colour_method = "Colour";
    expected.glasses = "Red/cyan";
    expected.layout = "Anaglyph";
    EXPECT_EQ(view.readout().toStdString(), preview_readout_text(expected));
    EXPECT_NE(view.readout().toStdString().find("Zoom  Fit "), std::string::npos);

    // A larger window fits the picture larger.
    window.set_outer_bounds(0, 0, 1200, 800);
    process_events();
    // The ASSERT makes sure the scale did change; with an equal scale the next comparison would
    // pass even if the readout were never refreshed.
    ASSERT_GT(view.scale(), expected.scale);
    expected.scale = view.scale();
    EXPECT_EQ(view.readout().toStdString(), preview_readout_text(expected));

    testing::child<zoom_view>(&window, "main_image")->zoom_actual(QPoint(10, 10));
    EXPECT_NE(view.readout().toStdString().find("Zoom  100 %"), std::string::npos);
    // Before the composition it already tells what that one will use: red 1 and cyan 3 are
    // composed as 0 and 2.
    QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
    // The first line takes 15 characters and the second 16, line ends included, so 31 cuts the
    // text exactly after the cyan line.
    EXPECT_EQ(view.readout().toStdString().substr(0, 31), "Red   x 0  y 1\nCyan  x 2  y -1\n");
    // The key press has left a composition waiting. It is run here, while the session and the
    // window still exist.
    process_events();
}

// A picture of one colour, for the readout on light and on dark.
void write_plain(const std::string& path, std::uint8_t value) {
    // The same value goes into every byte, so the pixels are grey. With equal pictures on both
    // sides the anaglyph has that one colour too, and anything else in the grab was painted over
    // it.
    Bitmap plain(600, 400);
    plain.fill(value);
    write_bmp_file(plain, path);
}

TEST_F(preview, the_readout_reads_on_light_and_dark_pictures) {
    for (const std::uint8_t value : {std::uint8_t{255}, std::uint8_t{0}}) {
        SCOPED_TRACE(value == 255 ? "white" : "black");
        for (const char* button : {"left_button", "right_button"}) {
            const std::string path = session.folder.file(std::to_string(value) + button + ".bmp");
            write_plain(path, value);
            session.dialogs.choose_picture(path);
            click_child(&window, button);
        }
        click_child(&window, "create_button");
        // In the top right corner: a dark plate, and light text on it.
        const QImage drawn = view.grab().toImage();
        int dark = 0;
        int light = 0;
        // The strip covers 36 rows and 56 columns, 2016 pixels in all, at the corner where the
        // readout lies. It keeps 4 pixels away from the edges.
        for (int y = 4; y < 40; ++y) {
            for (int x = view.width() - 60; x < view.width() - 4; ++x) {
                const int grey = qGray(drawn.pixel(x, y));
                dark += grey < 110;
                light += grey > 160;
            }
        }
        // The two passes complete each other. On white the dark pixels can only be the plate, and
        // on black the light ones can only be the text; the other count is easily met by the
        // picture itself.
        EXPECT_GT(dark, 100);
        EXPECT_GT(light, 20);
        EXPECT_EQ(qGray(drawn.pixel(view.width() / 2, view.height() / 2)), value)
            << "the rest is the picture";
    }
}

TEST_F(preview, a_long_readout_line_wraps_within_the_view) {
    const std::string path = session.folder.file("white.bmp");
    // On a plain white picture the dark pixels belong to the readout's plate, so its extent can be
    // read straight from the grab.
    write_plain(path, 255);
    for (const char* button : {"left_button", "right_button"}) {
        session.dialogs.choose_picture(path);
        click_child(&window, button);
    }
    click_child(&window, "create_button");
    QString warning = "The scene's depth spans 17.3 % of the picture's width,";
    for (int more = 0; more < 4; ++more) {
        warning += " more than the 3.3 % most viewers can fuse comfortably,";
    }
    // The text is set directly instead of being composed, so its length is under the test's
    // control. It is far too long for one line of the view.
    view.set_readout("Red   x 0  y 0\n" + warning);
    const QImage drawn = view.grab().toImage();
    // The plate keeps its margin on the left as on the right, and grows downwards instead.
    const auto dark_at = [&](int x, int y) { return qGray(drawn.pixel(x, y)) < 110; };
    int plate_rows = 0;
    // The plate is counted down the middle column, which a short readout in the right corner would
    // not reach. More than 40 dark rows there mean that the plate is both wide and several lines
    // high.
    for (int y = 0; y < view.height() / 2; ++y) {
        plate_rows += dark_at(view.width() / 2, y);
    }
    EXPECT_GT(plate_rows, 40) << "several lines";
    for (int y = 0; y < 40; ++y) {
        // Column 2 has to stay white, which shows that the plate stops short of the left edge and
        // does not run out of the view.
        EXPECT_FALSE(dark_at(2, y)) << "row " << y;
    }
}

TEST_F(preview, the_context_menu_has_the_zoom_commands) {
    load_pair(1200, 900);
    // The caller owns the returned menu, hence the unique_ptr. It is never shown here; its actions
    // can be triggered without that.
    const std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(100, 100)));
    std::vector<std::string> texts;
    QAction* actual = nullptr;
    for (QAction* action : menu->actions()) {
        texts.push_back(action->text().toStdString());
        // Only the start is compared because the action's text goes on with a tab and the shortcut
        // key. The empty texts in the expected list are the separators.
        if (action->text().startsWith("100 %")) {
            actual = action;
        }
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Zoom in\t+", "Zoom out\t-", "Fit\t0", "100 %\t1", "",
                                        "Align\tA", "Match colours", "", "Colour", "Half colour",
                                        "Grey", "Optimised", "Dubois", "Glasses", "View as",
                                        "Export size", "", "Keyboard shortcuts\tF1"}));
    ASSERT_NE(actual, nullptr);
    actual->trigger();
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
}

// Where the hint is drawn: the box around the pixels of the given text colour.
QRect drawn_in(const QImage& drawn, QRgb colour) {
    QRect box;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb at = drawn.pixel(x, y);
            if (std::abs(qRed(at) - qRed(colour)) + std::abs(qGreen(at) - qGreen(colour)) +
                    std::abs(qBlue(at) - qBlue(colour)) <
                60) {
                // Uniting with a null rectangle gives the other rectangle, so the first match
                // starts the box. With no match the box stays empty, which the caller tests for.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

std::vector<std::string> entry_texts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions()) {
        texts.push_back(action->text().toStdString());
    }
    return texts;
}

// The button beside Mode opens the preview's own menu, whose commands act as from a right
// click, and it sits clear of every control in both modes.
TEST(menu_button, opens_the_preview_menu_from_the_command_strip) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch mode" : "single mode");
        // Each mode gets a new window, so the colour method picked in the first pass cannot make
        // the second one succeed.
        plexa_session session;
        Tanaglyph_form& window = *anaglyph_form;
        if (batch) {
            click_child(&window, "mode_button");
        }
        process_events();
        auto* button = testing::child<QToolButton>(&window, "menu_button");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->accessibleName(), "Commands");
        EXPECT_FALSE(button->toolTip().isEmpty());
        ASSERT_TRUE(button->isVisible());
        ASSERT_EQ(button->parentWidget(), testing::child<QFrame>(&window, "control_panel"));
        EXPECT_TRUE(testing::child<QFrame>(&window, "control_panel")
                        ->contentsRect()
                        .contains(button->geometry()))
            << "inside the strip's bevel";
        for (QWidget* other :
             testing::child<QFrame>(&window, "main_panel")->findChildren<QWidget*>()) {
            // The button's ancestors contain it and would always intersect, and hidden widgets
            // take no visible room. The button itself is found in the search as well and has to be
            // left out.
            if (other == button || !other->isVisible() || other->isAncestorOf(button)) {
                continue;
            }
            // A widget's position is relative to its own parent, and the controls have different
            // parents. Both rectangles are therefore mapped to main_panel before they are
            // compared.
            const QRect place(
                other->mapTo(testing::child<QFrame>(&window, "main_panel"), QPoint(0, 0)),
                other->size());
            const QRect mine(
                button->mapTo(testing::child<QFrame>(&window, "main_panel"), QPoint(0, 0)),
                button->size());
            EXPECT_FALSE(place.intersects(mine)) << other->objectName().toStdString();
        }

        // This menu is built before the click, in the same state of the window, and serves as the
        // expected list for the one the button opens.
        const std::unique_ptr<QMenu> expected(window.main_image_menu(QPoint(5, 5)));
        click(button);
        // The click returns while the menu is still open, so the popup can be looked up and used
        // from here.
        auto* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(opened, nullptr) << "a click opens a menu";
        EXPECT_EQ(opened->objectName(), "main_image_menu");
        EXPECT_EQ(entry_texts(*opened), entry_texts(*expected));
        QAction* grey = nullptr;
        for (QAction* action : opened->actions()) {
            if (action->text() == "Grey") {
                grey = action;
            }
        }
        ASSERT_NE(grey, nullptr);
        grey->trigger();
        // Triggering an action from code does not close the popup. It is closed by hand so that
        // the next pass does not find it still active.
        opened->close();
        process_events();
        EXPECT_EQ(window.method(), colour_method::grey);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// A fresh window has nothing to read in its corner and says what to do first, in its own text
// colour and font, as painted text that no key or click can reach.
TEST(empty_window, the_large_preview_says_what_to_do_first) {
    plexa_session session;
    Tanaglyph_form& window = *anaglyph_form;
    zoom_view& view = *testing::child<zoom_view>(&window, "main_image");
    process_events();
    EXPECT_EQ(view.readout(), QString());
    const std::string hint = view.hint().toStdString();
    // The words that begin with a line break also check the layout: those sentences have to start
    // on a line of their own.
    for (const char* word : {"Left", "Right", "drop", "stereo camera file", "\nF1 lists the keys",
                             "\nAlign, the colour methods", "arrow button beside Mode"}) {
        EXPECT_NE(hint.find(word), std::string::npos) << word << " in: " << hint;
    }
    EXPECT_EQ(view.accessibleDescription(), view.hint()) << "read out as well as shown";
    EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty()) << "no label or other control";

    QPalette palette = window.palette();
    // An unusual red is set as the text colour so that the hint can be found in the grab by colour
    // alone. It also shows that the text follows the window's palette.
    const QRgb text_colour = qRgb(200, 0, 0);
    palette.setColor(QPalette::WindowText, text_colour);
    window.setPalette(palette);
    process_events();
    const QRect normal = drawn_in(view.grab().toImage(), text_colour);
    ASSERT_FALSE(normal.isEmpty()) << "drawn in the window's text colour";
    // The centre of the text may be off by a tenth of the view, as the box follows the letters
    // actually drawn and not the full line height.
    EXPECT_LE(std::abs(normal.center().x() - view.width() / 2), view.width() / 10);
    EXPECT_LE(std::abs(normal.center().y() - view.height() / 2), view.height() / 10);
    EXPECT_LE(normal.height(), view.height() / 2) << "a line or two, not a page";

    QFont larger = window.font();
    // The text is measured again at one and a half times the size. A font fixed inside the view
    // would give a box of the same height.
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    window.setFont(larger);
    process_events();
    const QRect scaled = drawn_in(view.grab().toImage(), text_colour);
    EXPECT_GT(scaled.height(), normal.height()) << "the window's font, scaled with it";
}

// Whatever puts a picture on show hides the hint; the readout waits for an anaglyph to tell
// about. When every preview is empty again, the hint is back.
TEST(empty_window, the_hint_goes_with_the_first_picture_and_comes_back_without_one) {
    const struct {
        const char* way;
        // Each case gets the session and the form as arguments instead of capturing them, because
        // both are created anew inside the loop.
        std::function<void(plexa_session&, Tanaglyph_form&)> show;
        bool anaglyph;
    } cases[] = {
        {"the left picture",
         [](plexa_session& session, Tanaglyph_form& window) {
             session.dialogs.choose_picture(session.folder.file("left.bmp"));
             click_child(&window, "left_button");
         },
         false},
        {"the right picture",
         [](plexa_session& session, Tanaglyph_form& window) {
             session.dialogs.choose_picture(session.folder.file("right.bmp"));
             click_child(&window, "right_button");
         },
         false},
        {"a batch run's anaglyph",
         [](plexa_session&, Tanaglyph_form& window) {
             // The composition is handed to the form directly, which puts an anaglyph on show
             // without loading a left or right picture.
             window.take_composition(testing::test_picture(30, 20, 3), {});
         },
         true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.way);
        plexa_session session;
        Tanaglyph_form& window = *anaglyph_form;
        write_test_picture(session.folder.file("left.bmp"), 30, 20, 1);
        write_test_picture(session.folder.file("right.bmp"), 30, 20, 2);
        ASSERT_FALSE(testing::child<zoom_view>(&window, "main_image")->hint().isEmpty());

        each.show(session, window);
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->hint(), QString());
        // The readout must be empty exactly when no anaglyph was shown: a single loaded picture
        // hides the hint but brings no readout.
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->readout().isEmpty(),
                  !each.anaglyph);
        EXPECT_TRUE(session.boxes.shown().empty());

        // A braced list needs one common type, so the zoom_view pointer is cast to its base class.
        // All three views are emptied, since one remaining picture would be enough to keep the
        // hint away.
        for (image_view* preview :
             {testing::child<image_view>(&window, "left_image"),
              testing::child<image_view>(&window, "right_image"),
              static_cast<image_view*>(testing::child<zoom_view>(&window, "main_image"))}) {
            preview->show_copy(Bitmap());
        }
        EXPECT_FALSE(testing::child<zoom_view>(&window, "main_image")->hint().isEmpty());
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->readout(), QString());
    }

    // With both pictures, Create brings the readout.
    plexa_session session;
    Tanaglyph_form& window = *anaglyph_form;
    for (const auto& [button, seed] : {std::pair{"left_button", 1}, std::pair{"right_button", 2}}) {
        const std::string path = session.folder.file(std::string(button) + ".bmp");
        write_test_picture(path, 30, 20, seed);
        session.dialogs.choose_picture(path);
        click_child(&window, button);
    }
    // Two loaded pictures are still no anaglyph. The readout stays empty until Create has composed
    // them.
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->readout(), QString());
    click_child(&window, "create_button");
    EXPECT_NE(testing::child<zoom_view>(&window, "main_image")
                  ->readout()
                  .toStdString()
                  .find("Method  Colour"),
              std::string::npos);
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->hint(), QString());
}

} // namespace
} // namespace plexa
