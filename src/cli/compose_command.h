#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace plexa::cli {

// `plexa-cli compose`, given the arguments after the command's name; returns the exit status.
int run_compose_command(const std::vector<std::string>& arguments, std::ostream& out,
                        std::ostream& err);

} // namespace plexa::cli
