#include "files/files_form.h"

#include "platform/window/application.h"
#include "platform/window/program_file_location.h"
#include "platform/window/qt_text.h"
#include "sets/set_file.h"

#include <algorithm>

namespace plexa {

namespace {

// A pair as the run found it when it started: what the lists do meanwhile cannot reach it.
struct batch_pair {
    std::string left_path;
    std::string right_path;
    std::string entry_text; // the left list's text, shown in the browser
};

} // namespace

std::string Tfiles_form::set_file_path() const {
    return writable_program_file(link_.program_folder(), last_set_file_name);
}

// Pending events run once per pair, so Cancel, the lists, the browser and the main window's
// close question all work during a run. Whatever they do, the run goes on with the pairs it
// started with, and a second Process is ignored.
void Tfiles_form::process_buttonClick() {
    if (processing) {
        return;
    }
    // Only complete pairs: a picture without a partner in the other list is left out.
    const std::size_t pair_count = std::min(left_paths.size(), right_paths.size());
    if (pair_count == 0) {
        return;
    }
    std::vector<batch_pair> pairs;
    pairs.reserve(pair_count);
    for (std::size_t i = 0; i < pair_count; ++i) {
        pairs.push_back({left_paths[i], right_paths[i],
                         to_std_string(left_list->item(static_cast<int>(i))->text())});
    }

    // The bar counts finished pairs, so it is full once the last one is done or the run stops.
    process_progress->setRange(0, static_cast<int>(pair_count));
    process_progress->setValue(0);

    set_file_writer set(set_file_path());
    abort_requested = false;
    processing = true;
    const auto finish_run = [&] {
        processing = false;
        set.finish();
    };
    try {
        for (const batch_pair& pair : pairs) {
            const bool composed = create_image_record(pair.left_path, pair.right_path, true);
            if (!composed || abort_requested) {
                process_progress->setValue(process_progress->maximum());
                break;
            }
            // The record may be gone once events have run (the browser can empty the table):
            // its names are taken now.
            const std::int32_t index = records.record_count - 1;
            const std::uint64_t generation = records.generation();
            const image_record& record = records.at(index);
            const std::string folder = record.left_folder;
            const set_entry entry{record.output_name, record.left_name, record.right_name};

            process_progress->setValue(process_progress->value() + 1);
            process_pending_events();

            set.add_pair(folder, entry);
            if (records.holds(index, generation)) {
                link_.add_browser_entry(pair.entry_text, index);
            }
        }
    } catch (...) {
        try {
            finish_run();
        } catch (...) {
            // The error that stopped the run is the one to report.
        }
        throw;
    }
    finish_run();
    if (!abort_requested) {
        hide();
    }
}

void Tfiles_form::reset_buttonClick() {
    if (processing) {
        abort_requested = true;
        return;
    }
    hide();
}

} // namespace plexa
