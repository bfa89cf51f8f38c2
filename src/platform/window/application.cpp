#include "platform/window/application.h"

#include "platform/core/error.h"
#include "platform/window/message_box.h"
#include "platform/window/qt_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <exception>

namespace plexa {

namespace {

bool quit_was_requested = false;

} // namespace

void initialise_application() {
    QGuiApplication::setApplicationDisplayName(to_qstring(application_title));
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void request_quit() {
    quit_was_requested = true;
    // exit() rather than quit(): it ends every loop running, and returns at once when none is.
    QCoreApplication::exit(0);
}

bool quit_requested() {
    return quit_was_requested;
}

void clear_quit_request() {
    quit_was_requested = false;
}

std::string error_box_text(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + '.';
    }
    return message;
}

namespace {

message_box_request error_box(const std::string& message, const std::string& detail) {
    return {error_box_text(message), application_title, message_box_buttons::ok,
            message_box_icon::error, detail};
}

} // namespace

message_box_request current_error_box() {
    try {
        throw;
    } catch (const std::exception& failure) {
        // The box's text stays the error's own; what the system said is there on request.
        const std::string full = message_with_reason(failure);
        return error_box(failure.what(), full == failure.what() ? std::string() : full);
    } catch (...) {
        return error_box("Unexpected error", {});
    }
}

bool run_handler(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        try {
            // Opened, not waited for: a run or a job may be handing in its results meanwhile.
            open_message_box(current_error_box(), {});
        } catch (...) {
            // A box that cannot even be shown must still not carry an exception into Qt.
        }
    }
    return false;
}

} // namespace plexa
