#include "compose/composer.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "pairing_dialog/files_test_support.h"
#include "picture/picture_file.h"
#include "platform/core/native_path.h"
#include "test_support.h"
#include "platform/window/image_view.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <utility>

namespace plexa {
namespace {

using testing::child;
using testing::click;
using testing::click_child;
using testing::plexa_session;
using testing::write_test_picture;
using testing::write_whole_file;

constexpr std::int32_t width = 24;
constexpr std::int32_t height = 16;

using testing::native;

// A press on item `row` of a list, aimed at the list's viewport where the item is drawn.
void press_item(QListWidget* list, int row, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_LT(row, list->count());
    click(list->viewport(), list->visualItemRect(list->item(row)).center(), button);
}

std::vector<std::string> texts_of(const QListWidget* list) {
    std::vector<std::string> texts;
    for (int row = 0; row < list->count(); ++row) {
        texts.push_back(list->item(row)->text().toStdString());
    }
    return texts;
}

class batch_browser : public ::testing::Test {
protected:
    batch_browser() : window(*anaglyph_form), pictures(folder("pairs")) {
        click_child(&window, "mode_button");
    }

    std::string file(const std::string& name) const { return session.folder.file(name); }

    // A folder inside the test's folder, created, ending in a separator.
    std::string folder(const std::string& name) const {
        std::filesystem::create_directories(to_native_path(file(name)));
        return file(name) + path_separator;
    }

    // Writes a picture of its own content into the pictures' folder.
    Bitmap picture(const std::string& name) {
        return write_test_picture(pictures + name, width, height, ++seed);
    }

    // The anaglyph of a pair with the window's corrections as they stand, which stay untouched.
    Bitmap composed(const Bitmap& left, const Bitmap& right) const {
        layer_corrections corrections = window.corrections();
        Bitmap result;
        compose_anaglyph(left, right, corrections, result);
        return result;
    }

    // Pairs pictures of the pictures' folder in the pairing dialog, with clicks as a user makes
    // them.
    void pair_up(const std::vector<std::pair<std::string, std::string>>& pairs) {
        std::vector<std::string> chosen;
        for (const auto& pair : pairs) {
            chosen.push_back(pictures + pair.first);
        }
        for (const auto& pair : pairs) {
            chosen.push_back(pictures + pair.second);
        }
        session.dialogs.choose_pictures(chosen);
        click_child(&window, "path_button");
        // The item after a moved one is armed at once, so one press moves each of the rest.
        press_item(child<QListWidget>(files_form, "middle_list"), 0);
        for (std::size_t moved = 0; moved < pairs.size(); ++moved) {
            press_item(child<QListWidget>(files_form, "middle_list"), 0);
        }
        for (std::size_t moved = 0; moved < pairs.size(); ++moved) {
            press_item(child<QListWidget>(files_form, "middle_list"), 0, Qt::RightButton);
        }
    }

    void process(bool minimal_ram, bool save_to_disk) {
        child<QCheckBox>(files_form, "ram_check")->setChecked(minimal_ram);
        child<QCheckBox>(files_form, "save_check")->setChecked(save_to_disk);
        testing::run_batch();
        ASSERT_FALSE(files_form->isVisible()) << "the run ends with the dialog hidden";
    }

    void run_batch(const std::vector<std::pair<std::string, std::string>>& pairs,
                   bool minimal_ram = false, bool save_to_disk = false) {
        pair_up(pairs);
        process(minimal_ram, save_to_disk);
    }

    // Writes a set whose pictures lie in `set_folder`; `images` is the text of its image
    // sections.
    std::string write_set(const std::string& name, const std::string& set_folder, int count,
                          const std::string& images) {
        const std::string path = file(name);
        write_whole_file(path, "[main]\npath=" + set_folder + "\ncount=" + std::to_string(count) +
                                   "\n" + images);
        return path;
    }

