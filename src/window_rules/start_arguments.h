#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plexa {

// The window program's command line. A first argument that is no option keeps its old meaning:
// its folder is where the file dialogs start. "--open" takes every argument after it as a file
// to load, so that names a file manager hands in are never read as options.
struct start_arguments {
    std::optional<std::string> first_argument;
    std::vector<std::string> files_to_open;
    bool help = false;
    bool version = false;
};

start_arguments parse_start_arguments(const std::vector<std::string>& arguments);

// What "plexa --help" prints.
inline constexpr const char* start_help_text =
    "Usage: plexa [PATH] [--open FILE...]\n"
    "Makes red/cyan anaglyphs from stereo pairs.\n"
    "\n"
    "  PATH            the file dialogs start in this path's folder, unless the settings\n"
    "                  hold one\n"
    "  --open FILE...  loads what it is given, as a drop on the window does: one stereo\n"
    "                  file (MPO, JPS, a spatial photo) as both pictures, two pictures as a\n"
    "                  pair (a name marked left or right, else the order of the names,\n"
    "                  decides), one picture as Left; set files (.plexa) are listed in the\n"
    "                  browser.\n"
    "                  Every argument after --open is a file.\n"
    "  --help          shows this help and exits\n"
    "  --version       shows the version and exits\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style NAME, are understood too.\n";

} // namespace plexa
