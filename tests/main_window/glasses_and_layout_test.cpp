/*
 * Checks the choice of glasses, colour method and layout, made from the large preview's menu or
 * with the G, M and V keys. The fixture keeps the same two pictures in memory that it writes to
 * files for the form to load, so composed() can work out the expected result with compose_view and
 * the tests can compare it with the form's result, the preview and the exported file. Ending
 * session.windows is followed by a look at plexa.ini, and starting it again by a look at what was
 * restored.
 */
#include "app/program_windows.h"
#include "main_window/anaglyph_form.h"
#include "picture/picture_file.h"
#include "platform/core/ini_file.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace plexa {
namespace {

using testing::click_child;
using testing::plexa_session;
using testing::process_events;

class glasses_and_layout : public ::testing::Test {
protected:
    // The session is declared before the reference and so is built first, which is why
    // anaglyph_form can be used here. The reference is good only until session.windows is reset;
    // after that the tests use anaglyph_form.
    glasses_and_layout() : window(*anaglyph_form) {}

    void load_pair() {
        // BMP returns the pixels unchanged, so the form works on the same data as composed() does.
        write_bmp_file(left, file("left.bmp"));
        write_bmp_file(right, file("right.bmp"));
        session.dialogs.choose_picture(file("left.bmp"));
        click_child(&window, "left_button");
        session.dialogs.choose_picture(file("right.bmp"));
        click_child(&window, "right_button");
        click_child(&window, "create_button");
    }

    std::string file(const std::string& name) const { return session.folder.file(name); }

    // Sends the key to the large preview and then lets the event loop run, so what the key set
    // going is done before the caller checks it.
    void key(Qt::Key which) {
        QTest::keyClick(testing::child<zoom_view>(&window, "main_image"), which);
        process_events();
    }

    std::string readout() const {
        return testing::child<zoom_view>(&window, "main_image")->readout().toStdString();
    }

    // Builds the expected picture without the form. Left out, the corrections are all zero, as
    // they are after loading in these tests.
    Bitmap composed(const view_style& style, layer_corrections corrections = {}) const {
        Bitmap result;
        compose_view(left, right, corrections, result, style);
        return result;
    }

    // An entry of the large preview's menu, or of its submenu `submenu` when one is named.
    static QAction* entry(QMenu& menu, const char* submenu, const std::string& text) {
        // A null submenu name searches the entries of the menu itself, where the colour methods
        // are listed.
        QMenu* in = submenu != nullptr ? menu.findChild<QMenu*>(submenu) : &menu;
        if (in == nullptr) {
            ADD_FAILURE() << "no submenu " << submenu;
            return nullptr;
        }
        for (QAction* action : in->actions()) {
            if (action->text().toStdString() == text) {
                return action;
            }
        }
        ADD_FAILURE() << "no menu entry " << text;
        return nullptr;
    }

