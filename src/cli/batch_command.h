#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace plexa::cli {

// `plexa-cli batch`, given the arguments after the command's name; returns the exit status.
// Progress and failures go to `err`, whose style (bar or lines) follows the process's standard
// error.
int run_batch_command(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err);

} // namespace plexa::cli
