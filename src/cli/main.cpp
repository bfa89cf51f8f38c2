#include "cli/align_command.h"
#include "cli/batch_command.h"
#include "cli/cli_messages.h"
#include "cli/command_line.h"
#include "cli/compose_command.h"
#include "cli/merge_sets_command.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "program_info.h"

#include <exception>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <iostream>
#include <string>
#include <vector>

namespace plexa::cli {
namespace {

int run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return report_usage_error(std::cerr, usage_error(messages::missing_command),
                                  messages::try_help);
    }
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h") {
        std::cout << messages::program_usage;
        return exit_done;
    }
    if (command == "--version") {
        std::cout << "plexa-cli " << program_version << '\n' << program_licence;
        return exit_done;
    }
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "compose") {
        return run_compose_command(rest, std::cout, std::cerr);
    }
    if (command == "batch") {
        return run_batch_command(rest, std::cout, std::cerr);
    }
    if (command == "merge-sets") {
        return run_merge_sets_command(rest, std::cout, std::cerr);
    }
    if (command == "align") {
        return run_align_command(rest, std::cout, std::cerr);
    }
    const char* complaint =
        command.starts_with("-") ? messages::unknown_option : messages::unknown_command;
    return report_usage_error(std::cerr, usage_error(format_message(complaint, command)),
                              messages::try_help);
}

} // namespace
} // namespace plexa::cli

namespace {

// A batch frees and asks again for blocks of the same few sizes pair after pair: file contents
// and encoded pictures of some megabytes each. Left to itself, glibc hands such blocks back to
// the system and the next pair faults them in afresh, page by page, which cost a tenth of a
// JPEG batch's time here. Kept in the heap (up to glibc's largest threshold), they are reused.
// Pictures are larger than that and are reused by the batch itself.
void keep_freed_blocks_for_reuse() {
#ifdef __GLIBC__
    constexpr int largest_kept_block = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, largest_kept_block);
    mallopt(M_TRIM_THRESHOLD, 4 * largest_kept_block);
#endif
}

int run_guarded(const std::vector<std::string>& arguments) {
    keep_freed_blocks_for_reuse();
    try {
        return plexa::cli::run(arguments);
    } catch (const std::exception& failure) {
        return plexa::cli::report_failure(std::cerr, failure);
    }
}

} // namespace

#ifdef _WIN32
// The narrow arguments of main are in the console's code page and lose what it cannot show;
// the wide ones carry every name, and the program's text is UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.push_back(plexa::to_utf8(std::filesystem::path(argv[index])));
    }
    return run_guarded(arguments);
}
#else
int main(int argc, char** argv) {
    return run_guarded(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
