/*
 * Drives the main window's choice of anaglyph method, its automatic alignment and its colour
 * matching through the same keys, menu entries and buttons a user has. A pair is written to disk
 * and loaded through the picture dialogs; the window's composed result is then compared with what
 * the core functions give for the same pictures and options. Some tests also destroy and recreate
 * the windows to see that a choice survives in the settings file. Menus fetched from the window
 * have to be gone before the window is.
 */
#include "align/pair_alignment.h"
#include "batch/pair_step.h"
#include "app/program_windows.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "picture/picture_file.h"
#include "platform/core/ini_file.h"
#include "stereo_scene_support.h"
#include "window_test_support.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace plexa {
namespace {

using testing::click_child;
using testing::plexa_session;
using testing::process_events;

class method_and_align : public ::testing::Test {
protected:
    // Members are built in declaration order, so the session further down exists before the
    // reference is bound to the form. Swapping those two declarations would dereference
    // anaglyph_form too early.
    method_and_align() : window(*anaglyph_form) {}

    // Each choice is handed to the dialogs before the button is clicked, since the click is what
    // asks for a file. Both files live in the session's own folder.
    void load_pair(const Bitmap& left, const Bitmap& right) {
        write_bmp_file(left, file("left.bmp"));
        write_bmp_file(right, file("right.bmp"));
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

    // The expected picture is composed directly by the core, without the window, so a comparison
    // covers every pixel.
    Bitmap composed(const Bitmap& left, const Bitmap& right, layer_corrections corrections,
                    colour_method method) const {
        Bitmap result;
        compose_anaglyph(left, right, corrections, result, method);
        return result;
    }

    // The text has to match exactly, including the tab and shortcut of an entry such as
    // "Align\tA". A missing entry records a failure and gives null, so callers that go on to use
    // the pointer rely on the entry being there.
    QAction* menu_entry(QMenu& menu, const std::string& text) const {
        for (QAction* action : menu.actions()) {
            if (action->text().toStdString() == text) {
                return action;
            }
        }
        ADD_FAILURE() << "no menu entry " << text;
        return nullptr;
    }

    plexa_session session;
    Tanaglyph_form& window;
};

TEST_F(method_and_align, the_method_comes_from_the_menu_or_the_key_and_is_kept) {
    const Bitmap left = testing::test_picture(40, 30, 1);
    const Bitmap right = testing::test_picture(40, 30, 2);
    load_pair(left, right);
    click_child(&window, "create_button");
    // Nothing has been chosen yet, so this also fixes colour as the starting method.
    EXPECT_EQ(window.result_work_image(), composed(left, right, {}, colour_method::colour));
    EXPECT_NE(readout().find("Method  Colour"), std::string::npos) << readout();

    // The key steps to the next method and composes with it.
    key(Qt::Key_M);
    EXPECT_EQ(window.method(), colour_method::half_colour);
    EXPECT_EQ(window.result_work_image(), composed(left, right, {}, colour_method::half_colour));
    EXPECT_NE(readout().find("Method  Half colour"), std::string::npos) << readout();

    // The menu's radio items show the current one and take another.
    std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(5, 5)));
    ASSERT_NE(menu_entry(*menu, "Half colour"), nullptr);
    EXPECT_TRUE(menu_entry(*menu, "Half colour")->isChecked());
    EXPECT_FALSE(menu_entry(*menu, "Colour")->isChecked());
    menu_entry(*menu, "Dubois")->trigger();
    // The new composition need not be ready when trigger returns, so the result is read only once
    // the program is idle.
    testing::wait_until_idle();
    EXPECT_EQ(window.method(), colour_method::dubois);
    EXPECT_EQ(window.result_work_image(), composed(left, right, {}, colour_method::dubois));

    // Nudges and the batch run use it too.
    click_child(&window, "cyan_right_correction_button");
    // The third correction is the cyan layer's horizontal one, and a press to the right adds one
    // to it.
    EXPECT_EQ(window.result_work_image(),
              composed(left, right, {0, 0, 1, 0}, colour_method::dubois));
    EXPECT_EQ(window.pair_options_now().method, colour_method::dubois);

