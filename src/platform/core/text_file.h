#pragma once

#include <string>

namespace plexa {

// The bytes of a file that must be there, as text; a file that cannot be read fails with a
// file_error that names it and gives the system's reason.
std::string read_text_file(const std::string& path);

} // namespace plexa
