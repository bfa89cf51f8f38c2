/*
 * Checks what the main window ends up showing when clicks, a dropped pair or a key press arrive
 * before earlier work has finished. The fixture queues a path in the session's dialogs and clicks
 * without waiting, so several loads or nudges overlap. Tests call wait_until_idle before they
 * compare the work images with the bitmaps returned when the files were written. Where a preview
 * is checked too, it must agree with the work image.
 */
#include "main_window/anaglyph_form.h"
#include "window_test_support.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace plexa {
namespace {

using testing::click_child;
using testing::plexa_session;
using testing::wait_until_idle;
using testing::write_test_picture;

// Commands given while earlier work is still under way: clicks that do not wait for the window,
// as a quick user's do. A large picture takes long enough to read that the small one asked for
// after it is read first.
class window_jobs : public ::testing::Test {
protected:
    window_jobs() : window(*anaglyph_form) {}

    std::string file(const std::string& name) const { return session.folder.file(name); }

    void click_only(const char* name) { testing::click_only(testing::child(&window, name)); }

    // The path is queued before the click that asks for it, and the call returns with the load
    // possibly still running.
    void load_now(const char* button, const std::string& path) {
        session.dialogs.choose_picture(path);
        click_only(button);
    }

    // Must stay declared above window: members are built in this order, so the session exists
    // before the constructor dereferences anaglyph_form.
    plexa_session session;
    Tanaglyph_form& window;
};

TEST_F(window_jobs, the_latest_load_of_a_side_wins_and_each_side_keeps_its_own) {
    write_test_picture(file("large.bmp"), 3000, 2000, 1);
    const Bitmap small = write_test_picture(file("small.bmp"), 40, 30, 2);
    const Bitmap right = write_test_picture(file("right.bmp"), 40, 30, 3);

    // The first file has 3000 x 2000 = 6,000,000 pixels, the second 40 x 30 = 1,200, so the read
    // asked for first tends to finish last.
    load_now("left_button", file("large.bmp"));
    load_now("left_button", file("small.bmp"));
    load_now("right_button", file("right.bmp"));
    wait_until_idle();
    EXPECT_EQ(window.left_work_image(), small);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), small);
    EXPECT_EQ(window.right_work_image(), right);
    EXPECT_TRUE(window.left_loaded() && window.right_loaded());

    // A side asked for before a pair is dropped does not undo the pair's when it arrives later.
    write_test_picture(file("large_right.bmp"), 3000, 2000, 4);
    load_now("right_button", file("large_right.bmp"));
    window.load_pair({file("small.bmp"), file("right.bmp")});
    wait_until_idle();
    EXPECT_EQ(window.right_work_image(), right);
    EXPECT_TRUE(session.boxes.shown().empty());
}

TEST_F(window_jobs, nudges_given_while_composing_end_as_the_same_clicks_one_by_one) {
    write_test_picture(file("left.bmp"), 400, 300, 1);
    write_test_picture(file("right.bmp"), 400, 300, 2);
    session.dialogs.choose_picture(file("left.bmp"));
    click_child(&window, "left_button");
    session.dialogs.choose_picture(file("right.bmp"));
    click_child(&window, "right_button");

    // Uneven counts (two, three and one) make a lost or repeated click show up in the corrections.
    const char* clicks[] = {"red_right_correction_button",  "red_right_correction_button",
                            "cyan_right_correction_button", "cyan_right_correction_button",
                            "cyan_right_correction_button", "cyan_down_correction_button"};
    for (const char* each : clicks) {
        click_only(each);
    }
    wait_until_idle();
    // Both results are copied out here because the second pass below changes the window's own.
    const layer_corrections quick = window.corrections();
    const Bitmap quick_result = window.result_work_image();
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->picture(), quick_result)
        << "the latest composition is on show";

    // Without the reset the second pass would add its six clicks to the six already applied.
    click_child(&window, "reset_button");
    for (const char* each : clicks) {
        click_child(&window, each);
    }
    EXPECT_EQ(window.corrections(), quick);
    EXPECT_EQ(window.result_work_image(), quick_result);
}

TEST_F(window_jobs, escape_drops_the_work_under_way_and_keeps_what_is_on_show) {
    const Bitmap left = write_test_picture(file("left.bmp"), 40, 30, 1);
    session.dialogs.choose_picture(file("left.bmp"));
    click_child(&window, "left_button");
    write_test_picture(file("large.bmp"), 3000, 2000, 2);

    load_now("left_button", file("large.bmp"));
    // Shows that the load is still running, so Escape has something to drop.
    EXPECT_FALSE(window.idle());
    QTest::keyClick(testing::child<zoom_view>(&window, "main_image"), Qt::Key_Escape);
    // Checked before any waiting, so it is the key press that makes the window idle, not the load
    // running to its end.
    EXPECT_TRUE(window.idle());
    wait_until_idle();
    EXPECT_EQ(window.left_work_image(), left);
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->picture(), left);
    EXPECT_FALSE(window.right_loaded());
    EXPECT_TRUE(session.boxes.shown().empty());
}

} // namespace
} // namespace plexa
