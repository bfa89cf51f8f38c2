/*
 * Runs the whole program twice in one process over one temporary folder, so that the second run
 * has to find what the first one left on disk. The first run pairs six pictures by mouse and saves
 * three anaglyphs; the second opens the saved set, shifts one pair and exports it. User actions
 * run from a timer inside the program's own message loop, and file dialogs are scripted, so an
 * answer must be queued before the click that asks for it. Expected pictures come from calling the
 * composer directly.
 */
#include "app/program_windows.h"
#include "compose/composer.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "pairing_dialog/files_test_support.h"
#include "picture/picture_file.h"
#include "platform/core/native_path.h"
#include "sets/set_file.h"
#include "platform/window/application.h"
#include "platform/window/image_view.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::child;
using testing::click;
using testing::click_child;
using testing::write_test_picture;

// Small, but large enough for the shifts in the last test, which trim the export to 46 by 31.
constexpr std::int32_t width = 48;
constexpr std::int32_t height = 32;

// The program from its entry on, as main() runs it, with `user` acting inside its message loop.
// Whatever the user does, the main window is closed at the end, which ends the program; a
// program that will not end fails the test instead of hanging it.
int run_program_with(const std::function<void()>& user) {
    // A quit request left over from an earlier run would otherwise carry into this one.
    clear_quit_request();
    QTimer act;
    act.setSingleShot(true);
    // Holding user by reference is fine, since the timer is a local and fires only while
    // run_program below is working. A failed ASSERT inside user merely returns from it, so the
    // close still follows.
    QObject::connect(&act, &QTimer::timeout, [&user] {
        user();
        anaglyph_form->close();
    });
    // A zero timeout fires only once an event loop runs, which lets the timer be armed before
    // run_program has created the windows that user needs.
    act.start(0);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the program did not end";
        request_quit();
    });
    // One minute, in milliseconds. When the program ends earlier, the timer is destroyed on return
    // and never fires.
    watchdog.start(60000);
    const int exit_code = run_program();
    clear_quit_request();
    return exit_code;
}

void press_item(QListWidget* list, int row, Qt::MouseButton button) {
    ASSERT_LT(row, list->count());
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    click(list->viewport(), list->visualItemRect(list->item(row)).center(), button);
}

std::vector<std::string> texts_of(const QListWidget* list) {
    std::vector<std::string> texts;
    for (int row = 0; row < list->count(); ++row) {
        texts.push_back(list->item(row)->text().toStdString());
    }
    return texts;
}

// Composes the expected result with the program's own composer. The comparisons therefore prove
// that the right pictures and shifts reached it, not that its colours are right.
Bitmap anaglyph_of(const Bitmap& left, const Bitmap& right, layer_corrections corrections = {}) {
    Bitmap result;
    compose_anaglyph(left, right, corrections, result);
    return result;
}

class end_to_end : public ::testing::Test {
protected:
    // The temporary folder is declared first, because the environment and the stereo path are both
    // made from it; being destroyed last, it also outlasts them.
    end_to_end() : environment(program.file("plexa")), stereo(program.file("stereo")) {
        std::filesystem::create_directories(to_native_path(stereo));
        // From here on the path ends in a separator, and the helpers below append file names to it
        // directly.
        stereo += path_separator;
        for (int pair = 0; pair < 3; ++pair) {
            const std::string number = std::to_string(pair + 1);
            // The last argument runs from 1 to 6 over the pictures: pair 0 gets 1 and 2, pair 2
            // gets 5 and 6. No two calls share a number, so a mixed-up pair can be noticed.
            left.push_back(write_test_picture(stereo + "hall" + number + "_l.bmp", width, height,
                                              2 * pair + 1));
            right.push_back(write_test_picture(stereo + "hall" + number + "_r.bmp", width, height,
                                               2 * pair + 2));
        }
    }

