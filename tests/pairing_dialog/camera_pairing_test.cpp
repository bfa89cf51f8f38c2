#include "align/pair_alignment.h"
#include "app/program_windows.h"
#include "camera_test_support.h"
#include "compose/composer.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "pairing_dialog/files_test_support.h"
#include "picture/picture_file.h"
#include "platform/core/ini_file.h"
#include "platform/core/native_path.h"
#include "stereo_scene_support.h"
#include "platform/window/image_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::child;
using testing::click_child;
using testing::plexa_session;
using testing::texts_of;
using names = std::vector<std::string>;

// A stereo file whose two views are the fixtures' left and right grids, of the same size.
std::string write_mpo(const std::string& path) {
    testing::write_whole_file(path, testing::stereo_mpo(testing::encode_jpeg({"ABC", "DEF"}),
                                                        testing::encode_jpeg({"GHI", "JKL"})));
    return path;
}

// The popup menu open now, or nullptr.
QMenu* open_menu() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void close_open_menu() {
    if (QMenu* menu = open_menu()) {
        menu->close();
        testing::process_events();
    }
}

std::vector<std::string> action_texts(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts.push_back(action->text().toStdString());
        }
    }
    return texts;
}

// A right click at `at` in the middle list's drawing area and the platform's request for a menu
// that comes with it, as they arrive from a user's click.
void request_menu(QPoint at) {
    QWidget* viewport = child<QListWidget>(files_form, "middle_list")->viewport();
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &request);
    testing::process_events();
}

// The pictures of a folder chosen in the pairing dialog through the main window's path button.
struct camera_session {
    camera_session() {
        folder = testing::make_folder(session, "camera");
        click_child(anaglyph_form, "mode_button");
    }

    void choose(const names& chosen) {
        names paths;
        for (const auto& name : chosen) {
            paths.push_back(folder + name);
        }
        session.dialogs.choose_pictures(paths);
        click_child(anaglyph_form, "path_button");
    }

    names paths_of(const names& chosen) const {
        names paths;
        for (const auto& name : chosen) {
            paths.push_back(folder + name);
        }
        return paths;
    }

    std::string settings_text() const {
        return testing::read_whole_file(session.folder.file("plexa.ini"));
    }

    plexa_session session;
    std::string folder;
    testing::picture_files files;
};

TEST(camera_pairing, a_chosen_stereo_file_is_a_pair_and_pair_by_name_sorts_the_rest) {
    camera_session camera;
    write_mpo(camera.folder + "trip.mpo");
    for (const char* name :
         {"hall_R.bmp", "notes.bmp", "IMG7L.bmp", "hall_l.bmp", "IMG7R.bmp", "lone-left.bmp"}) {
        camera.files.add(camera.folder, name);
    }
    camera.choose({"hall_R.bmp", "trip.mpo", "notes.bmp", "IMG7L.bmp", "hall_l.bmp", "IMG7R.bmp",
                   "lone-left.bmp"});
    EXPECT_EQ(files_form->lists().left_paths, camera.paths_of({"trip.mpo"}));
    EXPECT_EQ(files_form->lists().right_paths, camera.paths_of({"trip.mpo"}));
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "left_list")), names{"trip.mpo"});
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "right_list")), names{"trip.mpo"});
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "middle_list")),
              (names{"hall_R.bmp", "notes.bmp", "IMG7L.bmp", "hall_l.bmp", "IMG7R.bmp",
                     "lone-left.bmp"}));

    // The key while the dialog is active, as a user presses it.
    files_form->activateWindow();
    child<QListWidget>(files_form, "middle_list")->setFocus();
    testing::process_events();
    QTest::keyClick(child<QListWidget>(files_form, "middle_list"), Qt::Key_P, Qt::ControlModifier);
    testing::process_events();
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "left_list")),
              (names{"trip.mpo", "hall_l.bmp", "IMG7L.bmp"}));
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "right_list")),
              (names{"trip.mpo", "hall_R.bmp", "IMG7R.bmp"}));
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "middle_list")),
              (names{"notes.bmp", "lone-left.bmp"}));
    EXPECT_EQ(files_form->lists().left_paths,
              camera.paths_of({"trip.mpo", "hall_l.bmp", "IMG7L.bmp"}));
    EXPECT_EQ(files_form->lists().right_paths,
              camera.paths_of({"trip.mpo", "hall_R.bmp", "IMG7R.bmp"}));
    EXPECT_EQ(files_form->lists().middle_paths, camera.paths_of({"notes.bmp", "lone-left.bmp"}));

    // The click rules still work on what is left.
    const QListWidget* middle = child<QListWidget>(files_form, "middle_list");
    QTest::mouseClick(middle->viewport(), Qt::LeftButton, Qt::NoModifier,
                      middle->visualItemRect(middle->item(1)).center());
    QTest::mouseClick(middle->viewport(), Qt::LeftButton, Qt::NoModifier,
                      middle->visualItemRect(middle->item(1)).center());
    testing::process_events();
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "left_list")),
              (names{"trip.mpo", "hall_l.bmp", "IMG7L.bmp", "lone-left.bmp"}));
    EXPECT_EQ(camera.session.boxes.shown().size(), 0u);
}

