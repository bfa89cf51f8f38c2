#pragma once

#include "app/program_windows.h"
#include "picture/bitmap.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/message_box.h"
#include "platform/window/monitors.h"
#include "platform/window/runtime_environment.h"
#include "test_support.h"

#include <QPoint>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Window tests run on real widgets with every dialog, message box, monitor and the program's
// own path scripted. Until a test installs its scripted services, a dialog or message box that
// opens fails the test and is cancelled: no test ever waits on a real modal window.

namespace plexa {
class Tanaglyph_form;
class Tfiles_form;
}

namespace plexa::testing {

// Message boxes answered from a queue (OK once it is empty); each box shown is recorded.
class scripted_message_boxes : public message_box_service {
public:
    scripted_message_boxes();
    ~scripted_message_boxes() override;
    scripted_message_boxes(const scripted_message_boxes&) = delete;
    scripted_message_boxes& operator=(const scripted_message_boxes&) = delete;

    void answer(message_box_result result) { answers_.push_back(result); }
    const std::vector<message_box_request>& shown() const { return shown_; }
    void forget() { shown_.clear(); }

    message_box_result show(const message_box_request& request) override;

private:
    message_box_service* previous_;
    std::deque<message_box_result> answers_;
    std::vector<message_box_request> shown_;
};

// File dialogs answered from one queue per kind (cancel once it is empty); each request is
// recorded.
class scripted_file_dialogs : public file_dialog_service {
public:
    scripted_file_dialogs();
    ~scripted_file_dialogs() override;
    scripted_file_dialogs(const scripted_file_dialogs&) = delete;
    scripted_file_dialogs& operator=(const scripted_file_dialogs&) = delete;

    void choose_pictures(std::vector<std::string> files) { pictures_.push_back(std::move(files)); }
    void choose_picture(const std::string& file) { choose_pictures({file}); }
    void cancel_pictures() { pictures_.push_back(std::nullopt); }
    void choose_save_name(const std::string& file) { save_names_.push_back(file); }
    void cancel_save() { save_names_.push_back(std::nullopt); }
    void choose_file(const std::string& file) { files_.push_back(file); }
    void cancel_file() { files_.push_back(std::nullopt); }
    // Runs while a picture dialog is open, before its answer: what the user or the window system
    // does meanwhile (a real dialog hands the activation back to another window as it closes).
    std::function<void()> while_picture_dialog_open;

    const std::vector<open_pictures_request>& picture_requests() const { return picture_requests_; }
    const std::vector<save_picture_request>& save_requests() const { return save_requests_; }
    const std::vector<open_file_request>& file_requests() const { return file_requests_; }

    std::optional<std::vector<std::string>>
    open_pictures(const open_pictures_request& request) override;
    std::optional<std::string> save_picture(const save_picture_request& request) override;
    std::optional<std::string> open_file(const open_file_request& request) override;

private:
    file_dialog_service* previous_;
    std::deque<std::optional<std::vector<std::string>>> pictures_;
    std::deque<std::optional<std::string>> save_names_;
    std::deque<std::optional<std::string>> files_;
    std::vector<open_pictures_request> picture_requests_;
    std::vector<save_picture_request> save_requests_;
    std::vector<open_file_request> file_requests_;
};

// Monitors as a test describes them; one primary 1920 x 1080 monitor unless told otherwise.
class scripted_screen : public screen_service {
public:
    scripted_screen();
    ~scripted_screen() override;
    scripted_screen(const scripted_screen&) = delete;
    scripted_screen& operator=(const scripted_screen&) = delete;

    std::vector<monitor_info> monitor_list{{{0, 0, 1920, 1080}, true}};
    std::int32_t screen_width = 1920;
    std::int32_t screen_height = 1080;

    std::vector<monitor_info> monitors() const override { return monitor_list; }
    std::int32_t primary_screen_width() const override { return screen_width; }
    std::int32_t primary_screen_height() const override { return screen_height; }

private:
    screen_service* previous_;
};

// The program's executable path and arguments as a test sets them.
class scripted_environment : public runtime_environment {
public:
    scripted_environment(std::string executable, std::vector<std::string> arguments = {});
    ~scripted_environment() override;
    scripted_environment(const scripted_environment&) = delete;
    scripted_environment& operator=(const scripted_environment&) = delete;

