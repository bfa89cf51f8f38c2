/*
 * Runs the built plexa-cli through the shell and hands back its exit status and what it printed.
 * Both runners build one command line from quoted words and redirect standard output into a
 * temporary folder that lives until the files have been read. The terminal variant sends standard
 * error to a pseudo-terminal instead and drains that afterwards. Either call blocks until the
 * program has ended.
 */
#include "cli/cli_runner.h"

#include "test_support.h"

#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace plexa::testing {

std::string shell_quoted(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    // Inside single quotes a POSIX shell expands nothing, so only the quote itself needs care:
    // it's becomes 'it'\''s', and empty text becomes '', still a word of its own.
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
    // The shell opens these after any cd, so the program's path and the captured paths must be
    // absolute when a working folder is given.
    command +=
        " >" + shell_quoted(captured.file("out")) + " 2>" + shell_quoted(captured.file("err"));
    const int raw = std::system(command.c_str());
    cli_run run;
#ifdef _WIN32
    run.status = raw;
#else
    // std::system returns a wait status, not an exit code; a shell that did not exit normally
    // yields -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    run.out = read_whole_file(captured.file("out"));
    run.err = read_whole_file(captured.file("err"));
    return run;
}

#ifndef _WIN32
namespace {

int status_of(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

} // namespace

bool run_cli_on_terminal(const std::vector<std::string>& arguments, cli_run& run) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        return false;
    }
    const char* name =
        ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
    // Held open here as well, so that what the program wrote waits to be read after it ends.
    const int terminal = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY) : -1;
    termios mode{};
    if (terminal < 0 || ::tcgetattr(terminal, &mode) != 0) {
        if (terminal >= 0) {
            ::close(terminal);
        }
        ::close(master);
        return false;
    }
    // Raw, so that the bytes read are the bytes written: no line ends turned into two.
    ::cfmakeraw(&mode);
    ::tcsetattr(terminal, TCSANOW, &mode);

    const temporary_folder captured;
    std::string command = shell_quoted(PLEXA_CLI_PATH);
    for (const std::string& argument : arguments) {
        command += " " + shell_quoted(argument);
    }
    command += " >" + shell_quoted(captured.file("out")) + " 2>" + shell_quoted(name);
    run.status = status_of(std::system(command.c_str()));
    run.out = read_whole_file(captured.file("out"));
    run.err.clear();
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    // The master is non-blocking by now, so read fails once everything is drained and the loop
    // ends; with `terminal` still open it would otherwise wait for more.
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
        run.err.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    ::close(master);
    return true;
}
#endif

} // namespace plexa::testing
