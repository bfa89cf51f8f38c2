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
extern const char* const start_help_text;

} // namespace plexa
