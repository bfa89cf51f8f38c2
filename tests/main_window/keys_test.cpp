/*
 * Checks that the keyboard gives the same commands as the form's buttons, and that presses or
 * clicks waiting in the event queue are composed together. Most tests set known corrections, read
 * compositions_made(), send keys to the large preview and compare the outcome with the same change
 * made by clicks. The count is compared with an earlier reading, so loading and setting up do not
 * matter. Where events must still be pending when the next one arrives, the tests send them
 * without press(), because press() runs the event loop.
 */
#include "main_window/anaglyph_form.h"
#include "platform/window/application.h"
#include "window_rules/shortcut_table.h"
#include "window_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::click_child;
using testing::plexa_session;
using testing::process_events;
using testing::write_test_picture;

class keys : public ::testing::Test {
protected:
    // The session is declared before window and is complete by the time anaglyph_form is read. The
    // pictures are only written here; each test loads them itself, as one of them does so by key.
    keys() : window(*anaglyph_form) {
        write_test_picture(session.folder.file("left.bmp"), 40, 30, 1);
        write_test_picture(session.folder.file("right.bmp"), 40, 30, 2);
    }

    // Loads both pictures without clicking Create. The tests read the composition count afterwards
    // and go by the difference.
    void load_both() {
        session.dialogs.choose_picture(session.folder.file("left.bmp"));
        click_child(&window, "left_button");
        session.dialogs.choose_picture(session.folder.file("right.bmp"));
        click_child(&window, "right_button");
    }

    // A key pressed and released on `target`, then everything it set going.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QWidget* target = nullptr) {
        // Without a target the key goes to the large preview, which handles the keys for the pair.
        QTest::keyClick(target != nullptr ? target
                                          : testing::child<zoom_view>(&window, "main_image"),
                        static_cast<Qt::Key>(key), modifiers);
        process_events();
    }

    plexa_session session;
    Tanaglyph_form& window;
};

// Starting where both x corrections lie right of zero, so that the next composition rebases
// them, and both y corrections left of it.
constexpr layer_corrections start{1, -1, 3, -2};

TEST_F(keys, every_arrow_moves_its_layer_like_a_click_and_shift_moves_ten_pixels_at_once) {
    using c = layer_corrections;
    // The rows are written for the cyan layer, the one moved without Ctrl. The member pointer
    // names the correction that the arrow changes, and change gives its direction: left and up are
    // -1.
    const struct {
        Qt::Key key;
        const char* button;
        std::int32_t c::*correction;
        std::int32_t change;
    } arrows[] = {
        {Qt::Key_Left, "cyan_left_correction_button", &c::cyan_x_correction, -1},
        {Qt::Key_Right, "cyan_right_correction_button", &c::cyan_x_correction, 1},
        {Qt::Key_Up, "cyan_up_correction_button", &c::cyan_y_correction, -1},
        {Qt::Key_Down, "cyan_down_correction_button", &c::cyan_y_correction, 1},
    };
    load_both();
    // Two layers, with and without Shift, and four arrows make 16 cases, each starting from the
    // same corrections.
    for (const bool red : {false, true}) {
        for (const bool shift : {false, true}) {
            for (const auto& arrow : arrows) {
                std::string button = arrow.button;
                std::int32_t c::*correction = arrow.correction;
                if (red) {
                    // Replaces the four letters of "cyan", so "cyan_left_correction_button"
                    // becomes "red_left_correction_button".
                    button.replace(0, 4, "red");
                    correction = correction == &c::cyan_x_correction ? &c::red_x_correction
                                                                     : &c::red_y_correction;
                }
                SCOPED_TRACE(button + (shift ? " with Shift" : ""));
                // Ctrl picks the red layer and Shift the step of ten; the two can be held
                // together.
                const Qt::KeyboardModifiers modifiers =
                    (red ? Qt::ControlModifier : Qt::NoModifier) |
                    (shift ? Qt::ShiftModifier : Qt::NoModifier);

                window.set_corrections(start);
                const std::uint64_t before = window.compositions_made();
                press(arrow.key, modifiers);
                // One composition even with Shift: the ten pixels are a single change, not ten
                // steps.
                EXPECT_EQ(window.compositions_made(), before + 1);
                // The corrections and the picture are copied now, because the window is set back
                // to the start and used again for the comparison.
                const layer_corrections by_key = window.corrections();
                const Bitmap composed = window.result_work_image();
                EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), composed);

                // The same change made by a click, or for ten pixels by Create.
                window.set_corrections(start);
                if (shift) {
                    layer_corrections ten_more = start;
                    // For cyan left with Shift the x correction goes from 3 to 3 - 10 = -7 before
                    // Create rebases it.
                    ten_more.*correction += 10 * arrow.change;
                    window.set_corrections(ten_more);
                    window.create_buttonClick();
                    testing::wait_until_idle();
                } else {
                    click_child(&window, button.c_str());
                }
                EXPECT_EQ(by_key, window.corrections());
                EXPECT_EQ(composed, window.result_work_image());
                // The rebase may move both corrections of an axis, never their difference.
                const bool x_axis =
                    correction == &c::red_x_correction || correction == &c::cyan_x_correction;
                // Red minus cyan on the axis that was moved. Shifting both layers by the same
                // amount leaves it alone, so it can be compared across a rebase.
                const auto spread = [&](const layer_corrections& each) {
                    return x_axis ? each.red_x_correction - each.cyan_x_correction
                                  : each.red_y_correction - each.cyan_y_correction;
                };
                // Moving red changes the difference by the step itself, moving cyan by its
                // opposite. Cyan right by one: the x difference starts at 1 - 3 = -2 and ends at 1
                // - 4 = -3, a change of -1.
                EXPECT_EQ(spread(by_key) - spread(start),
                          (red ? 1 : -1) * (shift ? 10 : 1) * arrow.change);
            }
        }
    }
}

