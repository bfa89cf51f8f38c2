#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "pairing_dialog/files_test_support.h"
#include "picture/picture_file.h"
#include "platform/core/ini_file.h"
#include "platform/core/native_path.h"
#include "sets/set_file.h"
#include "platform/window/application.h"
#include "platform/window/image_view.h"
#include "platform/window/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::anaglyph_of;
using testing::browser_entries;
using testing::browser_entry;
using testing::child;
using testing::make_folder;
using testing::picture_files;
using testing::plexa_session;

bool exists(const std::string& path) {
    return std::filesystem::exists(to_native_path(path));
}

// A session whose pairing dialog is on show with `pairs` pairs l1/r1, l2/r2, ... in its left and
// right lists, left pictures in "left", right ones in "right".
struct batch_session {
    explicit batch_session(int pairs, int extra_lefts = 0) {
        left_folder = make_folder(session, "left");
        right_folder = make_folder(session, "right");
        for (int i = 1; i <= pairs + extra_lefts; ++i) {
            lefts.push_back(files.add(left_folder, "l" + std::to_string(i) + ".bmp"));
        }
        for (int i = 1; i <= pairs; ++i) {
            rights.push_back(files.add(right_folder, "r" + std::to_string(i) + ".bmp"));
        }
        files_form->set_lists(lefts, {}, rights);
        files_form->show();
        testing::process_events();
    }

    std::string set_file() const { return session.folder.file("last-set.plexa"); }

    void process() { testing::run_batch(); }

    // Sections image1 .. image<up_to> of the set file as they stand, whatever its count says.
    std::vector<set_entry> set_sections(int up_to) const {
        const ini_file set(set_file());
        std::vector<set_entry> sections;
        for (int i = 1; i <= up_to; ++i) {
            const std::string name = "image" + std::to_string(i);
            sections.push_back({set.read_string(name, "main", "-"),
                                set.read_string(name, "left", "-"),
                                set.read_string(name, "right", "-")});
        }
        return sections;
    }
    std::int32_t set_count() const {
        return ini_file(set_file()).read_integer("main", "count", -1);
    }
    std::string set_folder() const { return ini_file(set_file()).read_string("main", "path", "-"); }

    // The section a run writes for pair i (from 1).
    static set_entry section_of_pair(int i) {
        const std::string n = std::to_string(i);
        return {"l" + n + "-plexa.bmp", "l" + n + ".bmp", "r" + n + ".bmp"};
    }

    plexa_session session;
    std::string left_folder;
    std::string right_folder;
    picture_files files;
    std::vector<std::string> lefts;
    std::vector<std::string> rights;
};

std::vector<set_entry> sections_of_pairs(int first, int last) {
    std::vector<set_entry> sections;
    for (int i = first; i <= last; ++i) {
        sections.push_back(batch_session::section_of_pair(i));
    }
    return sections;
}

bool bar_full() {
    return child<QProgressBar>(files_form, "process_progress")->value() ==
           child<QProgressBar>(files_form, "process_progress")->maximum();
}

void expect_resource_error(const message_box_request& box) {
    EXPECT_EQ(box.text, "An exception has been raised, more than likely because of lack of memory");
    EXPECT_EQ(box.caption, "Resource error");
}

