/*
 * Checks where the main window puts its panels and pictures as its size and its single or batch
 * mode change, which sizes it refuses, and how it moves when the mode is switched. The tests
 * resize the live window through its own setters or through the window system, let the pending
 * events run, then read the child widgets' geometry. Expected rectangles come either from tables
 * worked out by hand or from lay_out_form, fed with the client size and mode the window really
 * has. Sizes are outer or client depending on the rule being tested, so the frame is measured from
 * the window wherever one has to be turned into the other.
 */
#include "main_window/anaglyph_form.h"
#include "platform/window/image_view.h"
#include "window_rules/form_layout.h"
#include "window_test_support.h"

#include <QEvent>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plexa {
namespace {

using testing::click_child;
using testing::plexa_session;
using testing::process_events;

// QRect takes left, top, width and height in that order, so no corner has to be worked out.
QRect rect_of(const layout_rect& r) {
    return {r.left, r.top, r.width, r.height};
}

// The frame is measured on the live window because its thickness depends on the platform. It is
// the sum of both sides, which is the amount to add to a client width to get an outer width.
int frame_width(const form& window) {
    return window.outer_width() - window.client_width();
}

int frame_height(const form& window) {
    return window.outer_height() - window.client_height();
}

// Every layout pass leaves the window's geometry as the pass's arithmetic says; `client` is the
// size the arithmetic is given.
void expect_laid_out_for(const Tanaglyph_form& window, QSize client) {
    // The expected layout uses the window's current mode, so call this only after a mode switch
    // has finished. The children are found by name and compared in their parent's coordinates.
    const form_layout layout = lay_out_form(client.width(), client.height(), window.batch_mode());
    EXPECT_EQ(testing::child<QFrame>(&window, "left_right_images_panel")->geometry(),
              rect_of(layout.left_right_images_panel));
    EXPECT_EQ(testing::child<image_view>(&window, "left_image")->geometry(),
              rect_of(layout.left_image));
    EXPECT_EQ(testing::child<image_view>(&window, "right_image")->geometry(),
              rect_of(layout.right_image));
    EXPECT_EQ(testing::child<QFrame>(&window, "main_image_panel")->geometry(),
              rect_of(layout.main_image_panel));
    EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->geometry(),
              rect_of(layout.main_image));
    // The control panel keeps a fixed size of 729 by 57 at the left edge; only its top comes from
    // the arithmetic.
    EXPECT_EQ(testing::child<QFrame>(&window, "control_panel")->geometry(),
              QRect(0, layout.control_panel_top, 729, 57));
    // The file panel part of the layout is optional. When it is absent, the positions of these
    // three widgets are not checked, so visibility needs its own test.
    if (layout.file_panel) {
        EXPECT_EQ(testing::child<QFrame>(&window, "file_panel")->geometry(),
                  QRect(layout.file_panel->file_panel_left, 0, 193,
                        layout.file_panel->file_panel_height));
        EXPECT_EQ(testing::child<QFrame>(&window, "progress_panel")->geometry(),
                  QRect(layout.file_panel->progress_panel_left,
                        layout.file_panel->progress_panel_top, 193, 65));
        EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->geometry(),
                  QRect(8, 32, 180, layout.file_panel->file_listbox_height));
    }
}

// Runs each test on a freshly started program. The session is declared before the window reference
// because members are built in that order, and anaglyph_form has to point at a form before it is
// dereferenced.
class layout_window : public ::testing::Test {
protected:
    plexa_session session;
    Tanaglyph_form& window = *anaglyph_form;

    void SetUp() override {
        if (frame_width(window) == 0 || frame_height(window) == 0) {
            GTEST_SKIP() << "the platform shows windows without a frame; outer and client sizes "
                            "would be the same and the limits prove nothing";
        }
    }

    // Takes a client size but goes through the outer bounds, adding the frame and keeping the top
    // left corner where it is. Limits still apply, so the size asked for is not certain to be
    // taken.
    void set_client_size(int width, int height) {
        window.set_outer_bounds(window.outer_left(), window.outer_top(),
                                width + frame_width(window), height + frame_height(window));
        process_events();
    }

    // As a user dragging the frame does it: the window system resizes, the program is told.
    void drag_to_client_size(int width, int height) {
        // QWindow::resize counts without the frame, so the client size is passed unchanged. The
        // form's own setters are bypassed, and it learns of the change from the event processed
        // below.
        window.windowHandle()->resize(width, height);
        process_events();
    }

    void click_mode() { click_child(&window, "mode_button"); }
};

