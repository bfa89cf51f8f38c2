/*
 * Starts the program with files on its command line and checks what ends up in the main window: a
 * single picture, a pair, a stereo file, a list of pairs, or an error box and nothing else. The
 * fixture writes its pictures to a folder that outlives the program, and start() replaces the
 * running session with a new one for each set of arguments. A form returned by one start is gone
 * after the next, so results are read before starting again.
 */
#include "app/program_windows.h"
#include "camera_test_support.h"
#include "main_window/anaglyph_form.h"
#include "picture/picture_file.h"
#include "sets/set_file.h"
#include "platform/window/image_view.h"
#include "window_test_support.h"

#include <QListWidget>
#include <gtest/gtest.h>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace plexa {
namespace {

using testing::plexa_session;
using testing::write_test_picture;

// The program started as a file manager starts it: "plexa --open FILE…", with the files made
// before the start.
class open_at_start : public ::testing::Test {
protected:
    // The two pictures differ in content, so a swap of sides shows up in the comparisons. The
    // broken file has a picture's extension but no picture data.
    open_at_start() {
        left = write_test_picture(file("hall_left.bmp"), 20, 10, 1);
        right = write_test_picture(file("hall_right.bmp"), 20, 10, 2);
        testing::write_whole_file(file("broken.bmp"), "not a picture");
    }

    std::string file(const std::string& name) const { return pictures.file(name); }

    // Puts the switch in front of the files and starts anew. The old session is destroyed first;
    // assigning directly would build the new one while the old was still running. The returned
    // form lives until the next call.
    Tanaglyph_form& start(std::vector<std::string> files) {
        files.insert(files.begin(), "--open");
        session.reset();
        session = std::make_unique<plexa_session>(std::move(files));
        return *anaglyph_form;
    }

    // The one box shown, with the default error box's caption when `caption` is not given.
    void expect_one_box(const std::string& text_start, const std::string& caption = "Plexa") {
        // A failed assertion only leaves this helper, which is enough to keep the next line from
        // reading a box that does not exist.
        ASSERT_EQ(session->boxes.shown().size(), 1u);
        const message_box_request& box = session->boxes.shown()[0];
        // Only the start of the text is compared, so a message may carry further details after it.
        EXPECT_EQ(box.text.substr(0, text_start.size()), text_start) << box.text;
        EXPECT_EQ(box.caption, caption);
    }

    // Declared before the session, so the folder is removed only after the program using its files
    // has been destroyed.
    testing::temporary_folder pictures;
    std::unique_ptr<plexa_session> session;
    Bitmap left;
    Bitmap right;
};

TEST_F(open_at_start, one_picture_loads_as_left_and_two_as_a_pair) {
    Tanaglyph_form& window = start({file("hall_right.bmp")});
    EXPECT_TRUE(window.left_loaded());
    EXPECT_FALSE(window.right_loaded());
    // A picture on its own goes to the left side even though its name marks it as a right one.
    EXPECT_EQ(window.left_work_image(), right);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), right);
    EXPECT_TRUE(session->boxes.shown().empty());

    // Handed in right first: the names' marks decide.
    Tanaglyph_form& again = start({file("hall_right.bmp"), file("hall_left.bmp")});
    EXPECT_TRUE(again.left_loaded() && again.right_loaded());
    EXPECT_EQ(again.left_work_image(), left);
    EXPECT_EQ(again.right_work_image(), right);
    EXPECT_EQ(testing::child<image_view>(&again, "right_image")->picture(), right);
    EXPECT_FALSE(again.batch_mode());
    EXPECT_TRUE(session->boxes.shown().empty());
}

TEST_F(open_at_start, a_stereo_file_loads_both_sides) {
    testing::write_whole_file(file("trip.mpo"),
                              testing::stereo_mpo(testing::encode_jpeg({"ABC", "DEF"}),
                                                  testing::encode_jpeg({"GHI", "JKL"})));
    // JPEG does not keep pixels exactly, so the expected sides are the decoded ones and not the
    // letters they were made from.
    const stereo_views views = read_stereo_file(file("trip.mpo"));
    Tanaglyph_form& window = start({file("trip.mpo")});
    EXPECT_TRUE(window.left_loaded() && window.right_loaded());
    EXPECT_EQ(window.left_work_image(), views.left);
    EXPECT_EQ(window.right_work_image(), views.right);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), views.left);
    EXPECT_TRUE(session->boxes.shown().empty());
}

