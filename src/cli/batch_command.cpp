/*
 * Turns the arguments of a batch run into a checked request, hands it to run_batch and puts the
 * outcome into messages and an exit status. Mistakes found while parsing arrive as usage_error and
 * end the command before the run starts, so nothing is composed for a wrong call. Failures of
 * single pairs come back inside the result instead and only change the summary and the status. The
 * help goes to `out`; progress, warnings and the summary go to `err`.
 */
#include "cli/batch_command.h"

#include "batch/output_checks.h"
#include "batch/pair_by_name.h"
#include "batch/pair_list_file.h"
#include "cli/batch_command_messages.h"
#include "cli/batch_run.h"
#include "cli/cli_messages.h"
#include "cli/command_line.h"
#include "cli/progress_report.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"
#include "picture/picture_file.h"
#include "sets/set_file.h"

#include <exception>
#include <optional>

namespace plexa::cli {

namespace {

// What parse_request hands to run_batch_command. With `help` set, the pairs are missing and the
// settings unchecked, so `help` has to be looked at first.
struct batch_request {
    std::vector<batch_pair> pairs;
    batch_settings settings;
    std::vector<std::string> unpaired; // by --pair-by-name
    bool quiet = false;
    bool help = false;
};

// The range is checked before the cast, since -1 as an unsigned 32-bit number would ask for
// 4294967295 jobs.
unsigned parse_jobs(const std::string& text) {
    const std::int32_t jobs = parse_int32(text);
    if (jobs < 1) {
        throw usage_error(format_message(messages::batch_bad_jobs, text));
    }
    return static_cast<unsigned>(jobs);
}

// "2/4" gives number 2 of count 4; "24", "0/4" and "5/4" all reach the throw at the end.
// shard_positions depends on this range: it starts at number - 1, which would wrap around for 0,
// and steps by count, which 1 <= number <= count keeps above zero.
batch_shard parse_shard(const std::string& text) {
    const auto slash = text.find('/');
    try {
        if (slash != std::string::npos) {
            const std::int32_t number = parse_int32(text.substr(0, slash));
            const std::int32_t count = parse_int32(text.substr(slash + 1));
            if (number >= 1 && number <= count) {
                return {static_cast<std::size_t>(number), static_cast<std::size_t>(count)};
            }
        }
    } catch (const usage_error&) {
        // Told below as a whole, with what K/N means.
    }
    throw usage_error(format_message(messages::batch_bad_shard, text));
}

// A list that cannot be read is as much a mistake in the call as a missing pair.
std::vector<batch_pair> pairs_from_file(const std::string& path) {
    try {
        std::vector<batch_pair> pairs;
        for (listed_pair& pair : read_pair_list_file(path)) {
            pairs.push_back({std::move(pair.left), std::move(pair.right)});
        }
        return pairs;
    } catch (const error& wrong) {
        throw usage_error(wrong.what());
    }
}

// A stereo file is a pair by itself; every other picture takes the next one as its partner.
std::vector<batch_pair> pairs_in_order(const std::vector<std::string>& files) {
    // With a.jpg b.jpg c.mpo d.jpg e.jpg the pairs are (a, b), (c, c) and (d, e). With a.jpg c.mpo
    // the call is refused and a.jpg is named, as a stereo file is no partner for a loose picture.
    std::vector<batch_pair> pairs;
    for (std::size_t at = 0; at < files.size(); ++at) {
        if (is_stereo_file(files[at])) {
            // The same path on both sides is how run_batch is told to take the file's two views.
            pairs.push_back({files[at], files[at]});
        } else if (at + 1 == files.size() || is_stereo_file(files[at + 1])) {
            // The test for the last picture comes first, so that files[at + 1] is not read past
            // the end.
            throw usage_error(format_message(messages::batch_odd_paths, files[at]));
        } else {
            pairs.push_back({files[at], files[at + 1]});
            // Steps over the partner just used; the loop's own step then reaches the next pair.
            ++at;
        }
    }
    return pairs;
}

// Everything about the call is checked here, before any file is touched.
batch_request parse_request(const std::vector<std::string>& arguments) {
    batch_request request;
    request.settings.set_file_path = last_set_file_name;
    // These values are kept as text and looked into only after the help has had its turn, so
    // '--jobs x --help' still shows the help.
    std::optional<std::string> jobs;
    std::optional<std::string> pairs_from;
    std::optional<std::string> shard;
    bool set_given = false;
    bool by_name = false;
    command_line options;
    add_correction_options(options, request.settings.corrections);
    add_picture_options(options, request.settings.method, request.settings.write);
    view_choice view;
    add_view_options(options, view, request.settings.write);
    add_size_option(options, request.settings.max_side);
    options.add_flag("--auto", request.settings.auto_align);
    options.add_flag("--match-colours", request.settings.match_colours);
    options.add_flag("--pair-by-name", by_name);
    options.add_value_option("--set", [&](const std::string& path) {
        request.settings.set_file_path = path;
        // Remembered apart from the path, because a path equal to the default would not show
        // whether the user chose it.
        set_given = true;
    });
    options.add_value_option("--jobs", [&jobs](const std::string& value) { jobs = value; });
    options.add_value_option("--pairs-from", [&](const std::string& path) { pairs_from = path; });
    options.add_value_option("--shard", [&shard](const std::string& value) { shard = value; });
    options.add_flag("--skip-existing", request.settings.skip_existing);
    options.add_flag("--quiet", request.quiet);
    options.add_flag("--help", request.help);
    options.add_flag("-h", request.help);

    const std::vector<std::string> files = options.parse(arguments);
    // Leaves before the checks below, which would otherwise refuse a plain 'batch --help' for its
    // lack of pairs.
    if (request.help) {
        return request;
    }
    if (pairs_from && !files.empty()) {
        throw usage_error(format_message(messages::batch_pairs_twice, files.front()));
    }
    if (files.empty() && !pairs_from) {
        throw usage_error(messages::batch_no_pairs);
    }
    check_auto_alone(request.settings.auto_align, request.settings.corrections);
    check_view_choice(request.settings.method, view);
    request.settings.glasses = view.glasses;
    request.settings.layout = view.layout;
    if (request.settings.set_file_path.empty()) {
        throw usage_error(format_message(messages::missing_value, "--set"));
    }
    request.settings.jobs = jobs ? parse_jobs(*jobs) : processor_count();
    if (shard) {
        request.settings.shard = parse_shard(*shard);
        // Shards run in one folder would overwrite each other's list under a common default name,
        // so 2/4 gets last-set-2-of-4.plexa. A path from --set is used as it is, so each shard
        // needs its own.
        if (!set_given) {
            request.settings.set_file_path = format_message(messages::batch_shard_set_file,
                                                    {std::to_string(request.settings.shard.number),
                                                     std::to_string(request.settings.shard.count)});
        }
    }
    if (by_name) {
        name_pairing paired = pair_by_name(files);
        // The two lists run in parallel: left[at] and right[at] are partners.
        for (std::size_t at = 0; at < paired.left.size(); ++at) {
            request.pairs.push_back({paired.left[at], paired.right[at]});
        }
        request.unpaired = std::move(paired.unpaired);
    } else if (!pairs_from) {
        request.pairs = pairs_in_order(files);
    }
    if (pairs_from) {
        request.pairs = pairs_from_file(*pairs_from);
        // An empty list file is a usage error, while --pair-by-name finding no pair is left to
        // run_batch_command, which names the unpaired pictures first.
        if (request.pairs.empty()) {
            throw usage_error(format_message(messages::batch_empty_list, *pairs_from));
        }
    }
    // The plan covers the whole list even when a shard is given, so every shard accepts or refuses
    // the same list. It needs the final pairs and the layout set above.
    std::vector<pair_files> planned;
    for (const batch_pair& pair : request.pairs) {
        planned.push_back(planned_pair(pair.left, pair.right, request.settings.layout));
    }
    if (const auto problems = find_plan_problems(planned); !problems.empty()) {
        throw usage_error(describe_plan_problems(problems));
    }
    return request;
}

// The count is that of the shard's pairs, and skipped pairs count as written. For 10 pairs, 3
// failed and 2 skipped, this gives "3 of 10 pairs failed, 7 written (2 of them up to date,
// skipped), listed in" and the set file's path.
std::string summary_of(const batch_result& result, const std::string& set_file_path) {
    const std::size_t count = result.reports.size();
    std::string summary = result.failed == 0
                              ? format_message(messages::batch_all_written, {std::to_string(count)})
                              : format_message(messages::batch_some_failed,
                                       {std::to_string(result.failed), std::to_string(count),
                                        std::to_string(count - result.failed)});
    if (result.skipped != 0) {
        summary += format_message(messages::batch_skipped_count, std::to_string(result.skipped));
    }
    // A run in which no pair is done leaves the set file alone.
    if (result.set_file_failure.empty() && result.failed < count) {
        summary += format_message(messages::batch_listed_in, set_file_path);
    }
    return summary;
}

} // namespace

int run_batch_command(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err) {
    batch_request request;
    try {
        request = parse_request(arguments);
    } catch (const usage_error& wrong) {
        return report_usage_error(err, wrong, messages::try_batch_help);
    }
    if (request.help) {
        out << messages::batch_usage;
        return exit_done;
    }
    // Told even with --quiet, which holds back progress but not warnings.
    for (const std::string& file : request.unpaired) {
        err << "plexa-cli: " << format_message(messages::batch_not_paired, file) << '\n';
    }
    if (request.pairs.empty()) {
        // Only --pair-by-name gets here: it found no pair among the pictures.
        err << "plexa-cli: " << messages::batch_nothing_paired << '\n';
        return exit_failed;
    }

    try {
        // The total is the shard's share, not the whole list: of 10 pairs, shard 2/4 does
        // positions 1, 5 and 9, so 3 are expected.
        progress_report progress(
            err, progress_style_for_standard_error(request.quiet),
            shard_positions(request.pairs.size(), request.settings.shard).size());
        // The index is the position in the whole list, so it fits request.pairs in a shard too.
        // The call comes on one of the run's threads, one pair at a time; `progress` and `request`
        // are captured by reference and have to outlive run_batch, which waits for its threads
        // before it returns.
        request.settings.pair_finished = [&](std::size_t index, const pair_report& outcome) {
            progress.pair_finished(index, request.pairs[index], outcome);
        };
        const batch_result result = run_batch(request.pairs, request.settings);
        // Ends the progress before other lines go to the same stream.
        progress.finish();

        if (!result.set_file_failure.empty()) {
            err << "plexa-cli: "
                << format_message(messages::batch_set_failed, result.set_file_failure) << '\n';
        }
        // A set file that was not written fails the command even when every pair was.
        const bool failed = result.failed != 0 || !result.set_file_failure.empty();
        if (failed) {
            // On failure the summary is shown in spite of --quiet, with the program's name before
            // it.
            err << "plexa-cli: " << summary_of(result, request.settings.set_file_path) << '\n';
        } else if (!request.quiet) {
            err << summary_of(result, request.settings.set_file_path) << '\n';
        }
        return failed ? exit_failed : exit_done;
    } catch (const std::exception& failure) {
        // Reached when the run as a whole throws; a pair's own failure is kept in its report and
        // does not get here.
        return report_failure(err, failure);
    }
}

} // namespace plexa::cli