    void read_set(const std::string& path) {
        session.dialogs.choose_file(path);
        click_child(&window, "plexa_button");
    }

    void press_entry(int row, Qt::MouseButton button = Qt::LeftButton) {
        press_item(testing::child<QListWidget>(&window, "file_listbox"), row, button);
    }

    std::vector<std::int32_t> entry_records() const {
        std::vector<std::int32_t> records;
        for (int row = 0; row < testing::child<QListWidget>(&window, "file_listbox")->count();
             ++row) {
            records.push_back(window.browser_entry_record(row));
        }
        return records;
    }

    void expect_on_show(const Bitmap& left, const Bitmap& right, const Bitmap& result) const {
        EXPECT_EQ(window.left_work_image(), left);
        EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), left);
        EXPECT_EQ(window.right_work_image(), right);
        EXPECT_EQ(testing::child<image_view>(&window, "right_image")->picture(), right);
        EXPECT_EQ(window.result_work_image(), result);
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), result);
        EXPECT_TRUE(window.left_loaded());
        EXPECT_TRUE(window.right_loaded());
    }

    static bool holds_no_picture(const image_record& record) {
        return !record.left_picture && !record.right_picture && !record.result_picture;
    }

    plexa_session session;
    Tanaglyph_form& window;
    std::string pictures;
    int seed = 0;
};

