#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "pairing_dialog/files_test_support.h"
#include "platform/core/native_path.h"
#include "test_support.h"
#include "platform/window/application.h"
#include "platform/window/image_view.h"
#include "window_test_support.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::child;
using testing::plexa_session;

using testing::native;

TEST(anaglyph_start, the_load_folder_comes_from_the_first_argument_or_the_programs_folder) {
    const struct {
        std::vector<std::string> arguments;
        std::string load_folder; // "<program>" stands for the program's folder
    } cases[] = {
        {{}, "<program>"},
        {{native("/home/ann/pairs/left.bmp")}, native("/home/ann/pairs/")},
        {{native("/home/ann/pairs/left.bmp"), native("/elsewhere/x.bmp")},
         native("/home/ann/pairs/")},
        {{"left.bmp"}, ""}, // a bare name has no folder, and that is no error
    };
    for (const auto& each : cases) {
        plexa_session session(each.arguments);
        const std::string program = to_utf8(session.folder.path()) + path_separator;
        EXPECT_EQ(anaglyph_form->program_folder(), program);
        EXPECT_EQ(anaglyph_form->load_folder(),
                  each.load_folder == "<program>" ? program : each.load_folder);
        EXPECT_TRUE(session.boxes.shown().empty());
    }
}

TEST(anaglyph_start, both_windows_exist_with_the_main_one_shown_in_its_first_state) {
    plexa_session session;
    ASSERT_NE(anaglyph_form.get(), nullptr);
    ASSERT_NE(files_form.get(), nullptr);
    EXPECT_TRUE(anaglyph_form->isVisible());
    EXPECT_FALSE(files_form->isVisible());
    EXPECT_FALSE(files_form->processing());
    EXPECT_FALSE(files_form->abort_requested());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Plexa");
    EXPECT_EQ(anaglyph_form->windowTitle(), "anaglyph_form");

    const Tanaglyph_form& window = *anaglyph_form;
    EXPECT_FALSE(window.left_loaded());
    EXPECT_FALSE(window.right_loaded());
    EXPECT_TRUE(window.left_work_image().empty());
    EXPECT_TRUE(window.right_work_image().empty());
    EXPECT_TRUE(window.result_work_image().empty());
    EXPECT_EQ(window.corrections().red_x_correction, 0);
    EXPECT_EQ(window.corrections().red_y_correction, 0);
    EXPECT_EQ(window.corrections().cyan_x_correction, 0);
    EXPECT_EQ(window.corrections().cyan_y_correction, 0);
    EXPECT_FALSE(window.batch_mode());
    EXPECT_FALSE(window.resizing());
    EXPECT_FALSE(testing::child<QFrame>(&window, "file_panel")->isVisible());
    EXPECT_FALSE(testing::child<QFrame>(&window, "progress_panel")->isVisible());
}

// The parts no layout pass moves stay where they were designed, with their captions in bold
// or their glyphs.
TEST(anaglyph_start, components_stand_at_their_designed_places) {
    plexa_session session;
    const struct {
        const char* name;
        const char* parent;
        QRect place;
        const char* caption; // nullptr for a glyph or no caption
    } components[] = {
        {"left_button", "control_panel", {8, 14, 59, 25}, "Left"},
        {"right_button", "control_panel", {80, 14, 59, 25}, "Right"},
        {"swap_button", "control_panel", {160, 14, 59, 25}, "Swap"},
        {"create_button", "control_panel", {232, 14, 59, 25}, "Create"},
        {"save_button", "control_panel", {304, 14, 59, 25}, "Export"},
        {"red_up_correction_button", "control_panel", {416, 3, 16, 16}, nullptr},
        {"red_left_correction_button", "control_panel", {400, 19, 16, 16}, nullptr},
        {"red_right_correction_button", "control_panel", {432, 19, 16, 16}, nullptr},
        {"red_down_correction_button", "control_panel", {416, 35, 16, 16}, nullptr},
        {"cyan_up_correction_button", "control_panel", {512, 3, 16, 16}, nullptr},
        {"cyan_left_correction_button", "control_panel", {496, 19, 16, 16}, nullptr},
        {"cyan_right_correction_button", "control_panel", {528, 19, 16, 16}, nullptr},
        {"cyan_down_correction_button", "control_panel", {512, 33, 16, 16}, nullptr},
        {"reset_button", "control_panel", {560, 16, 65, 25}, "Reset"},
        {"mode_button", "control_panel", {632, 16, 65, 25}, "Mode"},
        {"path_edit", "file_panel", {8, 8, 129, 21}, nullptr},
        {"path_button", "file_panel", {142, 8, 22, 22}, nullptr},
        {"plexa_button", "file_panel", {166, 8, 22, 22}, nullptr},
        {"file_listbox", "file_panel", {8, 32, 180, 321}, nullptr},
        {"save_progress", "progress_panel", {10, 6, 178, 21}, nullptr},
        {"save_batch_button", "progress_panel", {9, 34, 89, 25}, "Save"},
        {"clear_batch_button", "progress_panel", {98, 34, 89, 25}, "Clear"},
    };
    for (const auto& each : components) {
        auto* widget = child(anaglyph_form, each.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), each.parent) << each.name;
        EXPECT_EQ(widget->geometry(), each.place) << each.name;
        if (each.caption != nullptr) {
            EXPECT_EQ(widget->property("text").toString().toStdString(), each.caption) << each.name;
            EXPECT_TRUE(widget->font().bold()) << each.name;
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_FALSE(button->icon().isNull()) << each.name << " has a glyph";
        }
    }
}

