#pragma once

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

// Modal message boxes: the program's other windows take no input while one is open. Qt's boxes
// by default; tests put scripted answers in their place.
class message_box_service {
public:
    virtual ~message_box_service() = default;
    virtual message_box_result show(const message_box_request& request) = 0;
};

message_box_service& message_boxes();
// Puts `replacement` in place of Qt's boxes until it is called again; nullptr restores Qt's.
// The caller keeps ownership.
void replace_message_boxes(message_box_service* replacement);

message_box_result show_message_box(const std::string& text, const std::string& caption,
                                    message_box_buttons buttons,
                                    message_box_icon icon = message_box_icon::none,
                                    const std::string& detail = {});

} // namespace plexa
