#include "cli/compose_command.h"

#include "cli/cli_messages.h"
#include "cli/command_line.h"
#include "compose/composer.h"
#include "platform/core/error.h"
#include "platform/core/picture_file.h"

#include <exception>

namespace plexa::cli {

namespace {

std::string summary_of(const Bitmap& result, const layer_corrections& corrections) {
    return std::to_string(result.width()) + "x" + std::to_string(result.height()) +
           " red_x=" + std::to_string(corrections.red_x_correction) +
           " red_y=" + std::to_string(corrections.red_y_correction) +
           " cyan_x=" + std::to_string(corrections.cyan_x_correction) +
           " cyan_y=" + std::to_string(corrections.cyan_y_correction);
}

} // namespace

int run_compose_command(const std::vector<std::string>& arguments, std::ostream& out,
                        std::ostream& err) {
    layer_corrections corrections;
    bool help = false;
    command_line options;
    add_correction_options(options, corrections);
    options.add_flag("--help", help);
    options.add_flag("-h", help);

    std::vector<std::string> files;
    try {
        files = options.parse(arguments);
        if (!help && files.size() < 3) {
            throw usage_error(messages::compose_arguments);
        }
        if (!help && files.size() > 3) {
            throw usage_error(format_message(messages::unexpected_argument, files[3]));
        }
    } catch (const usage_error& wrong) {
        return report_usage_error(err, wrong, messages::try_compose_help);
    }
    if (help) {
        out << messages::compose_usage;
        return exit_done;
    }

    try {
        const Bitmap left = read_picture_file(files[0]);
        const Bitmap right = read_picture_file(files[1]);
        Bitmap result;
        compose_anaglyph(left, right, corrections, result);
        const std::string summary = summary_of(result, corrections);
        // A bitmap file cannot hold a picture without pixels; readers, ours too, refuse one.
        if (result.empty()) {
            throw error(format_message(messages::empty_result, summary));
        }
        write_bmp_file(result, files[2]);
        out << summary << '\n';
        return exit_done;
    } catch (const std::exception& failure) {
        return report_failure(err, failure);
    }
}

} // namespace plexa::cli