    std::string executable;
    std::vector<std::string> argument_list;

    std::string executable_path() const override { return executable; }
    std::vector<std::string> arguments() const override { return argument_list; }

private:
    runtime_environment* previous_;
};

// A child widget by object name; fails the test when there is none.
template <class Widget = QWidget> Widget* child(const QObject* parent, const char* name) {
    auto* found = parent->findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << "no child " << name;
    return found;
}

// The application's one top-level window of class Window with the object name the window gives
// itself: how a test, like anything outside the program, reaches the windows of the session under
// way. It holds nothing; every use looks again, so it follows the windows as a test ends and
// starts them. A use with no such window on hand throws, which fails the test.
template <class Window> class window_finder {
public:
    using find_function = Window* (*)();
    constexpr explicit window_finder(find_function find) : find_(find) {}

    // Null when there is none.
    Window* get() const { return find_(); }
    operator Window*() const { return get(); }
    Window* operator->() const { return &**this; }
    Window& operator*() const {
        Window* found = get();
        if (found == nullptr) {
            throw std::logic_error("the window is not open");
        }
        return *found;
    }

private:
    find_function find_;
};

Tanaglyph_form* find_main_window();
Tfiles_form* find_pairing_dialog();

// Lets everything queued run, painting included, and waits until the main window is idle.
void process_events();
// Runs events until the main window has applied what its commands started off the UI thread
// (loads, Align, compositions, exports, the batch browser's work).
void wait_until_idle();

// A left click aimed at `widget` itself (at `at`, its centre when not given), then pending
// events. The widget must be visible.
void click(QWidget* widget, std::optional<QPoint> at = std::nullopt,
           Qt::MouseButton button = Qt::LeftButton);
void click_child(const QObject* parent, const char* name);
// The click's handler runs and nothing else: what it starts or posts is left waiting, as when
// the user clicks faster than the window works, or from inside another handler.
void click_only(QWidget* widget);

// A picture whose every pixel differs from its neighbours and whose bytes differ between seeds,
// so a shift, a swap or a mixed-up channel shows in any comparison.
Bitmap test_picture(std::int32_t width, std::int32_t height, int seed);
// Writes test_picture as a 24-bit BMP file and returns it.
Bitmap write_test_picture(const std::string& path, std::int32_t width, std::int32_t height,
                          int seed);

// The message reading `path` as a picture fails with; empty when it reads.
std::string reading_failure(const std::string& path);

// The bytes blue, green, red of pixel (x, y).
struct pixel {
    std::uint8_t blue, green, red;
    friend bool operator==(const pixel&, const pixel&) = default;
};
pixel pixel_at(const Bitmap& picture, std::int32_t x, std::int32_t y);

// The program as plexa.cpp starts it, with every outside service scripted: the executable lies
// in a temporary folder, the arguments are the test's, there is one 1920 x 1080 monitor. The
// main window is shown and opens what --open names; the end runs the windows' destruction as
// the program's end does.
class plexa_session {
public:
    // The windows start as the program starts them, shown.
    explicit plexa_session(std::vector<std::string> arguments = {},
                           std::unique_ptr<Tanaglyph_form> main_window = nullptr);
    ~plexa_session();
    plexa_session(const plexa_session&) = delete;
    plexa_session& operator=(const plexa_session&) = delete;

    // Ends the program's windows now (the destructor then does nothing more).
    void end();

    temporary_folder folder;
    scripted_message_boxes boxes;
    scripted_file_dialogs dialogs;
    scripted_screen screen;
    scripted_environment environment;
    // A test ends the program's windows with reset() and starts them again, as the next start of
    // the program does (created, not yet shown), with emplace().
    std::optional<program_windows> windows;

private:
    bool ended_ = false;
};

} // namespace plexa::testing

namespace plexa {

// The two windows, found by their object names.
inline constexpr testing::window_finder<Tanaglyph_form> anaglyph_form{testing::find_main_window};
inline constexpr testing::window_finder<Tfiles_form> files_form{testing::find_pairing_dialog};

} // namespace plexa
