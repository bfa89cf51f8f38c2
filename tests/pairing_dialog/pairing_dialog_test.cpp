#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "pairing_dialog/files_test_support.h"
#include "platform/core/native_path.h"
#include "platform/window/application.h"
#include "platform/window/image_view.h"
#include "platform/window/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::child;
using testing::make_folder;
using testing::picture_files;
using testing::plexa_session;
using testing::texts_of;

std::string bare(const std::string& path) {
    return path.substr(path.rfind(path_separator) + 1);
}

std::vector<std::string> bare_names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
        names.push_back(bare(path));
    }
    return names;
}

// Every list box shows the bare names of its path list, in the same order.
void expect_lists_in_step() {
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "left_list")),
              bare_names(files_form->lists().left_paths));
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "middle_list")),
              bare_names(files_form->lists().middle_paths));
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "right_list")),
              bare_names(files_form->lists().right_paths));
}

QPoint centre_of(const QListWidget* list, int row) {
    return list->visualItemRect(list->item(row)).center();
}

// A press and release aimed at the list's own drawing area, as a user's click arrives.
void press(QListWidget* list, int row, Qt::MouseButton button) {
    QTest::mouseClick(list->viewport(), button, Qt::NoModifier, centre_of(list, row));
    testing::process_events();
}

void press_below_the_items(QListWidget* list, Qt::MouseButton button) {
    const QPoint below(10, list->viewport()->height() - 3);
    ASSERT_EQ(list->itemAt(below), nullptr);
    QTest::mouseClick(list->viewport(), button, Qt::NoModifier, below);
    testing::process_events();
}

// A session whose pairing dialog holds pictures of one folder in its middle list.
struct pairing_session {
    explicit pairing_session(const std::vector<std::string>& names) {
        folder = make_folder(session, "pairs");
        for (const auto& name : names) {
            paths.push_back(files.add(folder, name));
        }
        session.dialogs.choose_pictures(paths);
        EXPECT_TRUE(files_form->select_files(folder, "*.bmp"));
    }

    const Bitmap& previewed() const {
        return child<image_view>(files_form, "display_image")->picture();
    }

    plexa_session session;
    std::string folder;
    picture_files files;
    std::vector<std::string> paths;
};

TEST(pairing_dialog, is_created_hidden_with_every_control_at_its_place) {
    plexa_session session;
    EXPECT_FALSE(files_form->isVisible());
    EXPECT_EQ(files_form->windowTitle(), "files_form");
    EXPECT_EQ(files_form->outer_bounds(), (screen_rect{2, 107, 661, 478}));

    const struct {
        const char* name;
        QRect place;
        const char* caption;
    } controls[] = {
        {"left_list", {8, 14, 200, 425}, nullptr},
        {"display_image", {224, 14, 200, 150}, nullptr},
        {"process_progress", {224, 168, 201, 21}, nullptr},
        {"middle_list", {224, 192, 200, 193}, nullptr},
        {"process_button", {224, 392, 100, 25}, "Process"},
        {"reset_button", {324, 392, 100, 25}, "Cancel"},
        {"ram_check", {224, 424, 121, 17}, "Minimal use of RAM"},
        {"save_check", {344, 424, 81, 17}, "Save to disk"},
        {"right_list", {440, 14, 200, 425}, nullptr},
    };
    for (const auto& each : controls) {
        auto* control = child(files_form, each.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), child<QFrame>(files_form, "open_panel")) << each.name;
        EXPECT_EQ(control->geometry(), each.place) << each.name;
        if (each.caption != nullptr) {
            EXPECT_EQ(control->property("text").toString().toStdString(), each.caption);
        }
    }
    for (const QCheckBox* check :
         {child<QCheckBox>(files_form, "ram_check"), child<QCheckBox>(files_form, "save_check")}) {
        EXPECT_LE(check->sizeHint().width(), check->width()) << "the whole caption shows";
    }
    EXPECT_TRUE(child<QPushButton>(files_form, "process_button")->font().bold());
    EXPECT_TRUE(child<QPushButton>(files_form, "reset_button")->font().bold());
    EXPECT_FALSE(child<QCheckBox>(files_form, "ram_check")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(files_form, "save_check")->isChecked());
    EXPECT_EQ(files_form->records().count(), 0);
    EXPECT_EQ(files_form->lists().left_selected, -1);
    EXPECT_EQ(files_form->lists().middle_selected, -1);
    EXPECT_EQ(files_form->lists().right_selected, -1);
}

