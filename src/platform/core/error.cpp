#include "platform/core/error.h"

#include <cstring>

namespace plexa {

std::string format_message(const char* message_template, const std::string& value) {
    std::string text = message_template;
    for (const char* placeholder : {"%s", "%d"}) {
        const auto at = text.find(placeholder);
        if (at != std::string::npos) {
            return text.replace(at, std::strlen(placeholder), value);
        }
    }
    return text;
}

} // namespace plexa
