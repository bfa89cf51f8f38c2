/*
 * Drives a form through size changes, drags, closing, creation and maximising, and checks which
 * handlers it calls and what it does with their answers. recording_form stores what each handler
 * is given and answers from fields that a test sets beforehand. Frame sizes are known only after
 * show() and process_events(), so tests measure the frame after these two. Errors thrown by
 * handlers are looked up in scripted_message_boxes. The quit request is shared by the whole
 * program and has to be cleared around tests that close a main window.
 */
#include "platform/core/error.h"
#include "platform/window/application.h"
#include "platform/window/form.h"
#include "window_test_support.h"

#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace plexa {
namespace {

using testing::process_events;
using testing::scripted_message_boxes;

// Records what the base class asks of a window and answers as the test says.
class recording_form : public form {
public:
    using form::set_designed_bounds;

    int narrowest = 0; // FormCanResize refuses outer widths below this
    std::vector<QSize> proposals;
    int resizes = 0;
    // Left empty, the proposed action stands.
    std::optional<close_action> decision;
    // Empty until FormClose runs, which tells a handler that was not called from one that was
    // offered caHide.
    std::optional<close_action> proposed_action;
    bool close_fails = false;
    bool create_fails = false;
    int creates = 0;
    int destroys = 0;
    // Starts as true so that the test for hiding first fails unless FormDestroy has run and found
    // the window hidden.
    bool visible_while_destroyed = true;

