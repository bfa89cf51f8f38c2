#include "cli/compose_command.h"

#include "batch/pair_step.h"
#include "cli/cli_messages.h"
#include "cli/command_line.h"
#include "cli/progress_report.h"
#include "compose/composer.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"

#include <exception>

namespace plexa::cli {

int run_compose_command(const std::vector<std::string>& arguments, std::ostream& out,
                        std::ostream& err) {
    pair_options make{{}, true};
    bool help = false;
    command_line options;
    add_correction_options(options, make.corrections);
    add_picture_options(options, make.method, make.write);
    view_choice view;
    add_view_options(options, view, make.write);
    add_size_option(options, make.max_side);
    options.add_flag("--auto", make.auto_align);
    options.add_flag("--match-colours", make.match_colours);
    options.add_flag("--help", help);
    options.add_flag("-h", help);

    std::vector<std::string> files;
    try {
        files = options.parse(arguments);
        if (!help) {
            files = pair_arguments(files, 1, messages::compose_arguments);
            check_auto_alone(make.auto_align, make.corrections);
            check_view_choice(make.method, view);
            check_output_for_layout(view.layout, files[2]);
        }
    } catch (const usage_error& wrong) {
        return report_usage_error(err, wrong, messages::try_compose_help);
    }
    if (help) {
        out << messages::compose_usage;
        return exit_done;
    }

    // Composing rebases the corrections; a failure is told with those the user gave.
    const layer_corrections given = make.corrections;
    try {
        pair_pictures pictures;
        make.threads = processor_count();
        make.name_unequal_heights = true;
        make.glasses = view.glasses;
        make.layout = view.layout;
        const bool shown = progress_style_for_standard_error(false) == progress_style::bar;
        stage_report stages(err, shown, files[2], make.auto_align);
        const std::string note =
            run_pair_step({files[0], files[1], files[2]}, make, pictures,
                          [&stages](pair_stage stage) { stages.stage_started(stage); });
        stages.finish();
        report_warning(err, note);
        // A wiggle and an .mpo file are made of the two views: each one's size is told.
        const picture_size written = written_size(pictures.result, files[2], make);
        out << pair_summary(written.width, written.height, make.corrections) << '\n';
        return exit_done;
    } catch (const corrections_overflow&) {
        return report_failure(
            err, error(format_message(messages::corrections_too_far_apart,
                                      corrections_summary(given))));
    } catch (const std::exception& failure) {
        return report_failure(err, failure);
    }
}

} // namespace plexa::cli
