#pragma once

#include <string>
#include <vector>

namespace plexa::testing {

struct cli_run {
    int status = -1;
    std::string out;
    std::string err;
};

// `text` as one word of the shell that std::system runs.
std::string shell_quoted(const std::string& text);

// Runs the built plexa-cli with `arguments`, in `working_folder` when one is given. Its output
// is captured in a folder of its own, so that the folders a test looks into hold only what the
// program wrote there.
cli_run run_cli(const std::vector<std::string>& arguments, const std::string& working_folder = {});

#ifndef _WIN32
// The same with standard error on a terminal of its own (a pseudo-terminal in raw mode), as a
// person at a terminal sees it; `err` is what reached that terminal. False when no terminal can
// be had here.
bool run_cli_on_terminal(const std::vector<std::string>& arguments, cli_run& run);
#endif

} // namespace plexa::testing
