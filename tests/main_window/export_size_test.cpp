/*
 * Follows the Export size setting from the large preview's menu or plexa.ini to the written
 * picture. The fixture answers file dialogs in advance, clicks the form's own buttons and compares
 * what comes out with pictures built by calling the picture functions directly. Settings are read
 * when session.windows starts and are looked up in the file after it ends, so the tests reset it
 * before they touch plexa.ini and emplace it to see the values taken up. A menu belongs to the
 * test that asked for it and is released before the windows go.
 */
#include "app/program_windows.h"
#include "compose/area_downscale.h"
#include "main_window/anaglyph_form.h"
#include "picture/picture_file.h"
#include "platform/core/ini_file.h"
#include "test_support.h"
#include "window_test_support.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::click_child;
using testing::plexa_session;

class export_size : public ::testing::Test {
protected:
    // Each answer is queued before the click that asks for it, as the dialog is opened from within
    // the click. The closing click on Create leaves a composed 40 by 30 preview for the tests to
    // work on.
    void load_pair() {
        testing::write_test_picture(file("left.bmp"), 40, 30, 1);
        testing::write_test_picture(file("right.bmp"), 40, 30, 2);
        session.dialogs.choose_picture(file("left.bmp"));
        click_child(anaglyph_form, "left_button");
        session.dialogs.choose_picture(file("right.bmp"));
        click_child(anaglyph_form, "right_button");
        click_child(anaglyph_form, "create_button");
    }

    // The name is taken relative to the session's folder, so naming a subfolder that was not made
    // gives a write that fails.
    void export_as(const std::string& name) {
        session.dialogs.choose_save_name(file(name));
        click_child(anaglyph_form, "save_button");
    }

    std::string file(const std::string& name) const { return session.folder.file(name); }

    std::string readout() const {
        return testing::child<zoom_view>(anaglyph_form, "main_image")->readout().toStdString();
    }

    // The entries of the large preview's Export size menu: their texts, the checked one marked.
    static std::vector<std::string> size_entries(QMenu& menu) {
        std::vector<std::string> texts;
        auto* sizes = menu.findChild<QMenu*>("export_size_menu");
        // A missing submenu is recorded as a failure and gives an empty list, so the caller's
        // comparison fails as well instead of a null pointer being read.
        if (sizes == nullptr) {
            ADD_FAILURE() << "no Export size menu";
            return texts;
        }
        for (const QAction* action : sizes->actions()) {
            texts.push_back((action->isChecked() ? "* " : "") + action->text().toStdString());
        }
        return texts;
    }

    // Matches the whole text of an entry, without the "* " that size_entries puts before a checked
    // one.
    static QAction* size_entry(QMenu& menu, const std::string& text) {
        for (QAction* action : menu.findChild<QMenu*>("export_size_menu")->actions()) {
            if (action->text().toStdString() == text) {
                return action;
            }
        }
        ADD_FAILURE() << "no entry " << text;
        return nullptr;
    }

    // Resetting and emplacing session.windows builds the windows anew, so the tests go through
    // anaglyph_form each time and keep no reference to the form.
    plexa_session session;
};

TEST_F(export_size, the_menu_offers_common_sizes_and_the_choice_is_kept_in_its_own_section) {
    load_pair();
    std::unique_ptr<QMenu> menu(anaglyph_form->main_image_menu(QPoint(5, 5)));
    auto* sizes = menu->findChild<QMenu*>("export_size_menu");
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->title().toStdString(), "Export size");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sizes)->text(QAccessible::Name).toStdString(),
              "Export size");
    EXPECT_EQ(size_entries(*menu),
              (std::vector<std::string>{"* Full size", "Longest side 3840 px",
                                        "Longest side 1920 px", "Longest side 1280 px"}));
    EXPECT_EQ(readout().find("Export"), std::string::npos) << "nothing to tell at full size";

    // Both values are taken before the entry is triggered, so the checks after it can tell that
    // choosing a size alone neither composes again nor alters the full-size result.
    const Bitmap before = anaglyph_form->result_work_image();
    const std::uint64_t compositions = anaglyph_form->compositions_made();
    size_entry(*menu, "Longest side 1920 px")->trigger();
    EXPECT_EQ(anaglyph_form->export_max_side(), 1920);
    EXPECT_EQ(anaglyph_form->pair_options_now().max_side, 1920) << "the batch run's too";
    EXPECT_NE(readout().find("Export  at most 1920 px"), std::string::npos) << readout();
    EXPECT_EQ(anaglyph_form->compositions_made(), compositions) << "the preview is not redone";
    EXPECT_EQ(anaglyph_form->result_work_image(), before);

    // The menu was made by the form, so it is destroyed first; only then are the windows ended,
    // after which the file is read.
    menu.reset();
    session.windows.reset();
    {
        // The block ends this object's life before the windows start again and read the file
        // themselves.
        ini_file settings(file("plexa.ini"));
        EXPECT_EQ(settings.find_integer("export", "max_side"), 1920);
        EXPECT_EQ(settings.find_string("main", "max_side"), std::nullopt);
        EXPECT_EQ(settings.find_string("view", "layout"), std::nullopt) << "others untouched";
        // A size of one's own, written by hand, is taken and listed in its place.
        settings.write_integer("export", "max_side", 2560);
    }
    session.windows.emplace();
    // 2560 is not one of the offered sizes. It appears as an additional entry between 3840 and
    // 1920, and carries the check mark.
    EXPECT_EQ(anaglyph_form->export_max_side(), 2560);
    menu.reset(anaglyph_form->main_image_menu(QPoint(5, 5)));
    EXPECT_EQ(
        size_entries(*menu),
        (std::vector<std::string>{"Full size", "Longest side 3840 px", "* Longest side 2560 px",
                                  "Longest side 1920 px", "Longest side 1280 px"}));
    size_entry(*menu, "Full size")->trigger();
    testing::wait_until_idle();
    EXPECT_EQ(anaglyph_form->export_max_side(), 0);
    menu.reset();
    session.windows.reset();
    // Full size is kept as the number 0. The file held 2560 until now, so a 0 here shows that the
    // old value was overwritten.
    EXPECT_EQ(ini_file(file("plexa.ini")).find_integer("export", "max_side"), 0);
    session.windows.emplace();
}