// A label keeps the right edge and middle it was designed with and takes the room its bold
// caption needs in the platform's font, which may be wider than the one it was designed in.
TEST(anaglyph_start, labels_show_their_whole_caption_beside_the_arrows) {
    plexa_session session;
    const struct {
        const char* name;
        QRect designed;
        const char* caption;
    } labels[] = {
        {"left_label", {376, 16, 23, 13}, "Left"},
        {"right_label", {456, 16, 31, 13}, "Right"},
    };
    for (const auto& each : labels) {
        auto* label = child<QLabel>(anaglyph_form, each.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), each.caption);
        EXPECT_TRUE(label->font().bold());
        const QRect place = label->geometry();
        EXPECT_EQ(place.right(), each.designed.right()) << each.name;
        EXPECT_LE(std::abs(place.center().y() - each.designed.center().y()), 1) << each.name;
        EXPECT_GE(place.width(), label->sizeHint().width()) << each.name;
        EXPECT_GE(place.height(), label->sizeHint().height()) << each.name;
        EXPECT_GE(place.left(), 364) << each.name << " stays clear of the Export button";
    }
}

// Remembers what happens to the main window at the program's end.
struct end_record {
    int destroys = 0;
    bool visible_while_destroyed = true;
    bool files_form_gone_first = false;
};

class observed_form : public Tanaglyph_form {
public:
    explicit observed_form(end_record& record) : record_(record) {}
    void FormDestroy() override {
        ++record_.destroys;
        record_.visible_while_destroyed = isVisible();
        record_.files_form_gone_first = files_form == nullptr;
        Tanaglyph_form::FormDestroy();
    }

private:
    end_record& record_;
};

TEST(anaglyph_close, without_a_batch_running_a_close_ends_the_program_and_runs_the_destruction) {
    end_record record;
    plexa_session session({}, std::make_unique<observed_form>(record));
    EXPECT_TRUE(anaglyph_form->close());
    testing::process_events();
    EXPECT_TRUE(session.boxes.shown().empty()) << "nothing is asked";
    EXPECT_TRUE(quit_requested());
    EXPECT_FALSE(anaglyph_form->isVisible());
    EXPECT_EQ(record.destroys, 0);

    session.end();
    EXPECT_EQ(record.destroys, 1);
    EXPECT_FALSE(record.visible_while_destroyed);
    EXPECT_TRUE(record.files_form_gone_first);
    EXPECT_EQ(anaglyph_form, nullptr);
}

TEST(anaglyph_close, during_a_batch_run_the_user_decides) {
    for (const auto answer : {message_box_result::cancel, message_box_result::ok}) {
        plexa_session session;
        testing::picture_files pictures;
        const std::string folder = testing::make_folder(session, "pair");
        files_form->add_middle_pictures(
            {pictures.add(folder, "hall_l.bmp"), pictures.add(folder, "hall_r.bmp")});
        files_form->pair_by_nameClick();
        files_form->show();
        session.boxes.answer(answer);
        bool closed = false;
        testing::at_next_pending_step([&] { closed = anaglyph_form->close(); });
        testing::run_batch();

        ASSERT_EQ(session.boxes.shown().size(), 1u);
        const auto& question = session.boxes.shown()[0];
        EXPECT_EQ(question.text,
                  "Do you want to abort processing? Press OK to abort, or Cancel to continue");
        EXPECT_EQ(question.caption, "Abort");
        EXPECT_EQ(question.buttons, message_box_buttons::ok_cancel);
        EXPECT_EQ(question.icon, message_box_icon::none);

        const bool ok = answer == message_box_result::ok;
        EXPECT_FALSE(closed) << "the question is answered from the event loop, after close()";
        EXPECT_EQ(anaglyph_form->isVisible(), !ok);
        EXPECT_EQ(files_form->abort_requested(), ok);
        EXPECT_EQ(quit_requested(), ok);
    }
}

} // namespace
} // namespace plexa