// The progress bar, between Cancel and the check boxes, takes no focus.
TEST(pairing_dialog, tabbing_goes_through_the_lists_then_the_run_controls) {
    plexa_session session;
    std::vector<QWidget*> expected;
    for (const char* name : {"left_list", "middle_list", "right_list", "process_button",
                             "reset_button", "ram_check", "save_check"}) {
        expected.push_back(child(files_form, name));
    }
    std::vector<QWidget*> order;
    QWidget* widget = expected.front();
    do {
        if (std::find(expected.begin(), expected.end(), widget) != expected.end()) {
            order.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != expected.front() && order.size() <= expected.size());
    EXPECT_EQ(order, expected);
}

TEST(pairing_dialog, closing_it_only_hides_it) {
    plexa_session session;
    files_form->show();
    testing::process_events();
    EXPECT_TRUE(files_form->close());
    testing::process_events();
    EXPECT_FALSE(files_form->isVisible());
    EXPECT_TRUE(anaglyph_form->isVisible());
    EXPECT_FALSE(quit_requested());
}

TEST(select_files, puts_the_chosen_pictures_in_the_middle_list_in_the_dialogs_order) {
    pairing_session pairing({"c.bmp", "a.bmp", "b.bmp"});
    EXPECT_TRUE(files_form->isVisible());
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "middle_list")),
              (std::vector<std::string>{"c.bmp", "a.bmp", "b.bmp"}));
    EXPECT_EQ(files_form->lists().middle_paths, pairing.paths);
    EXPECT_TRUE(files_form->lists().left_paths.empty());
    EXPECT_TRUE(files_form->lists().right_paths.empty());

    ASSERT_EQ(pairing.session.dialogs.picture_requests().size(), 1u);
    const open_pictures_request& request = pairing.session.dialogs.picture_requests()[0];
    EXPECT_TRUE(request.multi_select);
    EXPECT_EQ(request.initial_dir, pairing.folder);
    EXPECT_EQ(request.file_name, "*.bmp");
    EXPECT_TRUE(anaglyph_form->picture_dialog().multi_select) << "left on for the next time";
}

// A picture dialog closing hands the activation to the main window; the pairing dialog, whose
// lists come next, must not end up behind it.
TEST(select_files, leaves_the_pairing_dialog_on_top_and_active) {
    plexa_session session;
    const std::string folder = make_folder(session, "pairs");
    picture_files files;
    session.dialogs.choose_pictures({files.add(folder, "a.bmp"), files.add(folder, "b.bmp")});
    session.dialogs.while_picture_dialog_open = [] {
        anaglyph_form->raise();
        anaglyph_form->activateWindow();
        testing::process_events();
        ASSERT_TRUE(QTest::qWaitForWindowActive(anaglyph_form));
    };
    ASSERT_TRUE(files_form->select_files(folder, "*.bmp"));
    EXPECT_TRUE(QTest::qWaitForWindowActive(files_form));
    EXPECT_EQ(QApplication::activeWindow(), files_form);
}

