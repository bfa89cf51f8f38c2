#include "window_rules/start_arguments.h"

namespace plexa {

const char* const start_help_text =
    "Usage: plexa [PATH] [--open FILE...]\n"
    "Makes red/cyan anaglyphs from stereo pairs.\n"
    "\n"
    "  PATH            the file dialogs start in this path's folder, unless the settings\n"
    "                  hold one\n"
    "  --open FILE...  loads what it is given, as a drop on the window does: one stereo\n"
    "                  file (MPO, JPS) as both pictures, two pictures as a pair (a name\n"
    "                  marked left or right, else the order of the names, decides), one\n"
    "                  picture as Left; set files (.plexa) are listed in the browser.\n"
    "                  Every argument after --open is a file.\n"
    "  --help          shows this help and exits\n"
    "  --version       shows the version and exits\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style NAME, are understood too.\n";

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
