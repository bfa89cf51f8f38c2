/*
 * Drives the anaglyph window through clicks, keys and its menu, and compares the picture it makes
 * with one composed directly from the same two bitmaps. The fixture binds to the global form and
 * writes the pair to bitmap files, since the window gets its pictures through a file dialog. The
 * test carries one choice of method from the key to the menu, a nudge, the batch options and the
 * settings file. Its steps build on one another: the method read after the restart is the one the
 * menu set.
 */
#include "anaglyph/anaglyph_form.h"
#include "app/program_windows.h"
#include "files/files_form.h"
#include "platform/core/ini_file.h"
#include "platform/core/picture_file.h"
#include "window_test_support.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace plexa {
namespace {

using testing::click_child;
using testing::plexa_session;
using testing::process_events;

class method_and_align : public ::testing::Test {
protected:
    method_and_align() : window(*anaglyph_form) {}

    void load_pair(const Bitmap& left, const Bitmap& right) {
        write_bmp_file(left, file("left.bmp"));
        write_bmp_file(right, file("right.bmp"));
        // The answer is set up before the click, as the click is what asks for a picture.
        session.dialogs.choose_picture(file("left.bmp"));
        click_child(&window, "left_button");
        session.dialogs.choose_picture(file("right.bmp"));
        click_child(&window, "right_button");
    }

    std::string file(const std::string& name) const { return session.folder.file(name); }

    void key(Qt::Key which) {
        QTest::keyClick(window.main_image, which);
        process_events();
    }

    std::string readout() const { return window.main_image->readout().toStdString(); }

    Bitmap composed(const Bitmap& left, const Bitmap& right, layer_corrections corrections,
                    colour_method method) const {
        Bitmap result;
        compose_anaglyph(left, right, corrections, result, method);
        return result;
    }

    // Compares whole texts, so that Colour does not find Half colour, and looks at the menu's own
    // entries, not inside submenus. A missing entry records a failure without ending the test, and
    // the caller gets null.
    QAction* menu_entry(QMenu& menu, const std::string& text) const {
        for (QAction* action : menu.actions()) {
            if (action->text().toStdString() == text) {
                return action;
            }
        }
        ADD_FAILURE() << "no menu entry " << text;
        return nullptr;
    }

    // Stays ahead of window because members are built in this order: the constructor dereferences
    // anaglyph_form, which must point to a form by then.
    plexa_session session;
    Tanaglyph_form& window;
};

TEST_F(method_and_align, the_method_comes_from_the_menu_or_the_key_and_is_kept) {
    const Bitmap left = testing::test_picture(40, 30, 1);
    const Bitmap right = testing::test_picture(40, 30, 2);
    load_pair(left, right);
    click_child(&window, "create_button");
    EXPECT_EQ(window.result_work_image, composed(left, right, {}, colour_method::colour));
    EXPECT_NE(readout().find("Method  Colour"), std::string::npos) << readout();

    // The key steps to the next method and composes with it.
    key(Qt::Key_M);
    EXPECT_EQ(window.method, colour_method::half_colour);
    EXPECT_EQ(window.result_work_image, composed(left, right, {}, colour_method::half_colour));
    EXPECT_NE(readout().find("Method  Half colour"), std::string::npos) << readout();

    // The menu's radio items show the current one and take another.
    std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(5, 5)));
    ASSERT_NE(menu_entry(*menu, "Half colour"), nullptr);
    EXPECT_TRUE(menu_entry(*menu, "Half colour")->isChecked());
    EXPECT_FALSE(menu_entry(*menu, "Colour")->isChecked());
    menu_entry(*menu, "Dubois")->trigger();
    EXPECT_EQ(window.method, colour_method::dubois);
    EXPECT_EQ(window.result_work_image, composed(left, right, {}, colour_method::dubois));

    // Nudges and the batch run use it too.
    click_child(&window, "cyan_right_correction_button");
    // One click gives {0, 0, 1, 0}, and the picture is composed afresh without another click on
    // create_button.
    EXPECT_EQ(window.result_work_image, composed(left, right, {0, 0, 1, 0}, colour_method::dubois));
    EXPECT_EQ(window.pair_options_now().method, colour_method::dubois);

    // Kept in a section of its own and read at the next start.
    menu.reset(); // the window owns its menus
    // The form that window refers to goes here, so the lines below reach the new one through
    // anaglyph_form.
    destroy_windows();
    const ini_file settings(file("plexa.ini"));
    EXPECT_EQ(settings.find_string("anaglyph", "method"), "dubois");
    EXPECT_EQ(settings.find_string("main", "method"), std::nullopt);
    create_windows();
    EXPECT_EQ(anaglyph_form->method, colour_method::dubois);
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(anaglyph_form->main_image, Qt::Key_M);
    }
    EXPECT_EQ(anaglyph_form->method, colour_method::optimised) << "the key cycles round";
}

} // namespace
} // namespace plexa