TEST_F(batch_browser, both_buttons_open_their_dialogs_where_the_box_points) {
    ASSERT_TRUE(testing::child<QFrame>(&window, "file_panel")->isVisible());
    const std::string program = anaglyph_form->program_folder();
    const struct {
        std::string box;
        std::string folder;
        std::string mask;
        std::string set_name;
    } cases[] = {
        {"", program, "*.bmp", program + "*.plexa"},
        {native("/stereo/"), native("/stereo/"), "*.bmp", native("/stereo/*.plexa")},
        {native("/stereo/*.jpg"), native("/stereo/"), "*.jpg", native("/stereo/*.jpg")},
        {native("/stereo"), native("/"), "stereo", native("/stereo")},
        {"stereo", program, "stereo", program + "stereo"},
        // A mask in the folder part: both dialogs start above the first folder holding one.
        {native("/stereo/day*/*.jpg"), native("/stereo/"), "*.jpg", native("/stereo/*.jpg")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.box);
        testing::child<QLineEdit>(&window, "path_edit")->setText(QString::fromStdString(each.box));

        session.dialogs.cancel_pictures();
        click_child(&window, "path_button");
        ASSERT_FALSE(session.dialogs.picture_requests().empty());
        const open_pictures_request& pictures_request = session.dialogs.picture_requests().back();
        EXPECT_TRUE(pictures_request.multi_select);
        EXPECT_EQ(pictures_request.initial_dir, each.folder);
        EXPECT_EQ(pictures_request.file_name, each.mask);
        EXPECT_FALSE(files_form->isVisible()) << "a cancelled choice hides the pairing dialog";

        session.dialogs.cancel_file();
        click_child(&window, "plexa_button");
        ASSERT_FALSE(session.dialogs.file_requests().empty());
        const open_file_request& set_request = session.dialogs.file_requests().back();
        EXPECT_EQ(set_request.file_name, each.set_name);
        EXPECT_EQ(set_request.filter, "Plexa format (*.plexa)|*.plexa");
    }
    EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->count(), 0);
    EXPECT_EQ(files_form->records().count(), 0);
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(batch_browser, choosing_pictures_leaves_the_pairing_dialog_open_with_them) {
    session.dialogs.choose_pictures({pictures + "a.bmp", pictures + "b.bmp"});
    click_child(&window, "path_button");
    EXPECT_TRUE(files_form->isVisible());
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "middle_list")),
              (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

TEST_F(batch_browser, a_set_read_after_a_run_appends_entries_that_show_their_own_pairs) {
    picture("l1.bmp");
    picture("r1.bmp");
    const Bitmap l2 = picture("l2.bmp"), r2 = picture("r2.bmp");
    const Bitmap l3 = picture("l3.bmp"), r3 = picture("r3.bmp");
    run_batch({{"l1.bmp", "r1.bmp"}, {"l2.bmp", "r2.bmp"}, {"l3.bmp", "r3.bmp"}});

    const std::string set_folder = folder("set");
    const Bitmap hall_l = write_test_picture(set_folder + "hall_l.bmp", width, height, 41);
    const Bitmap hall_r = write_test_picture(set_folder + "hall_r.bmp", width, height, 42);
    write_test_picture(set_folder + "tree.left.bmp", width, height, 43);
    write_test_picture(set_folder + "tree.right.bmp", width, height, 44);
    const QString box = testing::child<QLineEdit>(&window, "path_edit")->text();
    read_set(write_set("pairs.plexa", set_folder, 2,
                       "[image1]\nmain=hall_l-plexa.bmp\nleft=hall_l.bmp\nright=hall_r.bmp\n"
                       "[image2]\nmain=tree-plexa.left.bmp\nleft=tree.left.bmp\n"
                       "right=tree.right.bmp\n"));

    EXPECT_EQ(texts_of(testing::child<QListWidget>(&window, "file_listbox")),
              (std::vector<std::string>{"l1.bmp", "l2.bmp", "l3.bmp", "hall_l-plexa.bmp",
                                        "tree-plexa.left.bmp"}));
    EXPECT_EQ(entry_records(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(files_form->records().count(), 5);
    const image_record& first_of_set = files_form->records().at(3);
    EXPECT_EQ(first_of_set.left_folder, set_folder);
    EXPECT_EQ(first_of_set.left_name, "hall_l.bmp");
    EXPECT_EQ(first_of_set.right_name, "hall_r.bmp");
    EXPECT_TRUE(holds_no_picture(first_of_set)) << "reading a set opens no picture";
    EXPECT_EQ(testing::child<QLineEdit>(&window, "path_edit")->text(), box)
        << "reading a set leaves the box alone";
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), composed(l3, r3))
        << "the run's last pair stays";

    press_entry(3);
    expect_on_show(hall_l, hall_r, composed(hall_l, hall_r));
    press_entry(1);
    expect_on_show(l2, r2, composed(l2, r2));
    EXPECT_TRUE(session.boxes.shown().empty());
}

// A pair whose picture fails in a run keeps its record but gets no entry, so from then on an
// entry's row and its record's index differ.
TEST_F(batch_browser, entries_follow_their_record_index_past_records_without_an_entry) {
    const Bitmap left = picture("left.bmp");
    const Bitmap right = picture("right.bmp");
    picture("gone.bmp");
    pair_up({{"left.bmp", "right.bmp"}, {"gone.bmp", "right.bmp"}});
    std::filesystem::remove(to_native_path(pictures + "gone.bmp"));
    process(false, false);
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    ASSERT_EQ(files_form->records().count(), 2);

    read_set(write_set("swapped.plexa", pictures, 1,
                       "[image1]\nmain=swapped\nleft=right.bmp\nright=left.bmp\n"));
    EXPECT_EQ(texts_of(testing::child<QListWidget>(&window, "file_listbox")),
              (std::vector<std::string>{"left.bmp", "swapped"}));
    EXPECT_EQ(entry_records(), (std::vector<std::int32_t>{0, 2}));

    press_entry(1);
    expect_on_show(right, left, composed(right, left));
    press_entry(0);
    expect_on_show(left, right, composed(left, right));
    EXPECT_EQ(session.boxes.shown().size(), 1u);
}

TEST_F(batch_browser, a_set_lists_each_complete_section_as_often_as_it_is_read) {
    const Bitmap a_l = picture("a_l.bmp"), a_r = picture("a_r.bmp");
    const Bitmap c_l = picture("c_l.bmp"), c_r = picture("c_r.bmp");
    // image2 is missing and image4 lies above count: neither is listed.
    const std::string set = write_set("gaps.plexa", pictures, 3,
                                      "[image3]\nmain=c\nleft=c_l.bmp\nright=c_r.bmp\n"
                                      "[image1]\nmain=a\nleft=a_l.bmp\nright=a_r.bmp\n"
                                      "[image4]\nmain=d\nleft=a_l.bmp\nright=c_r.bmp\n");
    read_set(set);
    read_set(set);

    EXPECT_EQ(texts_of(testing::child<QListWidget>(&window, "file_listbox")),
              (std::vector<std::string>{"a", "c", "a", "c"}));
    EXPECT_EQ(entry_records(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(files_form->records().count(), 4);
    EXPECT_EQ(files_form->records().at(2).left_name, "a_l.bmp");
    EXPECT_EQ(files_form->records().at(3).left_name, "c_l.bmp");

    press_entry(3);
    expect_on_show(c_l, c_r, composed(c_l, c_r));
    press_entry(0);
    expect_on_show(a_l, a_r, composed(a_l, a_r));
}

TEST_F(batch_browser, only_a_chosen_name_ending_in_plexa_is_read) {
    picture("a_l.bmp");
    picture("a_r.bmp");
    const std::string images = "[image1]\nmain=a\nleft=a_l.bmp\nright=a_r.bmp\n";
    read_set(write_set("set.PLEXA", pictures, 1, images));
    read_set(write_set("set.plexa.txt", pictures, 1, images));
    read_set(file("missing.plexa"));
    EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->count(), 0);
    EXPECT_EQ(files_form->records().count(), 0);
    EXPECT_TRUE(session.boxes.shown().empty());

    read_set(write_set("set.plexa", pictures, 1, images));
    EXPECT_EQ(texts_of(testing::child<QListWidget>(&window, "file_listbox")),
              std::vector<std::string>{"a"});
}

TEST_F(batch_browser, a_set_entry_reads_and_composes_anew_at_every_press) {
    const Bitmap left = picture("left.bmp");
    const Bitmap right = picture("right.bmp");
    read_set(write_set("one.plexa", pictures, 1,
                       "[image1]\nmain=left-plexa.bmp\nleft=left.bmp\nright=right.bmp\n"));

    const QRect below =
        testing::child<QListWidget>(&window, "file_listbox")
            ->visualItemRect(testing::child<QListWidget>(&window, "file_listbox")->item(0));
    click(testing::child<QListWidget>(&window, "file_listbox")->viewport(),
          QPoint(below.center().x(), below.bottom() + 20));
    EXPECT_FALSE(window.left_loaded()) << "a press below the last entry shows nothing";
    testing::child<QListWidget>(&window, "file_listbox")->setFocus();
    QTest::keyClick(testing::child<QListWidget>(&window, "file_listbox"), Qt::Key_Down);
    ASSERT_EQ(testing::child<QListWidget>(&window, "file_listbox")->currentRow(), 0);
    EXPECT_FALSE(window.left_loaded()) << "the keyboard only moves the selection";
    EXPECT_TRUE(testing::child<zoom_view>(&window, "main_image")->picture().empty());

    press_entry(0);
    expect_on_show(left, right, composed(left, right));

    click_child(&window, "red_right_correction_button");
    click_child(&window, "cyan_down_correction_button");
    const Bitmap new_left = write_test_picture(pictures + "left.bmp", width, height, 77);
    press_entry(0, Qt::RightButton);
    EXPECT_EQ(window.corrections().red_x_correction, 1);
    const Bitmap expected = composed(new_left, right);
    EXPECT_NE(expected, composed(left, right));
    expect_on_show(new_left, right, expected);
    EXPECT_TRUE(holds_no_picture(files_form->records().at(0))) << "nothing flows back";
}

TEST_F(batch_browser, a_run_entry_shows_what_its_record_holds) {
    const Bitmap left = picture("left.bmp");
    const Bitmap right = picture("right.bmp");
    run_batch({{"left.bmp", "right.bmp"}});
    const Bitmap run_result = composed(left, right);

    // The record holds all three pictures: the files are not needed any more.
    std::filesystem::remove(to_native_path(pictures + "left.bmp"));
    std::filesystem::remove(to_native_path(pictures + "right.bmp"));
    click_child(&window, "red_left_correction_button");
    press_entry(0);
    expect_on_show(left, right, run_result);
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(batch_browser, a_minimal_ram_entry_reads_its_pictures_but_shows_the_runs_result) {
    const Bitmap left = picture("left.bmp");
    const Bitmap right = picture("right.bmp");
    run_batch({{"left.bmp", "right.bmp"}}, true);
    const Bitmap run_result = composed(left, right);
    ASSERT_TRUE(files_form->records().at(0).result_picture);
    ASSERT_FALSE(files_form->records().at(0).left_picture);

    click_child(&window, "red_left_correction_button");
    click_child(&window, "red_left_correction_button");
    const Bitmap new_right = write_test_picture(pictures + "right.bmp", width, height, 88);
    press_entry(0);
    expect_on_show(left, new_right, run_result);
    EXPECT_NE(run_result, composed(left, new_right));
    EXPECT_FALSE(files_form->records().at(0).left_picture) << "nothing flows back";
}

TEST_F(batch_browser, a_missing_left_picture_is_reported_and_the_previous_one_is_used) {
    const Bitmap earlier = picture("earlier.bmp");
    const Bitmap right = picture("right.bmp");
    session.dialogs.choose_picture(pictures + "earlier.bmp");
    click_child(&window, "left_button");
    ASSERT_FALSE(window.right_loaded());
    read_set(write_set("gone.plexa", pictures, 1,
                       "[image1]\nmain=gone-plexa.bmp\nleft=gone.bmp\nright=right.bmp\n"));

    press_entry(0);
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    const message_box_request& box = session.boxes.shown()[0];
    EXPECT_EQ(box.text, "An exception has been raised, more than likely because of lack of memory");
    EXPECT_EQ(box.caption, "Resource error");
    EXPECT_EQ(box.buttons, message_box_buttons::ok);
    EXPECT_EQ(box.icon, message_box_icon::none);
    expect_on_show(earlier, right, composed(earlier, right));
}

TEST_F(batch_browser, save_with_an_empty_table_leaves_the_bar_alone) {
    testing::child<QProgressBar>(&window, "save_progress")->setRange(0, 9);
    testing::child<QProgressBar>(&window, "save_progress")->setValue(4);
    click_child(&window, "save_batch_button");
    EXPECT_EQ(testing::child<QProgressBar>(&window, "save_progress")->maximum(), 9);
    EXPECT_EQ(testing::child<QProgressBar>(&window, "save_progress")->value(), 4);
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(batch_browser, save_writes_the_held_results_and_passes_over_records_without_one) {
    const Bitmap left = picture("left.bmp");
    const Bitmap right = picture("right.bmp");
    run_batch({{"left.bmp", "right.bmp"}});
    const std::string output = pictures + "left-plexa.bmp";
    ASSERT_FALSE(std::filesystem::exists(to_native_path(output)));

    click_child(&window, "save_batch_button");
    EXPECT_EQ(testing::child<QProgressBar>(&window, "save_progress")->minimum(), 0);
    EXPECT_EQ(testing::child<QProgressBar>(&window, "save_progress")->maximum(), 0);
    EXPECT_EQ(testing::child<QProgressBar>(&window, "save_progress")->value(), 0);
    EXPECT_EQ(read_picture_file(output), composed(left, right));

    // A set's records hold no result: nothing is written for them, shown or not.
    const Bitmap other = picture("other.bmp");
    read_set(write_set("set.plexa", pictures, 1,
                       "[image1]\nmain=other-plexa.bmp\nleft=other.bmp\nright=right.bmp\n"));
    press_entry(1);
    click_child(&window, "save_batch_button");
    EXPECT_EQ(testing::child<QProgressBar>(&window, "save_progress")->maximum(), 1);
    EXPECT_EQ(testing::child<QProgressBar>(&window, "save_progress")->value(), 0);
    EXPECT_FALSE(std::filesystem::exists(to_native_path(pictures + "other-plexa.bmp")));
}

TEST_F(batch_browser, save_leaves_the_files_of_a_run_that_kept_nothing_as_they_are) {
    picture("left.bmp");
    picture("right.bmp");
    run_batch({{"left.bmp", "right.bmp"}}, true, true);
    const std::string output = pictures + "left-plexa.bmp";
    write_whole_file(output, "edited since");
    click_child(&window, "save_batch_button");
    EXPECT_EQ(testing::read_whole_file(output), "edited since");
}

TEST_F(batch_browser, a_result_that_cannot_be_written_stops_save_with_the_error) {
    const Bitmap left = picture("left.bmp");
    const Bitmap right = picture("right.bmp");
    const std::string elsewhere = folder("elsewhere");
    write_test_picture(elsewhere + "far.bmp", width, height, 50);
    run_batch({{"left.bmp", "right.bmp"}, {native("../elsewhere/far.bmp"), "right.bmp"}});
    ASSERT_EQ(files_form->records().count(), 2);
    std::filesystem::remove_all(to_native_path(elsewhere));

    click_child(&window, "save_batch_button");
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    EXPECT_EQ(session.boxes.shown()[0].caption, "Plexa");
    EXPECT_EQ(session.boxes.shown()[0].icon, message_box_icon::error);
    EXPECT_EQ(testing::child<QProgressBar>(&window, "save_progress")->value(), 1)
        << "the bar stays where the error stopped it";
    EXPECT_EQ(read_picture_file(pictures + "left-plexa.bmp"), composed(left, right));
}

TEST_F(batch_browser, clear_asks_first_and_then_empties_list_and_table_only) {
    click_child(&window, "clear_batch_button");
    EXPECT_TRUE(session.boxes.shown().empty()) << "an empty table is cleared without asking";

    const Bitmap left = picture("left.bmp");
    const Bitmap right = picture("right.bmp");
    run_batch({{"left.bmp", "right.bmp"}, {"right.bmp", "left.bmp"}});
    press_entry(1);

    session.boxes.answer(message_box_result::cancel);
    click_child(&window, "clear_batch_button");
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    const message_box_request& question = session.boxes.shown()[0];
    EXPECT_EQ(question.text, "Are you sure you want to remove all images?");
    EXPECT_EQ(question.caption, "Delete confirmation");
    EXPECT_EQ(question.buttons, message_box_buttons::ok_cancel);
    EXPECT_EQ(question.icon, message_box_icon::none);
    EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->count(), 2);
    EXPECT_EQ(files_form->records().count(), 2);

    session.boxes.answer(message_box_result::ok);
    click_child(&window, "clear_batch_button");
    EXPECT_EQ(session.boxes.shown().size(), 2u);
    EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->count(), 0);
    EXPECT_EQ(files_form->records().count(), 0);
    expect_on_show(right, left, composed(right, left));
    EXPECT_EQ(texts_of(child<QListWidget>(files_form, "left_list")),
              (std::vector<std::string>{"left.bmp", "right.bmp"}))
        << "the pairing dialog keeps its lists";

    click_child(&window, "clear_batch_button");
    EXPECT_EQ(session.boxes.shown().size(), 2u);

    run_batch({{"left.bmp", "right.bmp"}});
    EXPECT_EQ(entry_records(), std::vector<std::int32_t>{0});
    press_entry(0);
    expect_on_show(left, right, composed(left, right));
}

} // namespace
} // namespace plexa