TEST(camera_pairing, the_middle_lists_menu_opens_off_the_items_and_pairs_by_name) {
    camera_session camera;
    camera.files.add(camera.folder, "a_l.bmp");
    camera.files.add(camera.folder, "a_r.bmp");
    camera.choose({"a_r.bmp", "a_l.bmp"});
    QListWidget* middle = child<QListWidget>(files_form, "middle_list");

    // A right press on an item belongs to the click rules: no menu.
    request_menu(middle->visualItemRect(middle->item(0)).center());
    EXPECT_EQ(open_menu(), nullptr);

    request_menu(QPoint(10, middle->viewport()->height() - 3));
    QMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(action_texts(menu), (names{"Pair by name", "Align each pair"}));
    EXPECT_FALSE(menu->accessibleName().isEmpty());
    menu->actions().front()->trigger();
    close_open_menu();
    EXPECT_EQ(files_form->lists().left_paths, camera.paths_of({"a_l.bmp"}));
    EXPECT_EQ(files_form->lists().right_paths, camera.paths_of({"a_r.bmp"}));
    EXPECT_TRUE(files_form->lists().middle_paths.empty());
}

// The set names the stereo file on both sides; read back, the left view is the left picture.
TEST(camera_pairing, a_stereo_pair_runs_writes_its_set_and_reads_back_as_its_two_views) {
    camera_session camera;
    write_mpo(camera.folder + "trip.mpo");
    const stereo_views views = read_stereo_file(camera.folder + "trip.mpo");
    const std::string left = camera.files.add(camera.folder, "x_l.bmp");
    const std::string right = camera.files.add(camera.folder, "x_r.bmp");
    camera.choose({"x_r.bmp", "x_l.bmp", "trip.mpo"});
    files_form->pair_by_nameClick();
    ASSERT_EQ(files_form->lists().left_paths, camera.paths_of({"trip.mpo", "x_l.bmp"}));

    testing::run_batch();
    ASSERT_EQ(files_form->records().count(), 2);
    const image_record& stereo = files_form->records().at(0);
    ASSERT_NE(stereo.result_picture, nullptr);
    EXPECT_EQ(*stereo.left_picture, views.left);
    EXPECT_EQ(*stereo.right_picture, views.right);
    EXPECT_EQ(*stereo.result_picture, testing::anaglyph_of(views.left, views.right));

    const ini_file set(camera.session.folder.file("last-set.plexa"));
    EXPECT_EQ(set.read_string("image1", "left", ""), "trip.mpo");
    EXPECT_EQ(set.read_string("image1", "right", ""), "trip.mpo");
    EXPECT_EQ(set.read_string("image2", "left", ""), "x_l.bmp");
    EXPECT_EQ(set.read_string("image2", "right", ""), "x_r.bmp");

    // Read back in a later session, the entry shows the two views.
    camera.session.dialogs.choose_file(camera.session.folder.file("last-set.plexa"));
    camera.session.boxes.answer(message_box_result::ok);
    click_child(anaglyph_form, "clear_batch_button");
    click_child(anaglyph_form, "plexa_button");
    ASSERT_EQ(testing::child<QListWidget>(anaglyph_form, "file_listbox")->count(), 2);
    EXPECT_EQ(files_form->records().at(0).left_picture, nullptr);
    QListWidget* browser = testing::child<QListWidget>(anaglyph_form, "file_listbox");
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier,
                      browser->visualItemRect(browser->item(0)).center());
    testing::process_events();
    EXPECT_EQ(anaglyph_form->left_work_image(), views.left);
    EXPECT_EQ(anaglyph_form->right_work_image(), views.right);
    EXPECT_EQ(anaglyph_form->result_work_image(), testing::anaglyph_of(views.left, views.right));
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier,
                      browser->visualItemRect(browser->item(1)).center());
    testing::process_events();
    EXPECT_EQ(anaglyph_form->left_work_image(), camera.files[left]);
    EXPECT_EQ(anaglyph_form->right_work_image(), camera.files[right]);
    EXPECT_EQ(camera.session.boxes.shown().size(), 1u) << "only the Clear question";
}