    // Kept in a section of its own and read at the next start.
    menu.reset(); // the window owns its menus
    destroy_windows();
    // The file is read after the windows are destroyed and before new ones exist, so it holds what
    // the closing program left behind.
    const ini_file settings(file("plexa.ini"));
    EXPECT_EQ(settings.find_string("anaglyph", "method"), "dubois");
    EXPECT_EQ(settings.find_string("main", "method"), std::nullopt);
    create_windows();
    EXPECT_EQ(anaglyph_form->method(), colour_method::dubois);
    // The keys go through anaglyph_form because the fixture's window reference still names the
    // destroyed form.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(anaglyph_form->main_image, Qt::Key_M);
    }
    EXPECT_EQ(anaglyph_form->method(), colour_method::optimised) << "the key cycles round";
}

TEST_F(method_and_align, align_sets_the_corrections_as_nudges_would_and_reset_undoes_it) {
    const auto [left, right] = testing::make_pair(320, 240, {.dx = 7, .dy = -4});
    load_pair(left, right);
    std::unique_ptr<QMenu> before(window.main_image_menu(QPoint(5, 5)));
    ASSERT_NE(menu_entry(*before, "Align\tA"), nullptr);
    EXPECT_TRUE(menu_entry(*before, "Align\tA")->isEnabled());

    key(Qt::Key_A);
    // Running the alignment directly on the same pictures gives the values the key should have put
    // into the window.
    const alignment_result alignment = align_pair(left, right);
    ASSERT_TRUE(alignment.matched);
    // Only the offset between the layers matters for lining up rows. The right view was made with
    // dy = -4, so cyan has to end 4 lower than red.
    EXPECT_EQ(alignment.corrections.cyan_y_correction - alignment.corrections.red_y_correction, 4)
        << "rows line up";
    const Bitmap aligned = window.result_work_image();
    EXPECT_EQ(aligned, composed(left, right, alignment.corrections, colour_method::colour));

    // The same as pressing the arrows that many times from nothing.
    click_child(&window, "reset_button");
    EXPECT_EQ(window.corrections(), layer_corrections{});
    EXPECT_EQ(window.result_work_image(), composed(left, right, {}, colour_method::colour));
    const layer_corrections& target = alignment.corrections;
    // The sign picks the button and the size the number of presses: a vertical correction of 4
    // means four presses down. Only cyan is nudged, so this relies on the alignment having put the
    // shift on that layer.
    for (int i = 0; i < std::abs(target.cyan_x_correction); ++i) {
        click_child(&window, target.cyan_x_correction > 0 ? "cyan_right_correction_button"
                                                          : "cyan_left_correction_button");
    }
    for (int i = 0; i < std::abs(target.cyan_y_correction); ++i) {
        click_child(&window, target.cyan_y_correction > 0 ? "cyan_down_correction_button"
                                                          : "cyan_up_correction_button");
    }
    EXPECT_EQ(window.result_work_image(), aligned);
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(method_and_align, align_corrects_a_turned_pair_nudges_act_on_top_and_reset_undoes_it) {
    testing::view_change change{.dx = 5, .dy = 3};
    change.turn_degrees = 1.5;
    change.scale = 1.01;
    const auto [left, right] = testing::make_pair(480, 320, change);
    load_pair(left, right);
    key(Qt::Key_A);
    const alignment_result alignment = align_pair(left, right);
    ASSERT_TRUE(alignment.turned_or_scaled);
    EXPECT_EQ(window.resampling(), alignment.resampling);
    // Applies the resampling found by the alignment together with whole-pixel corrections, so that
    // nudges can be tried while the turn and scale stay the same.
    const auto corrected = [&](layer_corrections corrections) {
        Bitmap result;
        compose_resampled_view(left, right, alignment.resampling, corrections, result, view_style{});
        return result;
    };
    EXPECT_EQ(window.result_work_image(), corrected(alignment.corrections));
    // The view was turned by 1.5 degrees, so the correction shown is negative. Only the beginning
    // of the number is compared, which leaves room for a small error in the estimate.
    EXPECT_NE(readout().find("Turn  -1."), std::string::npos) << readout();
    EXPECT_NE(readout().find("Depth  "), std::string::npos) << readout();

    click_child(&window, "cyan_left_correction_button");
    layer_corrections nudged = alignment.corrections;
    // One press to the left takes one off the aligned value; it does not start again from zero.
    --nudged.cyan_x_correction;
    EXPECT_EQ(window.result_work_image(), corrected(nudged));

    click_child(&window, "reset_button");
    EXPECT_EQ(window.resampling(), pair_resampling{});
    EXPECT_EQ(window.result_work_image(), composed(left, right, {}, colour_method::colour));
    EXPECT_EQ(readout().find("Turn"), std::string::npos) << readout();
    EXPECT_EQ(readout().find("Depth"), std::string::npos) << readout();
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(method_and_align, a_pair_without_detail_gets_zero_corrections_and_a_note_not_a_box) {
    Bitmap flat(200, 150);
    flat.fill(128);
    load_pair(flat, flat);
    // Starts from corrections other than zero, so finding zeros afterwards shows that the
    // alignment wrote them.
    window.set_corrections({3, 1, 0, 0});
    std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(5, 5)));
    menu_entry(*menu, "Align\tA")->trigger();
    testing::wait_until_idle();
    EXPECT_EQ(window.corrections(), layer_corrections{});
    const std::string note = align_pair(flat, flat).message;
    ASSERT_FALSE(note.empty());
    EXPECT_NE(readout().find(note), std::string::npos) << readout();
    EXPECT_TRUE(session.boxes.shown().empty());
    click_child(&window, "reset_button");
    EXPECT_EQ(readout().find(note), std::string::npos) << "Reset clears the note";
}