TEST_F(export_size, export_writes_within_the_size_and_shows_it_is_busy_meanwhile) {
    // Before the windows start: a size a camera-free test can see at work.
    session.windows.reset();
    // The setting is read at start-up, so it has to be in the file before emplace.
    ini_file(file("plexa.ini")).write_integer("export", "max_side", 20);
    session.windows.emplace();
    anaglyph_form->show();
    load_pair();
    ASSERT_EQ(anaglyph_form->export_max_side(), 20);

    // Holds what a user would see at one change of the busy state. It has to be recorded on the
    // spot, because by the time the click returns the export is over and the cursor is back.
    struct busy_moment {
        bool busy;
        bool wait_cursor;
        std::string readout;
    };
    std::vector<busy_moment> moments;
    // A lambda connected without a context object runs inside the emit itself, so the cursor and
    // the readout are sampled at the very moment of the change.
    QObject::connect(anaglyph_form, &Tanaglyph_form::busy_changed, [&](bool busy) {
        const QCursor* cursor = QApplication::overrideCursor();
        moments.push_back(
            {busy, cursor != nullptr && cursor->shape() == Qt::WaitCursor, readout()});
    });
    export_as("small.png");
    const Bitmap written = read_picture_file(file("small.png"));
    Bitmap want;
    // The longest side of 40 is brought to 20, which halves both sides: 40 by 30 becomes 20 by 15.
    area_downscale(anaglyph_form->result_work_image(), {20, 15}, want);
    EXPECT_EQ(written, want);
    EXPECT_EQ(testing::child<zoom_view>(anaglyph_form, "main_image")->picture().width(), 40)
        << "the preview stays full size";

    // One change to busy and one back. This is an ASSERT because the lines below index both
    // moments.
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_TRUE(moments[0].busy);
    EXPECT_TRUE(moments[0].wait_cursor);
    EXPECT_NE(moments[0].readout.find("Writing small.png\u2026"), std::string::npos)
        << moments[0].readout;
    EXPECT_FALSE(moments[1].busy);
    EXPECT_FALSE(moments[1].wait_cursor);
    EXPECT_EQ(moments[1].readout.find("Writing"), std::string::npos) << moments[1].readout;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A write that fails takes the busy state down before its error is told.
    moments.clear();
    // Earlier boxes are forgotten so that the count of one below can only be the error of this
    // export.
    session.boxes.forget();
    export_as("no-such-folder/x.png");
    ASSERT_EQ(session.boxes.shown().size(), 1u);
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_FALSE(moments[1].busy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(readout().find("Writing"), std::string::npos) << readout();
}

// Interleaved rows shrunk whole would mix the eyes: under an Export size the preview is composed
// from the views shrunk first, and is what Export writes.
TEST_F(export_size, an_interleaved_preview_is_composed_at_the_size_export_writes) {
    session.windows.reset();
    {
        ini_file settings(file("plexa.ini"));
        settings.write_integer("export", "max_side", 20);
        settings.write_string("view", "layout", "rows");
    }
    session.windows.emplace();
    anaglyph_form->show();
    load_pair();
    ASSERT_EQ(anaglyph_form->layout(), viewing_layout::rows);
    Bitmap views;
    layer_corrections none;
    const Bitmap left = read_picture_file(file("left.bmp"));
    const Bitmap right = read_picture_file(file("right.bmp"));
    // The expected picture is built in two steps: the views are composed side by side at full
    // size, then each is shrunk to 20 by 15 and only afterwards interleaved into rows.
    compose_view(left, right, none, views,
                 {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::side_by_side});
    Bitmap want;
    lay_out_shrunk_views(views, {20, 15}, viewing_layout::rows, want);
    // Unlike the anaglyph in the test before, the preview itself is at the export size here.
    EXPECT_EQ(testing::child<zoom_view>(anaglyph_form, "main_image")->picture(), want);
    export_as("rows.png");
    EXPECT_EQ(read_picture_file(file("rows.png")), want);

    std::unique_ptr<QMenu> menu(anaglyph_form->main_image_menu(QPoint(5, 5)));
    // With an interleaved layout a change of size does compose again, so the test waits for that
    // to finish before it looks at the picture.
    size_entry(*menu, "Full size")->trigger();
    testing::wait_until_idle();
    Bitmap full;
    compose_view(left, right, none, full,
                 {anaglyph_glasses::red_cyan, colour_method::colour, viewing_layout::rows});
    EXPECT_EQ(testing::child<zoom_view>(anaglyph_form, "main_image")->picture(), full)
        << "composed again at full size";
    menu.reset();
    session.windows.reset();
    session.windows.emplace();
}

} // namespace
} // namespace plexa