// The rectangles follow from a few sums. For a single-mode client of 728 by 418, the columns are
// 219 + 509 = 728 and the preview height is 418 - 57 = 361. Half of that, rounded down, is 180, so
// each small picture is 180 - 8 = 172 high and the second starts at 180 + 4 = 184. Batch mode adds
// 193 to the width, 728 + 193 = 921, and leaves the same composition.
TEST_F(layout_window, components_land_on_the_worked_rectangles) {
    const struct {
        QSize client;
        bool batch;
        int main_width;     // M
        int column_width;   // L
        int preview_height; // H
        QRect left_image, right_image, main_image;
        int file_panel_left = 0, file_panel_height = 0, file_listbox_height = 0; // batch only
    } cases[] = {
        {{728, 418}, false, 509, 219, 361, {4, 4, 211, 172}, {4, 184, 211, 172}, {4, 4, 501, 353}},
        {{1000, 600}, false, 699, 301, 543, {4, 4, 293, 263}, {4, 275, 293, 263}, {4, 4, 691, 535}},
        {{921, 418},
         true,
         509,
         219,
         361,
         {4, 4, 211, 172},
         {4, 184, 211, 172},
         {4, 4, 501, 353},
         728,
         353,
         321},
        {{1193, 600},
         true,
         699,
         301,
         543,
         {4, 4, 293, 263},
         {4, 275, 293, 263},
         {4, 4, 691, 535},
         1000,
         535,
         503},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::to_string(each.client.width()) + " x " +
                     std::to_string(each.client.height()) + (each.batch ? " batch" : " single"));
        // The button toggles, and one window serves all cases, so it is pressed only when the mode
        // differs. The size is set afterwards because a mode switch changes the width itself.
        if (window.batch_mode() != each.batch) {
            click_mode();
        }
        set_client_size(each.client.width(), each.client.height());
        // The rectangles below hold for this exact client size only, so the test stops here if the
        // window ended up with another one.
        ASSERT_EQ(window.size(), each.client);

        EXPECT_EQ(testing::child<QFrame>(&window, "left_right_images_panel")->geometry(),
                  QRect(0, 0, each.column_width, each.preview_height));
        EXPECT_EQ(testing::child<QFrame>(&window, "main_image_panel")->geometry(),
                  QRect(each.column_width, 0, each.main_width, each.preview_height));
        EXPECT_EQ(testing::child<image_view>(&window, "left_image")->geometry(), each.left_image);
        EXPECT_EQ(testing::child<image_view>(&window, "right_image")->geometry(), each.right_image);
        EXPECT_EQ(testing::child<zoom_view>(&window, "main_image")->geometry(), each.main_image);
        EXPECT_EQ(testing::child<QFrame>(&window, "control_panel")->geometry(),
                  QRect(0, each.preview_height, 729, 57));
        EXPECT_EQ(testing::child<QFrame>(&window, "file_panel")->isVisible(), each.batch);
        EXPECT_EQ(testing::child<QFrame>(&window, "progress_panel")->isVisible(), each.batch);
        // At a height of 418, the file panel takes 418 - 65 = 353 and its list 353 - 32 = 321. The
        // progress panel then covers rows 353 to 417; QRect's bottom is the last row inside, hence
        // the height minus one.
        if (each.batch) {
            EXPECT_EQ(testing::child<QFrame>(&window, "file_panel")->geometry(),
                      QRect(each.file_panel_left, 0, 193, each.file_panel_height));
            EXPECT_EQ(testing::child<QFrame>(&window, "progress_panel")->geometry(),
                      QRect(each.file_panel_left, each.file_panel_height, 193, 65));
            EXPECT_EQ(testing::child<QListWidget>(&window, "file_listbox")->geometry(),
                      QRect(8, 32, 180, each.file_listbox_height));
            // The list ends at the file panel's bottom, the Save and Clear strip fills the rest.
            EXPECT_EQ(testing::child<QFrame>(&window, "progress_panel")->geometry().bottom(),
                      each.client.height() - 1);
        }
        EXPECT_FALSE(window.resizing());
    }
}

