#include "cli/merge_sets_command.h"

#include "cli/command_line.h"
#include "cli/merge_sets_messages.h"
#include "platform/core/error.h"
#include "sets/set_file.h"

#include <exception>

namespace plexa::cli {

int run_merge_sets_command(const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err) {
    bool help = false;
    command_line options;
    options.add_flag("--help", help);
    options.add_flag("-h", help);

    std::vector<std::string> files;
    try {
        files = options.parse(arguments);
        if (!help && files.size() < 2) {
            throw usage_error(messages::merge_sets_arguments);
        }
        if (!help && !has_set_extension(files.front())) {
            throw usage_error(format_message(messages::merge_sets_not_a_set, files.front()));
        }
    } catch (const usage_error& wrong) {
        return report_usage_error(err, wrong, messages::try_merge_sets_help);
    }
    if (help) {
        out << messages::merge_sets_usage;
        return exit_done;
    }

    try {
        std::vector<set_contents> sets;
        for (auto set = files.begin() + 1; set != files.end(); ++set) {
            sets.push_back(read_named_set_file(*set));
        }
        const set_contents merged = merge_sets(sets);
        write_set_file(files.front(), merged);
        out << format_message(messages::merge_sets_done,
                      {std::to_string(merged.entries.size()), files.front()})
            << '\n';
        return exit_done;
    } catch (const set_conflict& conflict) {
        err << "plexa-cli: "
            << format_message(messages::merge_sets_conflict,
                      {conflict.anaglyph(), files[conflict.first_set() + 1],
                       files[conflict.second_set() + 1]})
            << '\n';
        return exit_failed;
    } catch (const std::exception& failure) {
        return report_failure(err, failure);
    }
}

} // namespace plexa::cli