    // Proposals are stored before the answer, so refused ones are in the list as well. The width
    // alone decides, and the new sizes are not altered.
    bool FormCanResize(int& new_width, int& new_height) override {
        proposals.emplace_back(new_width, new_height);
        return new_width >= narrowest;
    }
    void FormResize() override { ++resizes; }
    // The proposal is noted before the throw, so it can be read even when closing fails.
    void FormClose(close_action& action) override {
        proposed_action = action;
        if (close_fails) {
            throw error("Cannot close");
        }
        action = decision.value_or(action);
    }
    // Counts the call before throwing, so a failed creation still shows up in creates.
    void FormCreate() override {
        ++creates;
        if (create_fails) {
            throw error("Creation failed");
        }
    }
    void FormDestroy() override {
        ++destroys;
        visible_while_destroyed = isVisible();
    }
};

// The offscreen platform gives a shown window a frame; without one these tests prove nothing.
bool has_frame(const form& window) {
    return window.outer_width() != window.client_width() ||
           window.outer_height() != window.client_height();
}

TEST(form, program_size_changes_are_asked_for_and_refusals_keep_the_size_but_not_the_place) {
    recording_form window;
    window.set_designed_bounds(10, 20, 400, 300);
    EXPECT_TRUE(window.proposals.empty()) << "the designed size is not a change";
    EXPECT_EQ(window.resizes, 0);

    window.set_outer_width(500);
    ASSERT_EQ(window.proposals.size(), 1u);
    // Only the width was set; the height in the proposal is the current 300.
    EXPECT_EQ(window.proposals[0], QSize(500, 300));
    EXPECT_EQ(window.outer_width(), 500);
    EXPECT_EQ(window.resizes, 1) << "a hidden window is laid out at once too";

    window.narrowest = 450;
    // 200 is below the 450 allowed, so the size stays 500 by 300 while the new place 50, 60 is
    // taken, and FormResize is not called.
    window.set_outer_bounds(50, 60, 200, 100);
    EXPECT_EQ(window.proposals.back(), QSize(200, 100));
    EXPECT_EQ(window.outer_bounds(), (screen_rect{50, 60, 500, 300}));
    EXPECT_EQ(window.resizes, 1);

    window.set_outer_left(70);
    EXPECT_EQ(window.proposals.size(), 2u) << "a move alone asks nothing";
    EXPECT_EQ(window.outer_left(), 70);
}

// Settings store the outer size; a window given that size before it is shown must come up with
// exactly that outer size once its frame is known, or it would grow on every start.
TEST(form, an_outer_size_set_before_showing_survives_the_frame) {
    // Lives outside the block so that the first window is gone before the second one opens with
    // its bounds.
    screen_rect closed_at;
    {
        recording_form first;
        first.set_outer_bounds(100, 80, 736, 445);
        first.show();
        process_events();
        if (!has_frame(first)) {
            GTEST_SKIP() << "the platform shows windows without a frame";
        }
        EXPECT_EQ(first.outer_bounds(), (screen_rect{100, 80, 736, 445}));
        // The outer width stays at 736, so the frame takes its room from the client area.
        EXPECT_LT(first.client_width(), 736);
        closed_at = first.outer_bounds();
    }
    recording_form second;
    second.set_outer_bounds(closed_at.left, closed_at.top, closed_at.width, closed_at.height);
    second.show();
    process_events();
    EXPECT_EQ(second.outer_bounds(), closed_at);
}

TEST(form, a_shown_window_counts_its_frame_in_outer_sizes) {
    recording_form window;
    window.set_outer_bounds(40, 40, 500, 400);
    window.show();
    process_events();
    if (!has_frame(window)) {
        GTEST_SKIP() << "the platform shows windows without a frame";
    }
    const int frame_width = window.outer_width() - window.client_width();
    window.set_outer_width(600);
    EXPECT_EQ(window.outer_width(), 600);
    EXPECT_EQ(window.client_width(), 600 - frame_width);
    EXPECT_EQ(window.proposals.back().width(), 600);
}

// Qt cannot refuse a size the user drags to; the window goes back to the last size accepted.
TEST(form, a_dragged_size_that_is_refused_is_undone) {
    recording_form window;
    window.set_outer_bounds(40, 40, 500, 400);
    window.show();
    process_events();
    window.narrowest = 450;
    const QSize before = window.size();
    // Showing the window may already have counted resizes, so later checks are relative to this
    // number.
    const int resizes_before = window.resizes;
    const int frame_width = window.outer_width() - window.client_width();
    const int frame_height = window.outer_height() - window.client_height();

    // Resizing the QWindow bypasses the form's own setters, as a drag does. The size given here is
    // the client size, while FormCanResize is asked about the outer one, hence the frame added to
    // 300 and 380 below.
    window.windowHandle()->resize(QSize(300, 380));
    process_events();
    ASSERT_FALSE(window.proposals.empty());
    EXPECT_EQ(window.proposals.back(), QSize(300 + frame_width, 380 + frame_height));
    EXPECT_EQ(window.size(), before);
    EXPECT_EQ(window.resizes, resizes_before);

    // A width of 480 is above 450 even without the frame, so this size is accepted and FormResize
    // runs once.
    window.windowHandle()->resize(QSize(480, 380));
    process_events();
    EXPECT_EQ(window.size(), QSize(480, 380));
    EXPECT_EQ(window.resizes, resizes_before + 1);
}

TEST(form, the_minimum_outer_size_leaves_room_for_the_frame_once_it_is_known) {
    recording_form window;
    window.set_outer_bounds(40, 40, 500, 400);
    window.set_minimum_outer_size(300, 200);
    // With the frame still unknown, the whole outer minimum applies to the client area; after
    // showing, the frame is taken off. Without a frame both differences are zero and the later
    // check holds too, so no skip is needed.
    EXPECT_EQ(window.minimumSize(), QSize(300, 200));
    window.show();
    process_events();
    const int frame_width = window.outer_width() - window.client_width();
    const int frame_height = window.outer_height() - window.client_height();
    EXPECT_EQ(window.minimumSize(), QSize(300 - frame_width, 200 - frame_height));
}

TEST(form, close_handler_decides_and_only_the_main_window_ends_the_program) {
    // caNone keeps even the main window open. Hiding and freeing both close a window, but the
    // program ends only if that window is the main one.
    const struct {
        std::optional<close_action> decision;
        bool main_window;
        bool closes;
        bool ends_program;
    } cases[] = {
        {close_action::caNone, true, false, false},
        {std::nullopt, false, true, false}, // caHide as proposed
        {close_action::caFree, false, true, false},
        {std::nullopt, true, true, true},
        {close_action::caFree, true, true, true},
    };
    for (const auto& each : cases) {
        // The request outlives the window that made it. Without this, the last case would find the
        // request left by the one before and pass without making its own.
        clear_quit_request();
        recording_form window;
        window.set_main_window(each.main_window);
        window.decision = each.decision;
        window.show();
        process_events();
        EXPECT_EQ(window.close(), each.closes);
        process_events();
        EXPECT_EQ(window.proposed_action, close_action::caHide);
        EXPECT_EQ(window.isVisible(), !each.closes);
        EXPECT_EQ(quit_requested(), each.ends_program);
    }
    clear_quit_request();
}

TEST(form, an_error_in_the_close_handler_refuses_the_close) {
    // Set up before the handler can throw, so the error is recorded here. The box text is the
    // thrown message with a full stop added.
    scripted_message_boxes boxes;
    clear_quit_request();
    recording_form window;
    window.set_main_window(true);
    window.close_fails = true;
    window.show();
    process_events();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(quit_requested());
    process_events();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Cannot close.");
}

TEST(form, creation_errors_reach_the_error_box_and_destruction_hides_first) {
    scripted_message_boxes boxes;
    recording_form window;
    window.create_fails = true;
    // FormCreate throws, yet create_form() returns normally; the error turns up in a message box
    // instead of reaching the caller.
    window.create_form();
    EXPECT_EQ(window.creates, 1);
    process_events();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Creation failed.");
    EXPECT_EQ(boxes.shown()[0].caption, "Plexa");

    // The window is shown first so that its being hidden in FormDestroy is the work of
    // destroy_form().
    window.show();
    process_events();
    window.destroy_form();
    EXPECT_EQ(window.destroys, 1);
    EXPECT_FALSE(window.visible_while_destroyed);
}

TEST(form, a_window_set_maximised_before_showing_opens_maximised) {
    recording_form window;
    // These normal bounds survive the maximised state: the width of 500 comes back when it is
    // switched off at the end.
    window.set_outer_bounds(40, 40, 500, 400);
    window.set_maximised(true);
    EXPECT_TRUE(window.is_maximised());
    window.show();
    process_events();
    EXPECT_TRUE(window.is_maximised());
    EXPECT_GT(window.client_width(), 500);
    window.set_maximised(false);
    process_events();
    EXPECT_FALSE(window.is_maximised());
    EXPECT_EQ(window.outer_width(), 500) << "restoring brings back the normal size";
}

} // namespace
} // namespace plexa
