#pragma once

#include "platform/window/message_box.h"

#include <functional>
#include <string>

namespace plexa {

// The program's name: its task-bar text and the caption of the default error box.
inline constexpr const char* application_title = "Plexa";

// Sets the title on the running QApplication and lets only the main window's close end the
// program (closing the pairing dialog must not).
void initialise_application();

// Asks the program to end: the message loop returns once control gets back to it, also when
// the request comes from a handler run inside another loop (a modal dialog's).
void request_quit();
// Whether request_quit has been called; a nested loop checks it to stop early.
bool quit_requested();
// Forgets an earlier request, for a program (or a test) that starts its windows again.
void clear_quit_request();

// The text the default error box shows for an error's message: a full stop is appended when
// the last character sorts after '.', so "x" gets one while "x." and "x!" stay as they are.
std::string error_box_text(const std::string& message);

// The default error box for the exception being handled (call it inside a catch block): the
// error's message (with error_box_text's full stop), the title as caption, an error icon and OK;
// what the system said, when anything, on request. run_handler opens it.
message_box_request current_error_box();

// Every event handler of the windows is entered through this: an exception it lets out is
// shown in the default error box and stops there, so none ever crosses Qt's event loop. The box
// is opened, not waited for: no loop runs inside the handler while work under way hands in
// its results.
// Returns false when the handler ended with an error.
bool run_handler(const std::function<void()>& handler);

// A slot for Qt's connect() that runs `handler` through run_handler.
template <class Handler> auto guarded(Handler handler) {
    return [handler]() { run_handler(handler); };
}

} // namespace plexa