    // Pairs count from 0 and file names from 1, so pair 0 is hall1_l.bmp.
    std::string left_path(int pair) const {
        return stereo + "hall" + std::to_string(pair + 1) + "_l.bmp";
    }
    std::string right_path(int pair) const {
        return stereo + "hall" + std::to_string(pair + 1) + "_r.bmp";
    }

    // First start: batch mode, three pairs sorted in the pairing dialog, processed with "Save to
    // disk".
    void pair_and_process() {
        Tanaglyph_form& window = *anaglyph_form;
        click_child(&window, "mode_button");
        ASSERT_TRUE(testing::child<QFrame>(&window, "file_panel")->isVisible());
        // Typed keys are added to the text already in the box, so it is emptied first.
        testing::child<QLineEdit>(&window, "path_edit")->clear();
        QTest::keyClicks(testing::child<QLineEdit>(&window, "path_edit"),
                         QString::fromStdString(stereo));

        dialogs.choose_pictures({left_path(0), right_path(0), left_path(1), right_path(1),
                                 left_path(2), right_path(2)});
        click_child(&window, "path_button");
        ASSERT_TRUE(files_form->isVisible());
        ASSERT_EQ(dialogs.picture_requests().size(), 1u);
        // The folder typed into the box must be where the picture dialog opens.
        EXPECT_EQ(dialogs.picture_requests()[0].initial_dir, stereo);
        EXPECT_EQ(dialogs.picture_requests()[0].file_name, "*.bmp");

        // The first press arms; after each move the next picture stands armed in its place, so
        // left and right presses take the pictures alternately to their sides.
        press_item(child<QListWidget>(files_form, "middle_list"), 0, Qt::LeftButton);
        for (int pair = 0; pair < 3; ++pair) {
            // Row 0 is right for both presses because the list shrinks: once hall1_l.bmp has gone
            // left, hall1_r.bmp stands in its row. Seven presses in all move six pictures.
            press_item(child<QListWidget>(files_form, "middle_list"), 0, Qt::LeftButton);
            press_item(child<QListWidget>(files_form, "middle_list"), 0, Qt::RightButton);
        }
        EXPECT_EQ(texts_of(child<QListWidget>(files_form, "left_list")),
                  (std::vector<std::string>{"hall1_l.bmp", "hall2_l.bmp", "hall3_l.bmp"}));
        EXPECT_EQ(texts_of(child<QListWidget>(files_form, "right_list")),
                  (std::vector<std::string>{"hall1_r.bmp", "hall2_r.bmp", "hall3_r.bmp"}));

        click_child(files_form, "save_check");
        // The click toggles the box, so this also makes sure it was not already checked. Without
        // saving there would be no output files to compare after the run.
        ASSERT_TRUE(child<QCheckBox>(files_form, "save_check")->isChecked());
        testing::run_batch();

        EXPECT_FALSE(files_form->isVisible());
        EXPECT_EQ(texts_of(testing::child<QListWidget>(&window, "file_listbox")),
                  (std::vector<std::string>{"hall1_l.bmp", "hall2_l.bmp", "hall3_l.bmp"}));
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(),
                  anaglyph_of(left[2], right[2]))
            << "the run shows its last anaglyph";
    }

    // Second start: the set of the last run read back, its second pair shown, nudged and
    // exported.
    void read_back_nudge_and_export() {
        Tanaglyph_form& window = *anaglyph_form;
        EXPECT_EQ(testing::child<QLineEdit>(&window, "path_edit")->text().toStdString(), stereo)
            << "the box came back";
        // The folder is remembered between runs but the list is not; it fills only when a set is
        // opened.
        EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->count(), 0);
        click_child(&window, "mode_button");
        ASSERT_TRUE(testing::child<QFrame>(&window, "file_panel")->isVisible());

        dialogs.choose_file(anaglyph_form->program_folder() + last_set_file_name);
        click_child(&window, "plexa_button");
        ASSERT_EQ(dialogs.file_requests().size(), 1u);
        EXPECT_EQ(dialogs.file_requests()[0].file_name, stereo + "*.plexa");
        // The list now names the saved anaglyphs, where the first run listed the left pictures.
        EXPECT_EQ(texts_of(testing::child<QListWidget>(&window, "file_listbox")),
                  (std::vector<std::string>{"hall1_l-plexa.bmp", "hall2_l-plexa.bmp",
                                            "hall3_l-plexa.bmp"}));

        // Row 1 is the second pair. The row names an output file, yet the previews must show the
        // two source pictures it was made from.
        press_item(testing::child<QListWidget>(&window, "file_listbox"), 1, Qt::LeftButton);
        EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), left[1]);
        EXPECT_EQ(testing::child<image_view>(&window, "right_image")->picture(), right[1]);
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(),
                  anaglyph_of(left[1], right[1]));

        // Two steps of red to the right and one of cyan upwards, which the test expects as the
        // corrections {2, 0, 0, -1}.
        click_child(&window, "red_right_correction_button");
        click_child(&window, "red_right_correction_button");
        click_child(&window, "cyan_up_correction_button");
        dialogs.choose_save_name(program.file("export.bmp"));
        click_child(&window, "save_button");
    }

    testing::temporary_folder program;
    testing::scripted_message_boxes boxes;
    testing::scripted_file_dialogs dialogs;
    testing::scripted_screen screen;
    testing::scripted_environment environment;
    std::string stereo;
    std::vector<Bitmap> left;
    std::vector<Bitmap> right;
};