TEST_F(keys, a_held_arrow_composes_once_for_the_presses_queued_meanwhile) {
    load_both();
    window.set_corrections({2, 0, 0, 0});
    const std::uint64_t before = window.compositions_made();
    // Six repeats of a held key, all waiting while the window is busy.
    for (int repeat = 0; repeat < 6; ++repeat) {
        // Posting puts the event in the queue without delivering it, so all six are waiting when
        // the loop runs. Qt owns a posted event and deletes it, which is why it is made with new.
        // The last argument marks it as an auto-repeat.
        QApplication::postEvent(
            testing::child<zoom_view>(&window, "main_image"),
            new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true));
    }
    process_events();
    // Six presses, one composition: the moves are added up first and the picture is made once.
    EXPECT_EQ(window.compositions_made(), before + 1);
    const layer_corrections by_key = window.corrections();
    const Bitmap shown = testing::child<zoom_view>(&window, "main_image")->picture();

    // Six clicks, one composition each, rebasing on the way (cyan passes red at the third).
    window.set_corrections({2, 0, 0, 0});
    for (int click = 0; click < 6; ++click) {
        click_child(&window, "cyan_right_correction_button");
    }
    // Red starts 2 to the right and cyan moves 6, so cyan ends 4 to the right of red. Rebasing
    // leaves red at 0 and cyan at 4, whether it happened after every click or once at the end.
    EXPECT_EQ(window.corrections(), (layer_corrections{0, 0, 4, 0}));
    EXPECT_EQ(by_key, window.corrections());
    EXPECT_EQ(shown, window.result_work_image()) << "the picture on show is the latest";
}

// The arrow buttons give the arrow keys' commands: clicks that wait while the window is busy are
// taken together as a held key's presses are, and end where the same clicks one by one end.
TEST_F(keys, clicks_queued_meanwhile_compose_once_as_a_held_key_does) {
    load_both();
    window.set_corrections({2, 0, 0, 0});
    const std::uint64_t before = window.compositions_made();
    for (int click = 0; click < 6; ++click) {
        // click_only is used in place of click_child so that the clicks are still waiting when
        // process_events() runs below; handled one by one they would compose six times.
        testing::click_only(testing::child(&window, "cyan_right_correction_button"));
    }
    process_events();
    EXPECT_EQ(window.compositions_made(), before + 1);
    EXPECT_EQ(window.corrections(), (layer_corrections{0, 0, 4, 0}));
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(),
              window.result_work_image());
}

TEST_F(keys, a_command_after_pending_presses_sees_them_composed) {
    load_both();
    window.set_corrections(start);
    // Sent directly and not through press(), which would run the event loop and compose the move
    // before Ctrl+E arrives.
    QTest::keyClick(testing::child<zoom_view>(&window, "main_image"), Qt::Key_Right);
    // Export before the loop has composed: it writes the anaglyph with the press in it.
    session.dialogs.choose_save_name(session.folder.file("out.bmp"));
    QTest::keyClick(testing::child<zoom_view>(&window, "main_image"), Qt::Key_E,
                    Qt::ControlModifier);
    testing::wait_until_idle();
    const Bitmap exported = window.result_work_image();

    // The reference is the same move made by a click from the same start, with nothing left
    // pending.
    window.set_corrections(start);
    click_child(&window, "cyan_right_correction_button");
    EXPECT_EQ(exported, window.result_work_image());
}