// Choosing again starts from empty lists, also when the user then cancels.
TEST(select_files, empties_all_three_lists_first_and_says_when_the_user_cancels) {
    pairing_session pairing({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
    press(child<QListWidget>(files_form, "middle_list"), 0, Qt::LeftButton);
    press(child<QListWidget>(files_form, "middle_list"), 0, Qt::LeftButton);
    press(child<QListWidget>(files_form, "middle_list"), 0, Qt::RightButton);
    ASSERT_EQ(files_form->lists().left_paths.size(), 1u);
    ASSERT_EQ(files_form->lists().right_paths.size(), 1u);
    ASSERT_EQ(files_form->lists().middle_selected, 0);

    pairing.session.dialogs.cancel_pictures();
    EXPECT_FALSE(files_form->select_files(pairing.folder, "*.jpg"));
    for (const QListWidget* list : {child<QListWidget>(files_form, "left_list"),
                                    child<QListWidget>(files_form, "middle_list"),
                                    child<QListWidget>(files_form, "right_list")}) {
        EXPECT_EQ(list->count(), 0);
    }
    EXPECT_TRUE(files_form->lists().left_paths.empty());
    EXPECT_TRUE(files_form->lists().middle_paths.empty());
    EXPECT_TRUE(files_form->lists().right_paths.empty());
    EXPECT_EQ(files_form->lists().left_selected, -1);
    EXPECT_EQ(files_form->lists().middle_selected, -1);
    EXPECT_EQ(files_form->lists().right_selected, -1);
    EXPECT_EQ(pairing.session.dialogs.picture_requests().back().file_name, "*.jpg");
}

// The first press on an item arms it (preview, highlight); a second press with the left or
// right button moves it to the end of the list the table names, and the item that followed
// takes its place, previewed, highlighted and armed.
TEST(pairing_clicks, a_press_on_the_armed_item_moves_it_where_the_button_says) {
    enum which { left, middle, right };
    const struct {
        which from;
        Qt::MouseButton button;
        which to;
    } moves[] = {
        {left, Qt::LeftButton, middle}, {left, Qt::RightButton, right},
        {middle, Qt::LeftButton, left}, {middle, Qt::RightButton, right},
        {right, Qt::LeftButton, left},  {right, Qt::RightButton, middle},
    };
    const auto list_of = [](which side) {
        return side == left     ? child<QListWidget>(files_form, "left_list")
               : side == middle ? child<QListWidget>(files_form, "middle_list")
                                : child<QListWidget>(files_form, "right_list");
    };
    const auto paths_of = [](which side) -> const std::vector<std::string>& {
        return side == left     ? files_form->lists().left_paths
               : side == middle ? files_form->lists().middle_paths
                                : files_form->lists().right_paths;
    };
    const auto armed_of = [](which side) {
        return side == left     ? files_form->lists().left_selected
               : side == middle ? files_form->lists().middle_selected
                                : files_form->lists().right_selected;
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(::testing::Message() << move.from << " -> " << move.to);
        pairing_session pairing({"z.bmp", "a.bmp", "b.bmp", "c.bmp"});
        const auto& p = pairing.paths;
        // Lays the pictures out directly: z in the destination, a, b, c in the source.
        std::vector<std::string> laid_out[3];
        laid_out[move.to].push_back(p[0]);
        laid_out[move.from].insert(laid_out[move.from].end(), p.begin() + 1, p.end());
        files_form->set_lists(laid_out[left], laid_out[middle], laid_out[right]);
        QListWidget* from = list_of(move.from);
        QListWidget* to = list_of(move.to);
        // Arm z in the destination; the move must not touch that.
        press(to, 0, Qt::LeftButton);
        ASSERT_EQ(armed_of(move.to), 0);

        press(from, 1, move.button);
        EXPECT_EQ(armed_of(move.from), 1);
        EXPECT_EQ(from->currentRow(), 1);
        EXPECT_EQ(pairing.previewed(), pairing.files[p[2]]);
        EXPECT_EQ(paths_of(move.from).size(), 3u) << "arming moves nothing";

        press(from, 1, move.button);
        EXPECT_EQ(paths_of(move.from), (std::vector<std::string>{p[1], p[3]}));
        EXPECT_EQ(paths_of(move.to), (std::vector<std::string>{p[0], p[2]}));
        EXPECT_EQ(armed_of(move.from), 1);
        EXPECT_EQ(from->currentRow(), 1);
        EXPECT_TRUE(from->item(1)->isSelected());
        EXPECT_EQ(pairing.previewed(), pairing.files[p[3]]);
        EXPECT_EQ(armed_of(move.to), 0);
        expect_lists_in_step();
        EXPECT_TRUE(pairing.session.boxes.shown().empty());
    }
}

TEST(pairing_clicks, moving_the_last_item_leaves_nothing_armed_and_the_preview_as_it_was) {
    pairing_session pairing({"a.bmp", "b.bmp"});
    QListWidget* middle = child<QListWidget>(files_form, "middle_list");
    press(middle, 1, Qt::RightButton);
    press(middle, 1, Qt::RightButton);
    EXPECT_EQ(files_form->lists().right_paths, (std::vector<std::string>{pairing.paths[1]}));
    EXPECT_EQ(files_form->lists().middle_selected, -1);
    EXPECT_EQ(middle->selectedItems().size(), 0);
    EXPECT_EQ(pairing.previewed(), pairing.files[pairing.paths[1]]);
    expect_lists_in_step();

    // A double click arms and moves at once: the second press of it counts.
    QTest::mouseClick(middle->viewport(), Qt::LeftButton, Qt::NoModifier, centre_of(middle, 0));
    QTest::mouseDClick(middle->viewport(), Qt::LeftButton, Qt::NoModifier, centre_of(middle, 0));
    QTest::mouseRelease(middle->viewport(), Qt::LeftButton, Qt::NoModifier, centre_of(middle, 0));
    testing::process_events();
    EXPECT_EQ(middle->count(), 0);
    EXPECT_EQ(files_form->lists().left_paths, (std::vector<std::string>{pairing.paths[0]}));
    expect_lists_in_step();
}

// A right click and the platform's request for a menu that comes with it, as they arrive from a
// user's click in the middle list.
void right_click_asking_for_the_menu(QPoint at) {
    QWidget* viewport = child<QListWidget>(files_form, "middle_list")->viewport();
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &request);
    testing::process_events();
}

// The right press that moves the last item leaves an empty spot under the pointer by the time
// the menu is asked for: it still belongs to the click rules, so no menu swallows the next click.
TEST(pairing_clicks, a_right_press_that_moves_the_last_item_opens_no_menu) {
    pairing_session pairing({"a.bmp", "b.bmp", "c.bmp"});
    QListWidget* middle = child<QListWidget>(files_form, "middle_list");
    const QPoint last = centre_of(middle, 2);
    for (int press_number = 1; press_number <= 2; ++press_number) {
        right_click_asking_for_the_menu(last);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "press " << press_number;
    }
    ASSERT_EQ(files_form->lists().right_paths, (std::vector<std::string>{pairing.paths[2]}));
    ASSERT_EQ(middle->itemAt(last), nullptr);

    press(middle, 0, Qt::LeftButton);
    EXPECT_EQ(files_form->lists().middle_selected, 0);
    EXPECT_EQ(middle->currentRow(), 0);

    // A right click that starts on the empty part of the list still opens it.
    right_click_asking_for_the_menu(last);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "middle_list_menu");
    menu->close();
    testing::process_events();
}

