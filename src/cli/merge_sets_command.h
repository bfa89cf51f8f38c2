#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace plexa::cli {

// `plexa-cli merge-sets`, given the arguments after the command's name; returns the exit status.
int run_merge_sets_command(const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err);

} // namespace plexa::cli
