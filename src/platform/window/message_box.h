#pragma once

#include <exception>
#include <functional>
#include <string>

namespace plexa {

enum class message_box_buttons { ok, ok_cancel, yes_no };
enum class message_box_icon { none, error, warning };
// Escape and the box's close button count as cancel, or as no where the box asks yes or no.
enum class message_box_result { ok, cancel, yes, no };

struct message_box_request {
    std::string text;
    std::string caption;
    message_box_buttons buttons = message_box_buttons::ok;
    message_box_icon icon = message_box_icon::none;
    // Shown on request below the text ("Show Details..."); none when empty.
    std::string detail{};
};

using message_box_answer = std::function<void(message_box_result)>;

// Modal message boxes: the program's other windows take no input while one is open. Qt's boxes
// by default; tests put scripted answers in their place.
class message_box_service {
public:
    virtual ~message_box_service() = default;
    // Waits for the answer.
    virtual message_box_result show(const message_box_request& request) = 0;
    // Returns at once; `answered` is called from the event loop once the box is answered, so
    // that work under way (a batch run) need not wait inside a handler. By default the box is
    // shown from a call posted to the event loop.
    virtual void open(const message_box_request& request, message_box_answer answered);
};

message_box_service& message_boxes();
// Puts `replacement` in place of Qt's boxes until it is called again; nullptr restores Qt's.
// The caller keeps ownership.
void replace_message_boxes(message_box_service* replacement);

void open_message_box(const message_box_request& request, message_box_answer answered);

message_box_result show_message_box(const std::string& text, const std::string& caption,
                                    message_box_buttons buttons,
                                    message_box_icon icon = message_box_icon::none,
                                    const std::string& detail = {});

// The box that tells that the picture at `path` could not be loaded: the window's own fixed
// `words` and `caption`, and behind "Show Details..." which file and what really went wrong
// (`failure`).
message_box_request load_failure_box(const std::string& path, const std::exception_ptr& failure,
                                     const char* words, const char* caption);
// Opens that box without waiting for it: a load fails while other work may be under way.
void report_load_failure(const std::string& path, const std::exception_ptr& failure,
                         const char* words, const char* caption);

} // namespace plexa