// Records made earlier (a set read, an earlier run) keep their places and entries; the run's
// records come after them, and its set file lists only its own pairs.
TEST(batch_run, composes_every_pair_lists_it_and_writes_the_set) {
    for (const int records_before : {0, 2}) {
        SCOPED_TRACE(::testing::Message() << records_before << " records before");
        batch_session batch(3);
        std::vector<browser_entry> expected_entries;
        if (records_before > 0) {
            std::string set = "[main]\npath=" + batch.left_folder +
                              "\ncount=" + std::to_string(records_before) + "\n";
            for (int i = 0; i < records_before; ++i) {
                set += "[image" + std::to_string(i + 1) +
                       "]\nmain=old-plexa.bmp\nleft=old_l.bmp\nright=old_r.bmp\n";
                expected_entries.push_back({"old-plexa.bmp", i});
            }
            const std::string older_set = batch.session.folder.file("older.plexa");
            testing::write_whole_file(older_set, set);
            batch.session.dialogs.choose_file(older_set);
            // The set buttons show in batch mode.
            testing::click_child(anaglyph_form, "mode_button");
            testing::click_child(anaglyph_form, "plexa_button");
            ASSERT_EQ(browser_entries(), expected_entries);
        }

        batch.process();

        EXPECT_TRUE(batch.session.boxes.shown().empty());
        EXPECT_FALSE(files_form->isVisible());
        EXPECT_FALSE(files_form->processing());
        EXPECT_TRUE(bar_full());
        ASSERT_EQ(files_form->records().count(), records_before + 3);
        for (int i = 0; i < 3; ++i) {
            const image_record& record = files_form->records().at(records_before + i);
            EXPECT_EQ(record.left_folder + record.left_name, batch.lefts[i]);
            EXPECT_EQ(record.right_folder + record.right_name, batch.rights[i]);
            ASSERT_NE(record.result_picture, nullptr);
            EXPECT_EQ(*record.result_picture,
                      anaglyph_of(batch.files[batch.lefts[i]], batch.files[batch.rights[i]]));
            EXPECT_TRUE(record.left_picture && record.right_picture) << "both boxes are off";
            expected_entries.push_back({"l" + std::to_string(i + 1) + ".bmp", records_before + i});
        }
        EXPECT_EQ(browser_entries(), expected_entries);
        EXPECT_EQ(testing::child<zoom_view>(anaglyph_form, "main_image")->picture(),
                  *files_form->records().at(files_form->records().count() - 1).result_picture);

        EXPECT_EQ(batch.set_folder(), batch.left_folder);
        EXPECT_EQ(batch.set_count(), 3);
        EXPECT_EQ(batch.set_sections(3), sections_of_pairs(1, 3));
        EXPECT_EQ(files_form->lists().left_paths, batch.lefts)
            << "a run leaves the lists as they are";
        EXPECT_EQ(files_form->lists().right_paths, batch.rights);
    }
}

TEST(batch_run, a_picture_that_does_not_load_ends_the_run_at_its_pair) {
    batch_session batch(3);
    std::filesystem::remove(to_native_path(batch.rights[1]));

    batch.process();

    ASSERT_EQ(batch.session.boxes.shown().size(), 1u);
    expect_resource_error(batch.session.boxes.shown()[0]);
    ASSERT_EQ(files_form->records().count(), 2);
    const image_record& failed = files_form->records().at(1);
    EXPECT_EQ(failed.right_name, "r2.bmp");
    ASSERT_NE(failed.left_picture, nullptr);
    EXPECT_EQ(*failed.left_picture, batch.files[batch.lefts[1]]);
    ASSERT_NE(failed.right_picture, nullptr);
    EXPECT_TRUE(failed.right_picture->empty());
    EXPECT_EQ(failed.result_picture, nullptr);
    EXPECT_EQ(browser_entries(), (std::vector<browser_entry>{{"l1.bmp", 0}}));
    EXPECT_EQ(batch.set_count(), 1);
    EXPECT_EQ(batch.set_sections(2),
              (std::vector<set_entry>{batch_session::section_of_pair(1), {"-", "-", "-"}}));
    EXPECT_TRUE(bar_full());
    EXPECT_FALSE(files_form->isVisible());
}

// Boxes opened without waiting, answered when the test says; a box shown the modal way fails.
class held_boxes : public message_box_service {
public:
    held_boxes() : previous_(&message_boxes()) { replace_message_boxes(this); }
    ~held_boxes() override { replace_message_boxes(previous_); }

