#include "platform/core/error.h"
#include "platform/window/application.h"
#include "window_test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace plexa {
namespace {

using testing::scripted_message_boxes;

TEST(application, error_box_appends_a_full_stop_only_after_characters_sorting_after_it) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Integer overflow", "Integer overflow."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},    // '!' sorts before '.'
        {"a-b -", "a-b -"},    // so does '-'
        {"Path /", "Path /."}, // '/' sorts after it
        {"Size 12", "Size 12."},
        {"caf\xc3\xa9", "caf\xc3\xa9."}, // bytes of UTF-8 letters sort after it too
        {"", ""},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(error_box_text(each.message), each.shown) << each.message;
    }
}

TEST(application, handler_errors_end_in_the_default_error_box) {
    scripted_message_boxes boxes;
    EXPECT_FALSE(run_handler([] { throw error(messages::range_check); }));
    EXPECT_FALSE(run_handler([] { throw std::runtime_error("disk full!"); }));
    EXPECT_FALSE(run_handler([] { throw 42; }));
    EXPECT_TRUE(run_handler([] {}));
    EXPECT_TRUE(boxes.shown().empty()) << "the boxes open from the event loop, not inside";

    testing::process_events();
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text, "Range check error.");
    EXPECT_EQ(boxes.shown()[0].caption, "Plexa");
    EXPECT_EQ(boxes.shown()[0].buttons, message_box_buttons::ok);
    EXPECT_EQ(boxes.shown()[0].icon, message_box_icon::error);
    EXPECT_EQ(boxes.shown()[1].text, "disk full!");
    EXPECT_EQ(boxes.shown()[2].icon, message_box_icon::error);
}

// A click whose handler throws must not take the event loop down: the box is shown and the
// next click is handled as usual.
TEST(application, an_error_in_a_click_handler_stays_inside_the_handler) {
    scripted_message_boxes boxes;
    QPushButton button("Go");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([&] {
        ++clicks;
        throw error(messages::integer_overflow);
    }));
    button.show();
    testing::click(&button);
    testing::click(&button);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "Integer overflow.");
}

// As when the close is confirmed in a modal dialog's loop: the request is made inside a nested
// pass over pending events, the nested code goes on, and the outer loop then ends.
TEST(application, a_quit_requested_inside_nested_processing_ends_the_outer_loop) {
    clear_quit_request();
    bool nested_saw_request = false;
    bool after_nested = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { request_quit(); });
        QCoreApplication::processEvents();
        nested_saw_request = quit_requested();
        after_nested = true;
    });
    // A loop that fails to end is stopped by this, and the checks below tell.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool watchdog_fired = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdog_fired = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    const int exit_code = QApplication::exec();
    EXPECT_FALSE(watchdog_fired);
    EXPECT_EQ(exit_code, 0);
    EXPECT_TRUE(nested_saw_request);
    EXPECT_TRUE(after_nested);
    EXPECT_TRUE(quit_requested());
    clear_quit_request();
    EXPECT_FALSE(quit_requested());
}

} // namespace
} // namespace plexa
