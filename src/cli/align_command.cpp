/*
 * Finds how two pictures of a pair line up and prints the result as one line, composing nothing.
 * The arguments are parsed first, so a mistake in the call ends the command before any picture is
 * read; then the pair is loaded, aligned and summed up on `out`, with the alignment's message
 * handed on for `err`.
 */
#include "cli/align_command.h"

#include "align/pair_alignment.h"
#include "batch/pair_step.h"
#include "cli/cli_messages.h"
#include "cli/command_line.h"
#include "platform/core/parallel.h"

#include <exception>

namespace plexa::cli {

int run_align_command(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err) {
    bool help = false;
    command_line options;
    options.add_flag("--help", help);
    options.add_flag("-h", help);

    std::vector<std::string> files;
    try {
        files = options.parse(arguments);
        // Skipped for the help, so that --help works with no pictures named.
        if (!help) {
            files = pair_arguments(files, 0, messages::align_arguments);
        }
    } catch (const usage_error& wrong) {
        return report_usage_error(err, wrong, messages::try_align_help);
    }
    if (help) {
        out << messages::align_usage;
        return exit_done;
    }

    try {
        pair_options reading;
        reading.threads = processor_count();
        pair_pictures pictures;
        // Both indexes rely on pair_arguments having returned at least two names.
        load_pair_pictures({files[0], files[1], {}}, reading, pictures);
        const alignment_result alignment = align_pair(pictures.left, pictures.right);
        // Goes to `err`, which leaves only the result line on `out` for a script to read.
        report_warning(err, alignment.message);
        out << corrections_summary(alignment.corrections) << ' '
            << resampling_summary(alignment.resampling) << ' ' << depth_summary(alignment.depth)
            << '\n';
        return exit_done;
    } catch (const std::exception& failure) {
        return report_failure(err, failure);
    }
}

} // namespace plexa::cli