TEST(camera_pairing, align_each_pair_is_remembered_and_aligns_every_pair_on_its_own) {
    {
        camera_session camera;
        testing::write_whole_file(camera.session.folder.file("plexa.ini"), "[main]\nmonitor=0\n");
        EXPECT_FALSE(child<QAction>(files_form, "align_each_pair_action")->isChecked())
            << "off unless kept";
        child<QAction>(files_form, "align_each_pair_action")->trigger();
        EXPECT_TRUE(child<QAction>(files_form, "align_each_pair_action")->isChecked());
        EXPECT_EQ(testing::non_empty_lines(camera.settings_text()),
                  (names{"[main]", "monitor=0", "[batch]", "align=1"}))
            << "a section of its own, the main section untouched";

        // Two pairs, each shifted its own way; the window's corrections play no part.
        const auto [near_left, near_right] = testing::make_pair(320, 240, {.dx = 6, .dy = -3});
        const auto [far_left, far_right] = testing::make_pair(320, 240, {.dx = -4, .dy = 2});
        write_bmp_file(near_left, camera.folder + "near_l.bmp");
        write_bmp_file(near_right, camera.folder + "near_r.bmp");
        write_bmp_file(far_left, camera.folder + "far_l.bmp");
        write_bmp_file(far_right, camera.folder + "far_r.bmp");
        layer_corrections window_corrections = anaglyph_form->corrections();
        window_corrections.red_x_correction = 2;
        anaglyph_form->set_corrections(window_corrections);
        camera.choose({"near_l.bmp", "near_r.bmp", "far_l.bmp", "far_r.bmp"});
        files_form->pair_by_nameClick();
        testing::run_batch();

        ASSERT_EQ(files_form->records().count(), 2);
        for (const auto& [index, left, right] :
             {std::tuple{0, &far_left, &far_right}, std::tuple{1, &near_left, &near_right}}) {
            const alignment_result alignment = align_pair(*left, *right);
            ASSERT_TRUE(alignment.matched);
            layer_corrections own = alignment.corrections;
            EXPECT_NE(own.cyan_y_correction - own.red_y_correction, 0) << index;
            Bitmap expected;
            compose_anaglyph(*left, *right, own, expected);
            EXPECT_EQ(*files_form->records().at(index).result_picture, expected)
                << index;
        }
        EXPECT_EQ(anaglyph_form->corrections().red_x_correction, 2);
        EXPECT_EQ(anaglyph_form->corrections().cyan_x_correction, 0);

        // The program's end keeps its own keys beside it; the next start reads it back.
        camera.session.windows.reset();
        const ini_file settings(camera.session.folder.file("plexa.ini"));
        EXPECT_TRUE(settings.read_bool("batch", "align", false));
        EXPECT_TRUE(settings.find_integer("main", "width").has_value());
        camera.session.windows.emplace();
        EXPECT_TRUE(child<QAction>(files_form, "align_each_pair_action")->isChecked());
    }
}

} // namespace
} // namespace plexa
