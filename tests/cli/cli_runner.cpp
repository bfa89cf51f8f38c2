#include "cli/cli_runner.h"

#include "test_support.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace plexa::testing {

std::string shell_quoted(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    std::string result = "'";
    for (const char c : text) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
#endif
}

cli_run run_cli(const std::vector<std::string>& arguments, const std::string& working_folder) {
    const temporary_folder captured;
    std::string command = shell_quoted(PLEXA_CLI_PATH);
    if (!working_folder.empty()) {
#ifdef _WIN32
        command = "cd /d " + shell_quoted(working_folder) + " && " + command;
#else
        command = "cd " + shell_quoted(working_folder) + " && " + command;
#endif
    }
    for (const std::string& argument : arguments) {
        command += " " + shell_quoted(argument);
    }
    command +=
        " >" + shell_quoted(captured.file("out")) + " 2>" + shell_quoted(captured.file("err"));
    const int raw = std::system(command.c_str());
    cli_run run;
#ifdef _WIN32
    run.status = raw;
#else
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    run.out = read_whole_file(captured.file("out"));
    run.err = read_whole_file(captured.file("err"));
    return run;
}

} // namespace plexa::testing
