#include "cli/batch_run.h"

#include "batch/batch_runner.h"
#include "batch/output_checks.h"
#include "batch/output_naming.h"
#include "batch/set_listing.h"
#include "cli/batch_command_messages.h"
#include "cli/command_line.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "platform/core/paths.h"
#include "sets/set_file.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <system_error>

namespace plexa::cli {

namespace {

// The pair as its set lists it: the folder is the first left picture's, and a picture
// elsewhere is named relative to it.
set_entry entry_in_set(const std::string& folder, const batch_pair& pair, viewing_layout layout) {
    return {output_name(split_path(absolute_path(pair.left)).name, layout),
            name_in_set(folder, pair.left), name_in_set(folder, pair.right)};
}

} // namespace

std::vector<std::size_t> shard_positions(std::size_t count, const batch_shard& shard) {
    std::vector<std::size_t> positions;
    for (std::size_t position = shard.number - 1; position < count; position += shard.count) {
        positions.push_back(position);
    }
    return positions;
}

namespace {

// Why a pair failed, as plexa-cli says it: the error's own message, which names the file.
std::string failure_text(const pair_outcome& outcome) {
    try {
        std::rethrow_exception(outcome.cause);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

batch_result run_batch(const std::vector<batch_pair>& list, const batch_settings& settings) {
    const std::vector<std::size_t> positions = shard_positions(list.size(), settings.shard);
    std::vector<pair_files> pairs;
    batch_result result;
    for (const std::size_t position : positions) {
        const record_names names = make_record_names(list[position].left, list[position].right, settings.layout);
        pairs.push_back(
            {list[position].left, list[position].right, names.output_folder + names.output_name});
        pair_report outcome;
        outcome.output_path = pairs.back().output;
        result.reports.push_back(outcome);
    }
    const std::size_t count = pairs.size();

    // The first pair's folder, whichever pair finishes first, so that the set does not depend on
    // the jobs.
    const std::string set_folder =
        count == 0 ? std::string() : split_path(absolute_path(pairs.front().left)).folder;
    // The anaglyphs are synced together, each time before the set file that lists them.
    sync_group written;
    set_listing listing(settings.set_file_path, &written);

    batch_run_options options;
    options.pair.corrections = settings.corrections;
    options.pair.refuse_empty_result = true;
    options.pair.name_unequal_heights = true;
    options.pair.auto_align = settings.auto_align;
    options.pair.match_colours = settings.match_colours;
    options.pair.method = settings.method;
    options.pair.glasses = settings.glasses;
    options.pair.layout = settings.layout;
    options.pair.write = settings.write;
    options.pair.max_side = settings.max_side;
    options.positions = positions;
    options.jobs = settings.jobs;
    options.in_pair_order = false;
    options.written = &written;
    if (settings.skip_existing) {
        options.up_to_date = [&](const pair_files& files) {
            return output_is_up_to_date(files);
        };
    }
    batch_runner* runner = nullptr;
    options.deliver = [&](pair_outcome&& finished) {
        const std::size_t index = finished.index;
        pair_report& outcome = result.reports[index];
        outcome.skipped = finished.skipped;
        outcome.written = finished.written || finished.skipped;
        outcome.warning = std::move(finished.note);
        if (finished.failed()) {
            outcome.failure = failure_text(finished);
            ++result.failed;
        }
        if (outcome.skipped) {
            ++result.skipped;
        }
        for (Bitmap* picture :
             {&finished.pictures.left, &finished.pictures.right, &finished.pictures.result}) {
            if (!picture->empty()) {
                runner->give_back(std::move(*picture));
            }
        }
        if (outcome.written) {
            listing.add(index, set_folder, entry_in_set(set_folder, list[positions[index]], settings.layout));
        }
        if (settings.pair_finished) {
            settings.pair_finished(positions[index], outcome);
        }
    };
    batch_runner run(std::move(pairs), std::move(options));
    runner = &run;
    run.start();
    run.wait();
    listing.finish();
    if (!listing.failure().empty()) {
        result.set_file_failure = message_with_reason(listing.failure_error());
        // A set that could not be written synced nothing; what the run wrote reaches the disk
        // all the same.
        try {
            written.sync_all();
        } catch (const std::exception& failure) {
            result.set_file_failure += "; " + message_with_reason(failure);
        }
    }
    return result;
}

} // namespace plexa::cli
