#pragma once

#include <string>

namespace plexa {

// Where a file the program keeps for itself goes: beside the executable, as a portable program
// keeps it, or, when nothing can be created there (an installed program's folder), in the
// per-user configuration folder, created when missing. When neither can be written the program
// folder is kept, so the write that follows reports that place.
std::string writable_program_file(const std::string& program_folder, const std::string& name);

} // namespace plexa