TEST(pairing_clicks, a_press_below_the_items_or_with_the_middle_button_changes_nothing) {
    pairing_session pairing({"a.bmp", "b.bmp"});
    QListWidget* middle = child<QListWidget>(files_form, "middle_list");
    press(middle, 0, Qt::RightButton);
    ASSERT_EQ(files_form->lists().middle_selected, 0);

    press(middle, 1, Qt::MiddleButton);
    press(middle, 0, Qt::MiddleButton);
    press_below_the_items(middle, Qt::RightButton);
    // An empty list.
    press_below_the_items(child<QListWidget>(files_form, "left_list"), Qt::LeftButton);
    EXPECT_EQ(files_form->lists().middle_paths, pairing.paths);
    EXPECT_EQ(files_form->lists().middle_selected, 0);
    EXPECT_EQ(middle->currentRow(), 0);
    EXPECT_EQ(pairing.previewed(), pairing.files[pairing.paths[0]]);
    EXPECT_TRUE(files_form->lists().left_paths.empty());
    EXPECT_TRUE(files_form->lists().right_paths.empty());
    expect_lists_in_step();
}

// The preview reads the item's full path: the process's current folder is elsewhere.
TEST(pairing_clicks, an_item_whose_file_is_gone_is_reported_and_not_armed) {
    pairing_session pairing({"a.bmp", "b.bmp"});
    ASSERT_NE(std::filesystem::current_path(), to_native_path(pairing.folder));
    std::filesystem::remove(to_native_path(pairing.paths[1]));

    press(child<QListWidget>(files_form, "middle_list"), 1, Qt::LeftButton);
    ASSERT_EQ(pairing.session.boxes.shown().size(), 1u);
    EXPECT_EQ(pairing.session.boxes.shown()[0].caption, "Plexa");
    EXPECT_EQ(pairing.session.boxes.shown()[0].icon, message_box_icon::error);
    EXPECT_EQ(files_form->lists().middle_selected, -1);
    EXPECT_TRUE(pairing.previewed().empty());

    press(child<QListWidget>(files_form, "middle_list"), 0, Qt::LeftButton);
    EXPECT_EQ(files_form->lists().middle_selected, 0);
    EXPECT_EQ(pairing.previewed(), pairing.files[pairing.paths[0]]);
}

} // namespace
} // namespace plexa