// The limits hold for sizes the program sets and for sizes the user drags to alike; a refused
// size leaves the window and its layout as they were.
TEST_F(layout_window, sizes_below_the_limits_are_refused_in_both_modes) {
    // Neighbouring rows sit one pixel either side of a limit. The width limit counts the frame,
    // 731 in single and 924 in batch mode, which differ by the file panel's 193. The height limit
    // of 120 counts the client area and is the same in both modes.
    const struct {
        bool batch;
        int outer_width;
        int client_height;
        bool accepted;
    } cases[] = {
        {false, 730, 300, false}, {false, 731, 300, true}, {false, 800, 119, false},
        {false, 800, 120, true},  {true, 923, 300, false}, {true, 924, 300, true},
        {true, 1000, 119, false}, {true, 1000, 120, true},
    };
    for (const bool dragged : {false, true}) {
        for (const auto& each : cases) {
            SCOPED_TRACE(std::string(dragged ? "dragged to " : "set to ") +
                         std::to_string(each.outer_width) + " outer x " +
                         std::to_string(each.client_height) + " client" +
                         (each.batch ? " in batch mode" : " in single mode"));
            if (window.batch_mode() != each.batch) {
                click_mode();
            }
            // The table gives outer widths while a drag works in client sizes, so the frame is
            // taken off once here for both routes.
            const int client_width = each.outer_width - frame_width(window);
            // Starts from a size that is accepted and differs from the target in both directions.
            // The narrowest start is 730 + 50 = 780 outer, above 731, and in batch mode 923 + 50 =
            // 973, above 924. A refusal can then be told from a resize that changed nothing.
            set_client_size(client_width + 50, 350);
            const QSize before = window.size();
            const QRect main_panel_before =
                testing::child<QFrame>(&window, "main_image_panel")->geometry();

            if (dragged) {
                drag_to_client_size(client_width, each.client_height);
            } else {
                window.set_outer_bounds(window.outer_left(), window.outer_top(), each.outer_width,
                                        each.client_height + frame_height(window));
                process_events();
            }
            if (each.accepted) {
                EXPECT_EQ(window.outer_width(), each.outer_width);
                EXPECT_EQ(window.client_height(), each.client_height);
                expect_laid_out_for(window, window.size());
            } else {
                // A refusal covers the whole size. With 730 by 300, the height alone would be
                // allowed, yet the window must stay at 350 high.
                EXPECT_EQ(window.size(), before);
                EXPECT_EQ(testing::child<QFrame>(&window, "main_image_panel")->geometry(),
                          main_panel_before);
            }
            EXPECT_FALSE(window.resizing());
        }
    }
}

// Qt's minimum size counts the client area, so the outer limit of 731 has the frame taken off
// while the height of 120 is used as it stands.
TEST_F(layout_window, a_drag_stops_at_the_single_mode_limits) {
    EXPECT_EQ(window.minimumSize(), QSize(731 - frame_width(window), 120));
}

// Runs `action` once, the first time `watched` is resized.
class on_first_resize : public QObject {
public:
    // The filter is tied to this object's lifetime: Qt drops it when the object is destroyed, so
    // the hook must stay in scope while the resize is awaited.
    on_first_resize(QWidget* watched, std::function<void()> action) : action_(std::move(action)) {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && action_) {
            // The stored action is emptied before it is called. If the action itself causes
            // another resize of the watched widget, the nested event finds nothing to run.
            std::exchange(action_, nullptr)();
        }
        // Returning false lets the event go on to the widget, so watching does not disturb the
        // layout.
        return false;
    }

private:
    std::function<void()> action_;
};

// A size asked for from inside a layout pass (as a component's own resize handling might) would
// make the pass lay out for a size that is no longer the window's.
TEST_F(layout_window, while_a_layout_pass_runs_no_size_is_taken) {
    bool asked_during_pass = false;
    // The panel is resized by the layout pass itself, which puts the action in the middle of that
    // pass. It notes whether the form says it is resizing, then asks for an outer width that
    // should be ignored.
    on_first_resize hook(testing::child<QFrame>(&window, "main_image_panel"), [&] {
        asked_during_pass = window.resizing();
        window.set_outer_width(1000);
    });
    set_client_size(800, 500);
    // Shows that the hook really ran while a pass was under way; without this, the size check
    // below could succeed with nothing having been asked.
    EXPECT_TRUE(asked_during_pass);
    EXPECT_EQ(window.size(), QSize(800, 500));
    EXPECT_FALSE(window.resizing());
    expect_laid_out_for(window, window.size());
}

// Remembers where the window stands each time a size change lays it out.
class mode_form : public Tanaglyph_form {
public:
    std::vector<screen_rect> laid_out_at;
    void FormResize() override {
        // The bounds are recorded before the inherited handling runs, so they are those the pass
        // started with.
        laid_out_at.push_back(outer_bounds());
        Tanaglyph_form::FormResize();
    }
};

