#include "window_rules/start_arguments.h"

namespace plexa {

start_arguments parse_start_arguments(const std::vector<std::string>& arguments) {
    start_arguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--open") {
            parsed.files_to_open.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        arguments.end());
            break;
        }
        if (argument == "--help") {
            parsed.help = true;
        } else if (argument == "--version") {
            parsed.version = true;
        } else if (i == 0) {
            parsed.first_argument = argument;
        }
    }
    return parsed;
}

} // namespace plexa