TEST_F(end_to_end, pairs_processed_in_one_run_are_read_back_shown_nudged_and_exported_in_the_next) {
    EXPECT_EQ(run_program_with([this] { pair_and_process(); }), 0);
    // Both forms are gone once the program has ended, so the second run has to build new ones and
    // cannot show pictures still held by the old.
    EXPECT_EQ(anaglyph_form, nullptr);
    EXPECT_EQ(files_form, nullptr);
    EXPECT_TRUE(boxes.shown().empty());

    const std::string program_path = to_utf8(program.path()) + path_separator;
    EXPECT_TRUE(std::filesystem::exists(to_native_path(program_path + "plexa.ini")));
    const set_contents set = read_set_file(program_path + last_set_file_name, program_path);
    EXPECT_EQ(set.folder, stereo);
    // An entry holds the output, left and right names without the folder, which the set keeps once
    // for them all.
    EXPECT_EQ(set.entries,
              (std::vector<set_entry>{{"hall1_l-plexa.bmp", "hall1_l.bmp", "hall1_r.bmp"},
                                      {"hall2_l-plexa.bmp", "hall2_l.bmp", "hall2_r.bmp"},
                                      {"hall3_l-plexa.bmp", "hall3_l.bmp", "hall3_r.bmp"}}));
    for (int pair = 0; pair < 3; ++pair) {
        SCOPED_TRACE(pair);
        const std::string output = stereo + "hall" + std::to_string(pair + 1) + "_l-plexa.bmp";
        // Pixel equality can be asked for because BMP stores the picture without loss.
        EXPECT_EQ(read_picture_file(output), anaglyph_of(left[pair], right[pair]));
    }

    EXPECT_EQ(run_program_with([this] { read_back_nudge_and_export(); }), 0);
    EXPECT_TRUE(boxes.shown().empty());
    const Bitmap exported = read_picture_file(program.file("export.bmp"));
    const Bitmap expected = anaglyph_of(left[1], right[1], {2, 0, 0, -1});
    // Shifted layers overlap in a smaller area, and only that is kept: 48 - 2 = 46 wide and 32 - 1
    // = 31 high. The sizes are checked apart from the pixels so that a wrong trim is reported
    // plainly.
    EXPECT_EQ(exported.width(), width - 2);
    EXPECT_EQ(exported.height(), height - 1);
    EXPECT_EQ(exported, expected);
}

} // namespace
} // namespace plexa