    plexa_session session;
    Tanaglyph_form& window;
    const Bitmap left = testing::test_picture(40, 30, 1);
    const Bitmap right = testing::test_picture(40, 30, 2);
};

TEST_F(glasses_and_layout, the_glasses_come_from_the_menu_or_the_key_and_are_kept) {
    load_pair();
    EXPECT_NE(readout().find("Glasses  Red/cyan"), std::string::npos) << readout();

    std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(5, 5)));
    ASSERT_NE(menu->findChild<QMenu*>("glasses_menu"), nullptr);
    EXPECT_EQ(menu->findChild<QMenu*>("glasses_menu")->title().toStdString(), "Glasses");
    EXPECT_TRUE(entry(*menu, "glasses_menu", "Red/cyan")->isChecked());
    EXPECT_TRUE(entry(*menu, nullptr, "Optimised")->isEnabled());
    // Optimised is chosen first so that the change of glasses below has a method to fall back
    // from.
    entry(*menu, nullptr, "Optimised")->trigger();
    testing::wait_until_idle();
    // Optimised has no weights for other glasses: choosing those falls back to Colour.
    entry(*menu, "glasses_menu", "Amber/blue")->trigger();
    testing::wait_until_idle();
    EXPECT_EQ(window.glasses(), anaglyph_glasses::amber_blue);
    EXPECT_EQ(window.method(), colour_method::colour);
    EXPECT_EQ(
        window.result_work_image(),
        composed({anaglyph_glasses::amber_blue, colour_method::colour, viewing_layout::anaglyph}));
    EXPECT_NE(readout().find("Glasses  Amber/blue"), std::string::npos) << readout();

    // A menu is asked for again so that its check marks and enabled entries are those for
    // amber/blue.
    menu.reset(window.main_image_menu(QPoint(5, 5)));
    EXPECT_TRUE(entry(*menu, "glasses_menu", "Amber/blue")->isChecked());
    EXPECT_FALSE(entry(*menu, nullptr, "Optimised")->isEnabled());
    entry(*menu, nullptr, "Dubois")->trigger();
    testing::wait_until_idle();
    // M steps over Optimised; G steps to the next glasses, round to red/cyan.
    key(Qt::Key_M);
    // From Dubois a single press arrives at Colour, as Optimised is not available with amber/blue.
    EXPECT_EQ(window.method(), colour_method::colour);
    // Three more presses, four in all, come round to Dubois again.
    key(Qt::Key_M);
    key(Qt::Key_M);
    key(Qt::Key_M);
    EXPECT_EQ(window.method(), colour_method::dubois);
    // Amber/blue is the last of the glasses, so G wraps to red/cyan, and the next press gives
    // green/magenta. The method stays Dubois throughout.
    key(Qt::Key_G);
    EXPECT_EQ(window.glasses(), anaglyph_glasses::red_cyan);
    key(Qt::Key_G);
    EXPECT_EQ(window.glasses(), anaglyph_glasses::green_magenta);
    EXPECT_EQ(window.result_work_image(),
              composed({anaglyph_glasses::green_magenta, colour_method::dubois,
                        viewing_layout::anaglyph}));
    // The options handed on for a pair follow the glasses too, not just the preview.
    EXPECT_EQ(window.pair_options_now().glasses, anaglyph_glasses::green_magenta);

    menu.reset();
    session.windows.reset();
    const ini_file settings(file("plexa.ini"));
    EXPECT_EQ(settings.find_string("view", "glasses"), "green-magenta");
    // The layout is written along with the glasses although it is still the anaglyph. When all of
    // them are at their defaults no layout is stored, as the next test shows at its end.
    EXPECT_EQ(settings.find_string("view", "layout"), "anaglyph");
    EXPECT_EQ(settings.find_string("main", "glasses"), std::nullopt);
    session.windows.emplace();
    // The windows are new, so the form is reached through anaglyph_form; the fixture's window
    // reference belonged to the form that was ended.
    EXPECT_EQ(anaglyph_form->glasses(), anaglyph_glasses::green_magenta);
    EXPECT_EQ(anaglyph_form->method(), colour_method::dubois);
}

