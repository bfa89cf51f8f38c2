#pragma once

#include <string>
#include <vector>

namespace plexa {

// The folder part of a path: everything up to and including its last separator (on Windows
// also a drive colon); empty for a bare file name.
std::string folder_part(const std::string& path);

// The load folder at start: the folder of the first argument, or program_folder when there is
// none, ending in a separator unless empty. Later arguments are ignored; a bare file name gives
// an empty folder.
std::string initial_load_folder(const std::string& program_folder,
                                const std::vector<std::string>& arguments);

} // namespace plexa