TEST_F(keys, reach_the_buttons_commands_zoom_and_the_list_of_keys) {
    session.dialogs.choose_picture(session.folder.file("left.bmp"));
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(window.left_loaded());
    session.dialogs.choose_picture(session.folder.file("right.bmp"));
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(window.right_loaded());
    // One dialog for each of the two keys, and none opened twice.
    EXPECT_EQ(session.dialogs.picture_requests().size(), 2u);

    // Copied before the swap, as it is what the right side must hold afterwards.
    const Bitmap left = window.left_work_image();
    press(Qt::Key_S);
    EXPECT_EQ(window.right_work_image(), left) << "S swaps";
    // An auto-repeat of S. A second swap would bring the original right picture back, so finding
    // the left one still there shows that the repeat was ignored. sendEvent delivers at once and
    // does not take ownership, so the event can live on the stack.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s", true);
    QApplication::sendEvent(testing::child<zoom_view>(&window, "main_image"), &held);
    process_events();
    EXPECT_EQ(window.right_work_image(), left) << "a held S swaps once";

    // Qt tells the main Return key from Enter on the keypad, so both are tried along with Space.
    for (const Qt::Key create : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        const std::uint64_t before = window.compositions_made();
        press(create);
        EXPECT_EQ(window.compositions_made(), before + 1) << create;
    }

    window.set_corrections({4, 3, 2, 1});
    press(Qt::Key_Home);
    EXPECT_EQ(window.corrections(), layer_corrections{}) << "Home resets";

    // The dialog is answered with a cancel: nothing needs to be written, as the request alone
    // shows that the key arrived.
    session.dialogs.cancel_save();
    press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(session.dialogs.save_requests().size(), 1u) << "Ctrl+E exports";

    press(Qt::Key_1);
    EXPECT_FALSE(testing::child<zoom_view>(&window, "main_image")->zoom().fit);
    EXPECT_DOUBLE_EQ(testing::child<zoom_view>(&window, "main_image")->scale(), 1.0);
    // Sent with Shift because many keyboards have the plus sign on a shifted key. One step goes
    // from 1.0 to 1.5, and minus takes the same step back.
    press(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(testing::child<zoom_view>(&window, "main_image")->scale(), 1.5);
    press(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(testing::child<zoom_view>(&window, "main_image")->scale(), 1.0);
    press(Qt::Key_0);
    EXPECT_TRUE(testing::child<zoom_view>(&window, "main_image")->zoom().fit);

    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(window.batch_mode()) << "Ctrl+B switches the mode";

    press(Qt::Key_F1);
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Keyboard shortcuts");
    // The box is compared with the text of the shortcut table itself, so a new shortcut needs no
    // change here.
    EXPECT_EQ(session.boxes.shown()[0].text, shortcut_help_text());

    // Comes last because it closes the window that all the steps above work on.
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(quit_requested()) << "Ctrl+Q closes the window, which ends the program";
}

TEST_F(keys, keys_reach_the_pair_from_any_control_but_the_path_box_and_the_list) {
    load_both();
    click_child(&window, "mode_button");
    // Qt gives keyboard focus only within the active window, and the checks on focusWidget() below
    // depend on it.
    window.activateWindow();
    process_events();

    window.set_corrections({});
    press(Qt::Key_Right, Qt::NoModifier, testing::child<QPushButton>(&window, "swap_button"));
    press(Qt::Key_Right, Qt::NoModifier, &window);
    // One press from each of the two targets, each moving cyan by one pixel from zero.
    EXPECT_EQ(window.corrections().cyan_x_correction, 2) << "from a button and the window itself";

    for (QWidget* typing :
         std::initializer_list<QWidget*>{testing::child<QLineEdit>(&window, "path_edit"),
                                         testing::child<QListWidget>(&window, "file_listbox")}) {
        typing->setFocus();
        process_events();
        // Without this check the keys could go unheeded merely because the control never got the
        // focus.
        ASSERT_EQ(QApplication::focusWidget(), typing);
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Home, Qt::Key_Space}) {
            press(key, Qt::NoModifier, typing);
        }
        // Still the 2 from above. Had Home reached the pair, it would have reset the corrections
        // to 0.
        EXPECT_EQ(window.corrections().cyan_x_correction, 2) << typing->objectName().toStdString();
    }

    // A click on the large preview takes the keys back.
    testing::child<QLineEdit>(&window, "path_edit")->setFocus();
    // The focus is put in the path box first, so that the click has something to take it from.
    testing::click(testing::child<zoom_view>(&window, "main_image"));
    EXPECT_EQ(QApplication::focusWidget(), testing::child<zoom_view>(&window, "main_image"));

    // A button reached by Tab is pressed by Space, not Create.
    testing::child<QPushButton>(&window, "swap_button")->setFocus(Qt::TabFocusReason);
    const Bitmap left = window.left_work_image();
    const std::uint64_t before = window.compositions_made();
    press(Qt::Key_Space, Qt::NoModifier, testing::child<QPushButton>(&window, "swap_button"));
    // The left picture is now on the right, so Space pressed the swap button. The unchanged count
    // after it shows that Create did not run as well.
    EXPECT_EQ(window.right_work_image(), left);
    EXPECT_EQ(window.compositions_made(), before);
}

} // namespace
} // namespace plexa