TEST_F(method_and_align, match_colours_beside_align_is_a_toggle_kept_and_told) {
    auto [left, right] = testing::make_pair(320, 240, {.dx = 5, .dy = -2});
    for (std::size_t i = 0; i < right.byte_count(); ++i) {
        // Darkens the right picture to seven tenths, giving the matching something to correct. The
        // product is computed as int, so it does not overflow a byte: 255 * 7 / 10 is 178.
        right.data()[i] = static_cast<std::uint8_t>(right.data()[i] * 7 / 10);
    }
    load_pair(left, right);
    key(Qt::Key_A);
    const Bitmap plain = window.result_work_image();

    std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(5, 5)));
    // The list is held in a variable because actions() returns it by value, and both iterators
    // must belong to the same list.
    const QList<QAction*> entries = menu->actions();
    const auto align = std::find(entries.begin(), entries.end(), menu_entry(*menu, "Align\tA"));
    ASSERT_NE(align, entries.end());
    ASSERT_NE(align + 1, entries.end());
    QAction* match = *(align + 1);
    EXPECT_EQ(match->text().toStdString(), "Match colours");
    EXPECT_TRUE(match->isCheckable());
    EXPECT_FALSE(match->isChecked());
    match->trigger();
    testing::wait_until_idle();
    EXPECT_TRUE(window.match_colours());
    EXPECT_NE(readout().find("Colours  matched"), std::string::npos) << readout();

    // Composed as the core composes with the right picture's levels matched.
    pair_options options;
    // The corrections come from the window since the alignment has set them; apart from colour
    // matching, the other options keep their defaults.
    options.corrections = window.corrections();
    options.match_colours = true;
    Bitmap expected;
    compose_pair(left, right, options, expected);
    EXPECT_EQ(window.result_work_image(), expected);
    EXPECT_NE(window.result_work_image(), plain);
    EXPECT_TRUE(window.pair_options_now().match_colours) << "the batch run matches them too";

    menu.reset();
    // The check mark is read from a newly fetched menu, not from the action that was triggered.
    menu.reset(window.main_image_menu(QPoint(5, 5)));
    EXPECT_TRUE(menu_entry(*menu, "Match colours")->isChecked());
    menu.reset();
    destroy_windows();
    EXPECT_EQ(ini_file(file("plexa.ini")).find_string("anaglyph", "match_colours"), "1");
    create_windows();
    EXPECT_TRUE(anaglyph_form->match_colours());
}

TEST_F(method_and_align, align_waits_for_both_pictures) {
    write_bmp_file(testing::test_picture(40, 30, 1), file("left.bmp"));
    session.dialogs.choose_picture(file("left.bmp"));
    click_child(&window, "left_button");
    // These corrections would be overwritten if the alignment ran, so keeping them proves that
    // neither the greyed entry nor the key started it.
    window.set_corrections({2, 0, 0, 0});
    std::unique_ptr<QMenu> menu(window.main_image_menu(QPoint(5, 5)));
    EXPECT_FALSE(menu_entry(*menu, "Align\tA")->isEnabled());
    key(Qt::Key_A);
    EXPECT_EQ(window.corrections(), (layer_corrections{2, 0, 0, 0}));
    EXPECT_TRUE(window.result_work_image().empty());
}

} // namespace
} // namespace plexa