TEST_F(glasses_and_layout, the_preview_shows_the_layout_export_writes) {
    load_pair();
    std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(5, 5)));
    ASSERT_NE(menu->findChild<QMenu*>("layout_menu"), nullptr);
    EXPECT_EQ(menu->findChild<QMenu*>("layout_menu")->title().toStdString(), "View as");
    EXPECT_TRUE(entry(*menu, "layout_menu", "Anaglyph")->isChecked());
    entry(*menu, "layout_menu", "Side by side")->trigger();
    testing::wait_until_idle();
    // Used again further down with corrections added, since the wiggle and the spatial photo are
    // made of the same two views.
    const view_style side_by_side{anaglyph_glasses::red_cyan, colour_method::colour,
                                  viewing_layout::side_by_side};
    EXPECT_EQ(window.result_work_image(), composed(side_by_side));
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), composed(side_by_side));
    EXPECT_NE(readout().find("View  Side by side"), std::string::npos) << readout();
    EXPECT_EQ(readout().find("Method"), std::string::npos) << "no colours are mixed";

    // A nudge composes the layout again; Export writes it.
    click_child(&window, "cyan_right_correction_button");
    // The third number is cyan's x correction, so one click to the right turns {0, 0, 0, 0} into
    // {0, 0, 1, 0}.
    EXPECT_EQ(window.result_work_image(), composed(side_by_side, {0, 0, 1, 0}));
    session.dialogs.choose_save_name(file("sbs.png"));
    click_child(&window, "save_button");
    EXPECT_EQ(read_picture_file(file("sbs.png")), composed(side_by_side, {0, 0, 1, 0}));

    // V steps on to cross-eyed, over and under, then the wiggle.
    key(Qt::Key_V);
    EXPECT_EQ(window.layout(), viewing_layout::cross_eyed);
    key(Qt::Key_V);
    EXPECT_EQ(window.layout(), viewing_layout::over_under);
    EXPECT_EQ(
        window.result_work_image(),
        composed({anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::over_under},
                 {0, 0, 1, 0}));
    key(Qt::Key_V);
    ASSERT_EQ(window.layout(), viewing_layout::wiggle);
    // The wiggle shows one view at a time, so the expected frames are got by splitting the side by
    // side picture. The left one is on show first.
    const stereo_views frames = split_side_by_side(composed(side_by_side, {0, 0, 1, 0}));
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), frames.left);
    QTest::qWait(window.wiggle_ms() * 3);
    process_events();
    bool right_seen = testing::child<zoom_view>(&window, "main_image")->picture() == frames.right;
    // After three intervals either frame may be up, depending on the timer. Looking every half
    // interval, up to 20 times, covers about ten intervals and stops as soon as the right frame is
    // met, so a slow machine does not fail the test.
    for (int wait = 0; wait < 20 && !right_seen; ++wait) {
        QTest::qWait(window.wiggle_ms() / 2);
        right_seen = testing::child<zoom_view>(&window, "main_image")->picture() == frames.right;
    }
    EXPECT_TRUE(right_seen) << "the frames take turns";

    session.dialogs.choose_save_name(file("wiggle.gif"));
    click_child(&window, "save_button");
    // A GIF file starts with six characters for its signature and version; GIF89a is the version
    // that knows frame delays.
    EXPECT_EQ(testing::read_whole_file(file("wiggle.gif")).substr(0, 6), "GIF89a");

    // After the wiggle come the formats of 3D screens, then the spatial photo.
    for (const viewing_layout layout :
         {viewing_layout::half_side_by_side, viewing_layout::half_over_under, viewing_layout::rows,
          viewing_layout::columns, viewing_layout::checkerboard}) {
        key(Qt::Key_V);
        // An ASSERT, because each further press counts on the one before having landed on the
        // expected layout.
        ASSERT_EQ(window.layout(), layout);
    }
    // The spatial photo is previewed side by side: Export offers the kind that holds it and
    // writes the two views, left first.
    key(Qt::Key_V);
    ASSERT_EQ(window.layout(), viewing_layout::spatial);
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(),
              composed(side_by_side, {0, 0, 1, 0}));
    // The name has no extension. The save request proposes heic, and the file is then found as
    // spatial.heic.
    session.dialogs.choose_save_name(file("spatial"));
    click_child(&window, "save_button");
    EXPECT_EQ(session.dialogs.save_requests().back().default_extension, "heic");
    const stereo_views spatial = read_stereo_file(file("spatial.heic"));
    // Sizes are compared and not pixels, since lossy compression does not give back the exact
    // values.
    EXPECT_EQ(spatial.left.width(), frames.left.width());
    EXPECT_EQ(spatial.right.height(), frames.right.height());

    // An .mpo holds the two views whatever the layout.
    key(Qt::Key_V);
    // Eleven presses of V would make the full round; the menu took the first step here, and the
    // keys the other ten.
    ASSERT_EQ(window.layout(), viewing_layout::anaglyph);
    session.dialogs.choose_save_name(file("pair.mpo"));
    click_child(&window, "save_button");
    const stereo_views pair = read_stereo_file(file("pair.mpo"));
    EXPECT_EQ(pair.left.width(), frames.left.width());
    EXPECT_EQ(pair.right.height(), frames.right.height());

    menu.reset();
    // The glasses and the method were never changed in this test and the layout has come round to
    // the anaglyph, so the windows end with the defaults.
    session.windows.reset();
    // Back at the defaults, plexa.ini gains no section of its own for them.
    EXPECT_FALSE(ini_file(file("plexa.ini")).find_string("view", "layout").has_value());
    session.windows.emplace();
}

TEST_F(glasses_and_layout, the_formats_of_3d_screens_are_previewed_as_export_writes_them) {
    load_pair();
    // Composed with a shift of one pixel, so a layout that ignored the corrections would not
    // match.
    click_child(&window, "cyan_right_correction_button");
    for (const viewing_layout layout :
         {viewing_layout::half_side_by_side, viewing_layout::half_over_under, viewing_layout::rows,
          viewing_layout::columns, viewing_layout::checkerboard}) {
        const std::string label(viewing_layout_label(layout));
        SCOPED_TRACE(label);
        // Made afresh for each layout and destroyed at the end of the pass, so none is left when
        // the windows are reset below.
        std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(5, 5)));
        entry(*menu, "layout_menu", label)->trigger();
        testing::wait_until_idle();
        const Bitmap want =
            composed({anaglyph_glasses::red_cyan, colour_method::colour, layout}, {0, 0, 1, 0});
        EXPECT_EQ(window.result_work_image(), want);
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), want);
        EXPECT_NE(readout().find("View  " + label), std::string::npos) << readout();
        // Each layout gets a file of its own, so a write that did not happen cannot be hidden by
        // the file of an earlier pass.
        const std::string name = file(std::string(viewing_layout_name(layout)) + ".png");
        session.dialogs.choose_save_name(name);
        click_child(&window, "save_button");
        // PNG is lossless, so the file can be held against the expected picture pixel for pixel.
        EXPECT_EQ(read_picture_file(name), want);
    }
    session.windows.reset();
    // Checkerboard is the last layout of the loop, and so the one that is kept.
    EXPECT_EQ(ini_file(file("plexa.ini")).find_string("view", "layout"), "checkerboard");
    session.windows.emplace();
}

} // namespace
} // namespace plexa
