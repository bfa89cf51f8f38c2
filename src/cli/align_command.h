#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace plexa::cli {

// `plexa-cli align`, given the arguments after the command's name; returns the exit status.
int run_align_command(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err);

} // namespace plexa::cli