    message_box_result show(const message_box_request& request) override {
        ADD_FAILURE() << "a box waited inside a handler: " << request.text;
        return message_box_result::ok;
    }
    void open(const message_box_request& request, message_box_answer answered) override {
        opened.push_back(request);
        answer_ = std::move(answered);
    }
    void answer() { std::exchange(answer_, {})(message_box_result::ok); }

    std::vector<message_box_request> opened;

private:
    message_box_service* previous_;
    message_box_answer answer_;
};

// The box of a picture that does not load is opened and answered from the event loop: the
// windows go on taking events meanwhile, and the run ends only once it is answered.
TEST(batch_run, waits_for_the_answer_to_a_load_failure_without_holding_the_windows) {
    batch_session batch(3);
    std::filesystem::remove(to_native_path(batch.rights[1]));
    held_boxes boxes;

    testing::click(child<QPushButton>(files_form, "process_button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.opened.empty(); }, 30000));
    QTest::qWait(100);
    EXPECT_TRUE(files_form->processing()) << "the run waits for the answer";
    EXPECT_EQ(files_form->records().count(), 2);
    ASSERT_EQ(boxes.opened.size(), 1u);
    expect_resource_error(boxes.opened[0]);

    boxes.answer();
    EXPECT_TRUE(QTest::qWaitFor([] { return !files_form->processing(); }, 30000));
    EXPECT_EQ(batch.set_count(), 1);
    EXPECT_FALSE(files_form->isVisible());
}

// The main window's boxes open without waiting too: the run goes on while they are open, and
// Clear empties the table only once it is answered.
TEST(batch_run, the_main_windows_boxes_during_a_run_do_not_hold_it) {
    batch_session batch(3);
    held_boxes boxes;
    testing::at_next_pending_step([] {
        anaglyph_form->show_shortcuts();
        anaglyph_form->clear_batch_buttonClick();
    });

    batch.process();

    ASSERT_EQ(boxes.opened.size(), 2u);
    EXPECT_EQ(boxes.opened[1].caption, "Delete confirmation");
    EXPECT_EQ(files_form->records().count(), 3) << "nothing is cleared before the answer";
    boxes.answer();
    EXPECT_EQ(files_form->records().count(), 0);
}

// Starts the run and waits for the one box opened during it: the run holds for the answer,
// having taken no pair since the box was asked for (when `records_when_told` were done).
void run_until_a_box_opens(const held_boxes& boxes, const std::int32_t& records_when_told) {
    testing::click(child<QPushButton>(files_form, "process_button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.opened.empty(); }, 30000));
    QTest::qWait(100);
    EXPECT_TRUE(files_form->processing()) << "the run waits for the answer";
    EXPECT_EQ(files_form->records().count(), records_when_told);
    ASSERT_EQ(boxes.opened.size(), 1u);
}

// A picture the browser cannot read again while a run goes on is told the dialog's way, without
// waiting: the run takes no pair until the box is answered, as with its own boxes.
TEST(batch_run, a_load_failure_told_during_the_run_waits_for_its_answer_without_holding_it) {
    batch_session batch(3);
    held_boxes boxes;
    const std::string missing = batch.left_folder + "gone.bmp";
    std::exception_ptr failure;
    try {
        read_picture_file(missing);
    } catch (...) {
        failure = std::current_exception();
    }
    std::int32_t records_when_told = -1;
    testing::at_next_pending_step([&] {
        records_when_told = files_form->records().count();
        files_form->report_load_failure(missing, failure);
    });

    ASSERT_NO_FATAL_FAILURE(run_until_a_box_opens(boxes, records_when_told));
    expect_resource_error(boxes.opened[0]);
    EXPECT_EQ(boxes.opened[0].detail, missing + "\n" + testing::reading_failure(missing));

    boxes.answer();
    EXPECT_TRUE(QTest::qWaitFor([] { return !files_form->processing(); }, 30000));
    EXPECT_EQ(files_form->records().count(), 3);
    EXPECT_EQ(batch.set_count(), 3);
    EXPECT_EQ(boxes.opened.size(), 1u);
}

// An error of the dialog's own handlers while a run goes on (here a picture to preview that has
// gone) opens the default error box without waiting; the run waits for the answer.
TEST(batch_run, an_error_of_a_press_during_the_run_opens_its_box_without_waiting) {
    batch_session batch(3, 1);
    std::filesystem::remove(to_native_path(batch.lefts[3]));
    held_boxes boxes;
    QListWidget* lefts = child<QListWidget>(files_form, "left_list");
    std::int32_t records_when_told = -1;
    testing::at_next_pending_step([&] {
        records_when_told = files_form->records().count();
        QTest::mouseClick(lefts->viewport(), Qt::LeftButton, Qt::NoModifier,
                          lefts->visualItemRect(lefts->item(3)).center());
    });

    ASSERT_NO_FATAL_FAILURE(run_until_a_box_opens(boxes, records_when_told));
    EXPECT_EQ(boxes.opened[0].caption, "Plexa");
    EXPECT_EQ(boxes.opened[0].icon, message_box_icon::error);
    EXPECT_EQ(boxes.opened[0].text, error_box_text(testing::reading_failure(batch.lefts[3])));
    EXPECT_EQ(files_form->lists().left_selected, -1) << "a preview that fails arms nothing";

    boxes.answer();
    EXPECT_TRUE(QTest::qWaitFor([] { return !files_form->processing(); }, 30000));
    EXPECT_EQ(files_form->records().count(), 3);
    EXPECT_EQ(batch.set_count(), 3);
}

// Cancel acts between two pairs: the run notices it once the next pair is made, which keeps
// its record but gets no section and no entry. Cancelled while the only pair is made, the run
// has nothing left to skip.
TEST(batch_run, cancel_stops_after_the_next_pair_and_leaves_the_dialog_open) {
    const struct {
        int pairs;
        int records;
        int sections;
    } cases[] = {{3, 2, 1}, {1, 1, 1}};
    for (const auto& each : cases) {
        SCOPED_TRACE(::testing::Message() << each.pairs << " pairs");
        batch_session batch(each.pairs);
        testing::at_next_pending_step(
            [] { testing::click_only(child<QPushButton>(files_form, "reset_button")); });

        batch.process();

        EXPECT_TRUE(files_form->isVisible());
        EXPECT_FALSE(files_form->processing());
        EXPECT_TRUE(files_form->abort_requested());
        EXPECT_TRUE(bar_full());
        EXPECT_EQ(files_form->records().count(), each.records);
        EXPECT_EQ(static_cast<int>(browser_entries().size()), each.sections);
        EXPECT_EQ(batch.set_count(), each.sections);
        EXPECT_EQ(batch.set_sections(each.sections + 1)[each.sections], (set_entry{"-", "-", "-"}));

        testing::click(child<QPushButton>(files_form, "reset_button"));
        EXPECT_FALSE(files_form->isVisible()) << "a second Cancel, after the run, hides";
    }
}

TEST(batch_run, closing_the_main_window_during_a_run_asks_first) {
    for (const auto answer : {message_box_result::cancel, message_box_result::ok}) {
        const bool ok = answer == message_box_result::ok;
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        batch_session batch(3);
        batch.session.boxes.answer(answer);
        testing::at_next_pending_step([] { anaglyph_form->close(); });

        batch.process();

        ASSERT_EQ(batch.session.boxes.shown().size(), 1u);
        EXPECT_EQ(batch.session.boxes.shown()[0].caption, "Abort");
        EXPECT_FALSE(files_form->processing());
        EXPECT_EQ(quit_requested(), ok);
        EXPECT_EQ(anaglyph_form->isVisible(), !ok);
        // After OK the run stops like after Cancel; otherwise it goes on to its end.
        EXPECT_EQ(files_form->records().count(), ok ? 2 : 3);
        EXPECT_EQ(batch.set_count(), ok ? 1 : 3);
        EXPECT_EQ(files_form->isVisible(), ok);
    }
}

// The program's own loop: after OK in the close question it ends, and before the program goes
// the stopped run finishes its set file.
TEST(batch_run, after_ok_the_program_ends_and_the_run_finishes_first) {
    batch_session batch(3);
    batch.session.boxes.answer(message_box_result::ok);
    QTimer::singleShot(0, qApp, [&] {
        testing::at_next_pending_step([] { anaglyph_form->close(); });
        testing::click(child<QPushButton>(files_form, "process_button"));
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quit_requested());
    files_form->wait_for_run_end(); // as the program does before it destroys its windows
    EXPECT_FALSE(files_form->processing());
    EXPECT_EQ(files_form->records().count(), 2);
    EXPECT_EQ(batch.set_count(), 1);
}

TEST(batch_run, sections_of_an_older_longer_set_stay_above_the_new_count) {
    batch_session batch(3);
    std::string older = "[main]\npath=/old/\ncount=9\n";
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        older += "[image" + n + "]\nmain=o" + n + "-plexa.bmp\nleft=o" + n + ".bmp\nright=q" + n +
                 ".bmp\n";
    }
    testing::write_whole_file(batch.set_file(), older);

    batch.process();

    EXPECT_EQ(batch.set_count(), 3);
    EXPECT_EQ(batch.set_folder(), batch.left_folder);
    const std::vector<set_entry> sections = batch.set_sections(9);
    EXPECT_EQ(std::vector<set_entry>(sections.begin(), sections.begin() + 3),
              sections_of_pairs(1, 3));
    for (int i = 4; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(sections[i - 1],
                  (set_entry{"o" + n + "-plexa.bmp", "o" + n + ".bmp", "q" + n + ".bmp"}));
    }
    EXPECT_EQ(read_set_file(batch.set_file(), "").entries.size(), 3u);
}

TEST(batch_run, the_two_boxes_free_and_save_as_they_say) {
    const struct {
        bool save;
        bool result_held;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.save ? "minimal RAM, save" : "minimal RAM only");
        batch_session batch(2);
        child<QCheckBox>(files_form, "ram_check")->setChecked(true);
        child<QCheckBox>(files_form, "save_check")->setChecked(each.save);

        batch.process();

        ASSERT_EQ(files_form->records().count(), 2);
        for (int i = 0; i < 2; ++i) {
            const image_record& record = files_form->records().at(i);
            EXPECT_EQ(record.left_picture, nullptr);
            EXPECT_EQ(record.right_picture, nullptr);
            EXPECT_EQ(record.result_picture != nullptr, each.result_held);
            const Bitmap expected =
                anaglyph_of(batch.files[batch.lefts[i]], batch.files[batch.rights[i]]);
            const std::string output =
                batch.left_folder + "l" + std::to_string(i + 1) + "-plexa.bmp";
            ASSERT_EQ(exists(output), each.save);
            if (each.save) {
                EXPECT_EQ(read_picture_file(output), expected);
            }
        }
        EXPECT_FALSE(exists(batch.right_folder + "l1-plexa.bmp"));
        EXPECT_EQ(batch.set_count(), 2);
    }
}

// Past the memory budget (a megabyte here, from the settings file) the oldest records let their
// pictures go; pressed in the browser, such a pair shows what it was made of, read again.
TEST(batch_run, past_its_memory_budget_the_oldest_records_let_go_and_show_the_same_pictures) {
    constexpr int pairs = 10;
    batch_session batch(0);
    testing::write_whole_file(batch.session.folder.file("plexa.ini"), "[batch]\nmemory_mb=1\n");
    files_form->FormCreate();
    std::vector<Bitmap> lefts;
    std::vector<Bitmap> rights;
    for (int i = 1; i <= pairs; ++i) {
        const std::string n = std::to_string(i);
        batch.lefts.push_back(batch.left_folder + "l" + n + ".bmp");
        batch.rights.push_back(batch.right_folder + "r" + n + ".bmp");
        // A pair takes about 135 kB with its anaglyph: the megabyte holds a few of them.
        lefts.push_back(testing::write_test_picture(batch.lefts.back(), 150, 100, 2 * i));
        rights.push_back(testing::write_test_picture(batch.rights.back(), 150, 100, 2 * i + 1));
    }
    files_form->set_lists(batch.lefts, {}, batch.rights);
    child<QCheckBox>(files_form, "save_check")->setChecked(true);
    batch.process();

    const record_table& records = files_form->records();
    ASSERT_EQ(records.count(), pairs);
    EXPECT_EQ(records.picture_budget(), std::uint64_t{1} << 20);
    EXPECT_LE(records.held_picture_bytes(), records.picture_budget());
    const auto holds_none = [](const image_record& record) {
        return !record.left_picture && !record.right_picture && !record.result_picture;
    };
    EXPECT_TRUE(holds_none(records.at(0))) << "the oldest let go";
    const image_record& newest = records.at(pairs - 1);
    ASSERT_TRUE(newest.left_picture && newest.right_picture && newest.result_picture)
        << "the newest keeps its pictures";
    EXPECT_EQ(*newest.left_picture, lefts.back());

    testing::click_child(anaglyph_form, "mode_button"); // the browser is shown in batch mode
    QListWidget* browser = testing::child<QListWidget>(anaglyph_form, "file_listbox");
    testing::click(browser->viewport(), browser->visualItemRect(browser->item(0)).center());
    testing::wait_until_idle();
    EXPECT_EQ(anaglyph_form->left_work_image(), lefts[0]);
    EXPECT_EQ(anaglyph_form->right_work_image(), rights[0]);
    EXPECT_EQ(anaglyph_form->result_work_image(), anaglyph_of(lefts[0], rights[0]));
    EXPECT_TRUE(holds_none(records.at(0))) << "what is shown again is not kept";
}

TEST(batch_run, only_complete_pairs_are_processed) {
    batch_session batch(2, 1);
    batch.process();
    EXPECT_EQ(files_form->records().count(), 2);
    EXPECT_EQ(browser_entries(), (std::vector<browser_entry>{{"l1.bmp", 0}, {"l2.bmp", 1}}));
    EXPECT_EQ(batch.set_count(), 2);
    EXPECT_TRUE(batch.session.boxes.shown().empty());
    EXPECT_FALSE(files_form->isVisible());
}

TEST(batch_run, without_a_complete_pair_nothing_happens) {
    batch_session batch(0, 2);
    batch.process();
    EXPECT_EQ(files_form->records().count(), 0);
    EXPECT_TRUE(browser_entries().empty());
    EXPECT_FALSE(exists(batch.set_file()));
    EXPECT_TRUE(batch.session.boxes.shown().empty());
    EXPECT_TRUE(files_form->isVisible());
    EXPECT_FALSE(files_form->processing());
}

// Process is pressed again and choosing new pictures empties the lists, both in the middle of
// the run: the run goes on with the pairs it started with, once.
TEST(batch_run, works_on_the_pairs_it_started_with_and_ignores_a_second_process) {
    batch_session batch(3);
    batch.session.dialogs.cancel_pictures();
    testing::at_next_pending_step([&] {
        testing::click_only(child<QPushButton>(files_form, "process_button"));
        EXPECT_FALSE(files_form->select_files(batch.left_folder, "*.bmp"));
    });

    batch.process();

    EXPECT_TRUE(files_form->lists().left_paths.empty());
    EXPECT_EQ(files_form->records().count(), 3);
    EXPECT_EQ(browser_entries(),
              (std::vector<browser_entry>{{"l1.bmp", 0}, {"l2.bmp", 1}, {"l3.bmp", 2}}));
    EXPECT_EQ(batch.set_sections(3), sections_of_pairs(1, 3));
    EXPECT_EQ(batch.set_count(), 3);
    EXPECT_TRUE(batch.session.boxes.shown().empty());
}

// The browser's Clear empties the table and the list between two pairs: the pair whose
// record went with it keeps its section but gets no entry, and the run's next records start
// again from index 0.
TEST(batch_run, goes_on_after_the_table_is_emptied_in_the_middle) {
    // The question opens without waiting, so the run goes on while it is open; this user
    // answers OK before the next pair comes.
    struct answered_at_once : message_box_service {
        message_box_result show(const message_box_request&) override {
            return message_box_result::ok;
        }
        void open(const message_box_request& request, message_box_answer answered) override {
            answered(show(request));
        }
    };
    batch_session batch(3);
    testing::at_next_pending_step([] {
        answered_at_once user;
        message_box_service& before = message_boxes();
        replace_message_boxes(&user);
        anaglyph_form->clear_batch_buttonClick();
        replace_message_boxes(&before);
    });

    batch.process();

    EXPECT_EQ(files_form->records().count(), 2);
    EXPECT_EQ(files_form->records().at(0).left_name, "l2.bmp");
    EXPECT_EQ(browser_entries(), (std::vector<browser_entry>{{"l2.bmp", 0}, {"l3.bmp", 1}}));
    EXPECT_EQ(batch.set_sections(3), sections_of_pairs(1, 3));
    EXPECT_EQ(batch.set_count(), 3);
}

// An error the run does not catch still ends the run properly (flag cleared, count of the
// sections written, file released) before the default error box shows it.
TEST(batch_run, an_error_it_does_not_catch_still_finishes_the_set_file) {
    {
        SCOPED_TRACE("an anaglyph that cannot be written");
        batch_session batch(3);
        child<QCheckBox>(files_form, "save_check")->setChecked(true);
        std::filesystem::create_directory(to_native_path(batch.left_folder + "l2-plexa.bmp"));

        batch.process();

        ASSERT_EQ(batch.session.boxes.shown().size(), 1u);
        EXPECT_EQ(batch.session.boxes.shown()[0].caption, "Plexa");
        EXPECT_EQ(batch.session.boxes.shown()[0].icon, message_box_icon::error);
        EXPECT_FALSE(files_form->processing());
        EXPECT_EQ(files_form->records().count(), 1);
        EXPECT_EQ(browser_entries(), (std::vector<browser_entry>{{"l1.bmp", 0}}));
        EXPECT_EQ(batch.set_count(), 1);
        EXPECT_TRUE(files_form->isVisible());
        testing::click(child<QPushButton>(files_form, "reset_button"));
        EXPECT_FALSE(files_form->isVisible()) << "no run is under way any more";
    }
    {
        SCOPED_TRACE("a set file that cannot be written");
        batch_session batch(2);
        std::filesystem::create_directory(to_native_path(batch.set_file()));

        batch.process();

        ASSERT_EQ(batch.session.boxes.shown().size(), 1u);
        EXPECT_EQ(batch.session.boxes.shown()[0].text,
                  "Unable to write to " + batch.set_file() + ".");
        EXPECT_EQ(batch.session.boxes.shown()[0].detail,
                  "Unable to write to " + batch.set_file() + ": Is a directory");
        EXPECT_FALSE(files_form->processing());
        EXPECT_EQ(files_form->records().count(), 1);
        EXPECT_TRUE(browser_entries().empty());
    }
}

// Every pair goes through the window's composer, which rebases the corrections: a later Create,
// nudge or run starts from what the last composed pair left, also when its anaglyph could not
// be written. These corrections crop two rows from a first composition, one from a rebased one.
TEST(batch_run, leaves_the_window_with_the_corrections_its_last_composition_left) {
    const layer_corrections given{0, 1, 0, 2};
    const layer_corrections rebased = rebased_corrections(given);
    ASSERT_NE(rebased, given);
    constexpr std::int32_t first_height = testing::picture_files::picture_height - 2;
    constexpr std::int32_t later_height = testing::picture_files::picture_height - 1;
    const auto result_height = [](int record) {
        const image_record& made = files_form->records().at(record);
        return made.result_picture ? made.result_picture->height() : -1;
    };
    {
        SCOPED_TRACE("two runs");
        batch_session batch(2);
        anaglyph_form->set_corrections(given);
        batch.process();
        EXPECT_EQ(anaglyph_form->corrections(), rebased);
        EXPECT_EQ(result_height(0), first_height);
        EXPECT_EQ(result_height(1), later_height);

        files_form->show();
        batch.process();
        ASSERT_EQ(files_form->records().count(), 4);
        EXPECT_EQ(result_height(2), later_height) << "the second run starts where the first ended";
        EXPECT_EQ(anaglyph_form->corrections(), rebased);
    }
    {
        SCOPED_TRACE("the only anaglyph cannot be written");
        batch_session batch(1);
        child<QCheckBox>(files_form, "save_check")->setChecked(true);
        std::filesystem::create_directory(to_native_path(batch.left_folder + "l1-plexa.bmp"));
        anaglyph_form->set_corrections(given);
        batch.process();
        EXPECT_EQ(batch.session.boxes.shown().size(), 1u);
        EXPECT_EQ(anaglyph_form->corrections(), rebased);
        EXPECT_EQ(testing::child<zoom_view>(anaglyph_form, "main_image")->picture().height(),
                  first_height);
    }
}

// A run killed after any pair leaves a set listing exactly the pairs it finished, also over an
// earlier run's longer set, which stays as it was until the run's first pair is in: what the
// file lists is checked each time the run lets pending events through.
TEST(batch_run, between_pairs_the_set_lists_exactly_the_pairs_done) {
    batch_session batch(3);
    std::string older = "[main]\npath=" + batch.left_folder + "\ncount=6\n";
    std::vector<set_entry> older_entries;
    for (int n = 1; n <= 6; ++n) {
        const auto name = "old" + std::to_string(n);
        older_entries.push_back({name + "-plexa.bmp", name + ".bmp", name + "r.bmp"});
        older += "[image" + std::to_string(n) + "]\nmain=" + name + "-plexa.bmp\nleft=" + name +
                 ".bmp\nright=" + name + "r.bmp\n";
    }
    testing::write_whole_file(batch.set_file(), older);
    std::vector<std::vector<set_entry>> listed;
    const std::function<void()> look = [&] {
        if (!files_form->processing()) {
            return;
        }
        const auto entries = read_set_file(batch.set_file(), anaglyph_form->program_folder()).entries;
        if (listed.empty() || listed.back() != entries) {
            listed.push_back(entries);
        }
        testing::at_next_pending_step(look);
    };
    testing::at_next_pending_step(look);

    batch.process();

    // What a look finds is one of these, in this order. How many pairs finish between two looks
    // depends on how busy the machine is, so a look may find a later one than the next.
    std::vector<std::vector<set_entry>> possible{older_entries};
    for (int done = 1; done <= 3; ++done) {
        possible.push_back(sections_of_pairs(1, done));
    }
    auto next_possible = possible.begin();
    for (const auto& entries : listed) {
        next_possible = std::find(next_possible, possible.end(), entries);
        ASSERT_NE(next_possible, possible.end())
            << "a look found a set that lists other pairs than the ones done, or went back";
        ++next_possible;
    }
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(read_set_file(batch.set_file(), anaglyph_form->program_folder()).entries, sections_of_pairs(1, 3));
}

} // namespace
} // namespace plexa
