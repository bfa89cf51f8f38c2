#pragma once

// The program's windows as a benchmark starts them: its folder (settings file, pictures), the
// outside world replaced (environment, dialogs, message boxes), ended on leaving.
#include "app/program_windows.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/message_box.h"
#include "platform/window/runtime_environment.h"

#include <QWidget>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace plexa::bench {

// A folder of its own for the whole run; the camera pair lies there as left.bmp and right.bmp.
class bench_folder {
public:
    bench_folder();
    ~bench_folder();
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

const bench_folder& folder();

class bench_environment : public runtime_environment {
public:
    std::string executable_path() const override { return folder().file("plexa"); }
    std::vector<std::string> arguments() const override { return {}; }
};

// The open dialog answers with the next picture, the save dialog with the next save name once
// (cancelled without one); any other dialog is cancelled.
class bench_dialogs : public file_dialog_service {
public:
    std::string next_picture;
    std::string next_save_name;

    std::optional<std::vector<std::string>> open_pictures(const open_pictures_request&) override {
        return std::vector<std::string>{next_picture};
    }
    std::optional<std::string> save_picture(const save_picture_request&) override {
        if (next_save_name.empty()) {
            return {};
        }
        return std::exchange(next_save_name, {});
    }
    std::optional<std::string> open_file(const open_file_request&) override { return {}; }
};

// A box means something went wrong (a load, a composition); it is remembered, not shown.
class bench_message_boxes : public message_box_service {
public:
    std::string first_text;
    message_box_result show(const message_box_request& request) override;
};

class window_session {
public:
    window_session();
    ~window_session();
    window_session(const window_session&) = delete;
    window_session& operator=(const window_session&) = delete;

    Tanaglyph_form& main_window() { return windows_->main_window(); }
    Tfiles_form& pairing_dialog() { return windows_->pairing_dialog(); }

    // A control of the main window by object name, as the tests find them; a name the window
    // does not have ends the benchmark.
    template <class Widget> Widget* child(const char* name) {
        auto* found = main_window_widget()->findChild<Widget*>(name);
        if (found == nullptr) {
            throw std::logic_error(std::string("the main window has no ") + name);
        }
        return found;
    }

    // A click, and the window's events until the work it started is on show; a control of the
    // main window may be named.
    void click(QWidget* button);
    void click(const char* button);
    void load(const char* button, const char* name);
    // Runs the window's events until it is idle.
    void wait_until_idle();

    bench_dialogs dialogs;
    bench_message_boxes boxes;

private:
    QWidget* main_window_widget();
    bench_environment environment_;
    std::optional<program_windows> windows_;
};

} // namespace plexa::bench