// The set's pairs are listed by name in batch mode, where the browser is on show; a press on an
// entry then loads its pair.
TEST_F(open_at_start, a_set_file_is_listed_in_the_browser) {
    // Each entry gives the result's name, then the left and the right picture. The second swaps
    // the sides of the first, so the pictures loaded later tell which entry was used.
    write_set_file(file("trip.plexa"), {pictures.file(""),
                                        {{"hall-plexa.bmp", "hall_left.bmp", "hall_right.bmp"},
                                         {"back-plexa.bmp", "hall_right.bmp", "hall_left.bmp"}}});
    Tanaglyph_form& window = start({file("trip.plexa")});
    EXPECT_TRUE(session->boxes.shown().empty());
    EXPECT_TRUE(window.batch_mode());
    EXPECT_TRUE(testing::child<QListWidget>(&window, "file_listbox")->isVisible());
    ASSERT_EQ(testing::child<QListWidget>(&window, "file_listbox")->count(), 2);
    EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->item(1)->text(),
              "back-plexa.bmp");
    EXPECT_FALSE(window.left_loaded()) << "no picture is opened until its entry is pressed";

    const QListWidgetItem* second = testing::child<QListWidget>(&window, "file_listbox")->item(1);
    // A list view receives its mouse events on the viewport, and visualItemRect is in viewport
    // coordinates, so the entry's centre can be used directly.
    testing::click(
        testing::child<QListWidget>(&window, "file_listbox")->viewport(),
        testing::child<QListWidget>(&window, "file_listbox")->visualItemRect(second).center());
    EXPECT_EQ(window.left_work_image(), right);
    EXPECT_EQ(window.right_work_image(), left);
}

TEST_F(open_at_start, what_cannot_be_opened_gets_its_error_box_and_changes_nothing) {
    // The table holds only paths and expected texts. The files named gone and notes.txt are never
    // made, while the two FIFOs are created further down, before the first start.
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::string box_text;
        std::string caption;
    } refusals[] = {
        // The good picture is read first, yet neither side changes.
        {"a pair with a broken picture",
         {file("hall_left.bmp"), file("broken.bmp")},
         "An exception has been raised",
         "Resource error"},
        {"a missing picture", {file("gone.bmp")}, "An exception has been raised", "Resource error"},
        {"three pictures",
         {file("hall_left.bmp"), file("hall_right.bmp"), file("hall_left.bmp")},
         "Open one picture, two pictures, a stereo file or set files.",
         "Plexa"},
        {"not a picture",
         {file("notes.txt")},
         "notes.txt is not a picture Plexa can read.",
         "Plexa"},
        {"a missing set file",
         {file("gone.plexa")},
         "Cannot open file \"" + file("gone.plexa") + "\".",
         "Plexa"},
#ifndef _WIN32
        // Nobody writes to these FIFOs: reading them must not wait.
        {"a FIFO named as a picture",
         {file("fifo.jpg")},
         "An exception has been raised",
         "Resource error"},
        {"a FIFO named as a set file",
         {file("fifo.plexa")},
         "Cannot open file \"" + file("fifo.plexa") + "\". Not a regular file",
         "Plexa"},
#endif
    };
#ifndef _WIN32
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a
    // program that tried it would hang this test instead of showing its box.
    ASSERT_EQ(::mkfifo(file("fifo.jpg").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(file("fifo.plexa").c_str(), 0644), 0);
#endif
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // Each refusal gets a program of its own, so the count of one box and the empty window
        // cannot be influenced by the case before.
        Tanaglyph_form& window = start(refusal.files);
        expect_one_box(refusal.box_text, refusal.caption);
        EXPECT_FALSE(window.left_loaded());
        EXPECT_FALSE(window.right_loaded());
        EXPECT_TRUE(window.left_work_image().empty());
        EXPECT_TRUE(window.right_work_image().empty());
        EXPECT_FALSE(window.batch_mode());
        // A set file that could not be read must leave neither entries in the list nor the window
        // in batch mode.
        EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->count(), 0);
    }
}

} // namespace
} // namespace plexa