TEST(layout_modes, mode_on_a_normal_window_grows_left_and_back) {
    // The reference is taken before ownership moves to the session. Moving the unique_ptr leaves
    // the form at the same address, so the reference stays good while the session keeps the form.
    auto owned = std::make_unique<mode_form>();
    mode_form& window = *owned;
    plexa_session session({}, std::move(owned));
    window.set_outer_bounds(107, 200, 736, 445);
    process_events();
    const QRect composition = testing::child<QFrame>(&window, "main_image_panel")->geometry();
    // Setting the bounds above may have recorded passes of its own. Clearing them makes front()
    // the first pass caused by the click.
    window.laid_out_at.clear();

    click_child(&window, "mode_button");
    EXPECT_TRUE(window.batch_mode());
    // The width grows by 193, from 736 to 929, and the left edge moves by half of that rounded
    // down, 96, from 107 to 11.
    EXPECT_EQ(window.outer_bounds(), (screen_rect{11, 200, 929, 445}));
    EXPECT_EQ(window.frameGeometry(), QRect(11, 200, 929, 445));
    EXPECT_TRUE(testing::child<QFrame>(&window, "file_panel")->isVisible());
    EXPECT_TRUE(testing::child<QFrame>(&window, "file_panel")->isEnabled());
    EXPECT_TRUE(testing::child<QFrame>(&window, "progress_panel")->isVisible())
        << "Save and Clear are reachable";
    EXPECT_EQ(testing::child<QFrame>(&window, "main_image_panel")->geometry(), composition);
    EXPECT_EQ(testing::child<QFrame>(&window, "file_panel")->x(), window.client_width() - 193);
    expect_laid_out_for(window, window.size());
    ASSERT_FALSE(window.laid_out_at.empty());
    // The first pass already has the new width but still the old left edge, which fixes the order
    // of the two changes.
    EXPECT_EQ(window.laid_out_at.front(), (screen_rect{107, 200, 929, 445}))
        << "wider first, then further left";

    window.laid_out_at.clear();
    click_child(&window, "mode_button");
    EXPECT_FALSE(window.batch_mode());
    EXPECT_EQ(window.outer_bounds(), (screen_rect{107, 200, 736, 445}));
    EXPECT_EQ(window.frameGeometry(), QRect(107, 200, 736, 445));
    EXPECT_FALSE(testing::child<QFrame>(&window, "file_panel")->isVisible());
    EXPECT_FALSE(testing::child<QFrame>(&window, "file_panel")->isEnabled());
    EXPECT_FALSE(testing::child<QFrame>(&window, "progress_panel")->isVisible());
    EXPECT_EQ(testing::child<QFrame>(&window, "main_image_panel")->geometry(), composition);
    ASSERT_FALSE(window.laid_out_at.empty());
    // Had the window narrowed first, this pass would have recorded a left edge of 11. Finding 107
    // with the width of 736 shows that the move came before it.
    EXPECT_EQ(window.laid_out_at.front(), (screen_rect{107, 200, 736, 445}))
        << "further right first, then narrower";
    EXPECT_FALSE(window.resizing());
}

TEST(layout_modes, mode_on_a_maximised_window_keeps_its_size_and_shares_the_width) {
    plexa_session session;
    Tanaglyph_form& window = *anaglyph_form;
    window.set_maximised(true);
    process_events();
    ASSERT_TRUE(window.is_maximised());
    const screen_rect maximised = window.outer_bounds();
    // A maximised window cannot grow, so the file panel has to take its room from the composition.
    // This width is kept to show it shrinks in batch mode and comes back exactly afterwards.
    const int composition_width = testing::child<QFrame>(&window, "main_image_panel")->width();

    click_child(&window, "mode_button");
    EXPECT_TRUE(window.batch_mode());
    EXPECT_TRUE(window.is_maximised());
    EXPECT_EQ(window.outer_bounds(), maximised);
    EXPECT_TRUE(testing::child<QFrame>(&window, "file_panel")->isVisible());
    EXPECT_TRUE(testing::child<QFrame>(&window, "progress_panel")->isVisible());
    EXPECT_EQ(testing::child<QFrame>(&window, "file_panel")->x(), window.client_width() - 193);
    EXPECT_LT(testing::child<QFrame>(&window, "main_image_panel")->width(), composition_width);
    expect_laid_out_for(window, window.size());

    click_child(&window, "mode_button");
    EXPECT_FALSE(window.batch_mode());
    EXPECT_TRUE(window.is_maximised());
    EXPECT_EQ(window.outer_bounds(), maximised);
    EXPECT_FALSE(testing::child<QFrame>(&window, "file_panel")->isVisible());
    EXPECT_FALSE(testing::child<QFrame>(&window, "file_panel")->isEnabled());
    EXPECT_EQ(testing::child<QFrame>(&window, "main_image_panel")->width(), composition_width);
    expect_laid_out_for(window, window.size());
}

} // namespace
} // namespace plexa
