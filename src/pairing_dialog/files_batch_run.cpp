#include "pairing_dialog/files_form.h"

#include "batch/output_naming.h"
#include "batch/pair_pipeline.h"
#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "platform/core/ini_file.h"
#include "platform/core/paths.h"
#include "platform/window/application.h"
#include "platform/window/program_file_location.h"
#include "platform/window/qt_text.h"
#include "sets/set_file.h"

#include <QTimer>
#include <algorithm>
#include <exception>

namespace plexa {

namespace {

// How often the window looks for a finished pair: far below what anyone notices, far above what
// costs anything.
constexpr int result_poll_milliseconds = 2;

} // namespace

std::string Tfiles_form::set_file_path() const {
    return writable_program_file(link_.program_folder(), last_set_file_name);
}

// The pairs are read, composed and written on two threads of their own (batch/pair_pipeline)
// while the window goes on answering input. Their records, the set file and the browser are
// made here, on this thread, in pair order, each pair as in create_image_record. Input acts as
// if it had come between the pair last taken and the next: a Cancel then lets the next pair be
// made, and nothing after it is written. Whatever input does, the run goes on with the pairs it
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
    const std::vector<std::string> lefts(left_paths.begin(), left_paths.begin() + pair_count);
    const std::vector<std::string> rights(right_paths.begin(), right_paths.begin() + pair_count);
    std::vector<pair_files> pairs;
    std::vector<std::string> entry_texts; // the left list's texts, shown in the browser
    const viewing_layout layout = link_.pair_options_now().layout;
    for (std::size_t i = 0; i < pair_count; ++i) {
        const record_names names = make_record_names(lefts[i], rights[i], layout);
        pairs.push_back({names.left_folder + names.left_name, names.right_folder + names.right_name,
                         names.output_folder + names.output_name});
        entry_texts.push_back(to_std_string(left_list->item(static_cast<int>(i))->text()));
    }

    // The bar counts finished pairs, so it is full once the last one is done or the run stops.
    process_progress->setRange(0, static_cast<int>(pair_count));
    process_progress->setValue(0);

    // The set is kept in memory and replaces its file once for each pair, with that pair's
    // section: written key by key it was rewritten three or four times a pair, on this thread,
    // each time waiting on the file system behind the anaglyphs being written.
    const std::string set_path = set_file_path();
    set_file_writer set(ini_file::from_text(ini_file(set_path).text()));
    const auto update_set = [&](const auto& change) {
        try {
            change();
            write_file_atomically(set_path, set.file().text());
        } catch (const std::exception&) {
            throw error(format_message(messages::unable_to_write, absolute_path(set_path)));
        }
    };
    abort_requested = false;
    processing = true;
    std::exception_ptr failure;
    bool finished = false;
    {
        pair_options options = link_.pair_options_now();
        options.auto_align = align_each_pair_action->isChecked();
        pair_pipeline pipeline(pairs, options);
        pipeline.release(0, save_check->isChecked());
        const auto end_run = [&] {
            pipeline.stop();
            finished = true;
        };
        const auto take_pair = [&](pipeline_result pair) {
            const std::size_t i = pair.index;
            // The next pair may be written as soon as this one is known not to end the run:
            // its writer then does not wait for what this thread does with this one.
            if (pair.composed && !pair.failure && !abort_requested && i + 1 < pair_count) {
                pipeline.release(i + 1, save_check->isChecked());
            }
            const std::int32_t k = records.record_count;
            records.start_record(lefts[i], rights[i], layout);
            const auto entry = [&]() -> image_record& {
                return records.image_records.at(static_cast<std::size_t>(k));
            };
            if (pair.failure) {
                failure = pair.failure;
                end_run();
                return;
            }
            entry().left_picture = std::make_unique<Bitmap>(std::move(pair.pictures.left));
            if (!pair.left_loaded) {
                report_load_failure(lefts[i], pair.load_failure);
            } else {
                entry().right_picture = std::make_unique<Bitmap>(std::move(pair.pictures.right));
                if (!pair.right_loaded) {
                    report_load_failure(rights[i], pair.load_failure);
                }
            }
            if (pair.composed) {
                // A pair aligned on its own leaves the window's corrections as they were.
                link_.take_composition(pair.pictures.result, options.auto_align
                                                                 ? options.corrections
                                                                 : pair.corrections_after);
                entry().result_picture = std::make_unique<Bitmap>(std::move(pair.pictures.result));
                if (ram_check->isChecked()) {
                    pipeline.give_back(std::move(*entry().left_picture));
                    pipeline.give_back(std::move(*entry().right_picture));
                    entry().left_picture.reset();
                    entry().right_picture.reset();
                    if (pair.written) {
                        pipeline.give_back(std::move(*entry().result_picture));
                        entry().result_picture.reset();
                    }
                }
            }
            const std::int32_t index = records.count_started();
            if (!pair.composed || abort_requested) {
                process_progress->setValue(process_progress->maximum());
                end_run();
                return;
            }
            // The record may be gone once input has acted (the browser can empty the table):
            // its names are taken now.
            const std::uint64_t generation = records.generation();
            const image_record& record = records.at(index);
            const std::string folder = record.left_folder;
            const set_entry listed{record.output_name, record.left_name, record.right_name};

            process_progress->setValue(process_progress->value() + 1);
            emit between_pairs();

            update_set([&] { set.add_pair(folder, listed); });
            if (records.holds(index, generation)) {
                link_.add_browser_entry(entry_texts[i], index);
            }
            if (i + 1 == pair_count) {
                end_run();
            }
        };

        // A message box or the close question runs a loop of its own, in which the timer comes
        // again: the pair in hand is finished first.
        bool taking = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (taking) {
                return;
            }
            const struct guard {
                bool& flag;
                explicit guard(bool& f) : flag(f) { flag = true; }
                ~guard() { flag = false; }
            } busy(taking);
            // One pair a turn of the loop, so that two pairs ready at once do not hold it up for
            // twice as long.
            if (finished) {
                return;
            }
            std::optional<pipeline_result> pair = pipeline.take_result();
            if (!pair) {
                return;
            }
            try {
                take_pair(std::move(*pair));
            } catch (...) {
                failure = std::current_exception();
                end_run();
            }
        });
        poll.start(result_poll_milliseconds);
        while (!finished) {
            wait_for_events();
        }
    }
    processing = false;
    try {
        update_set([&] { set.finish(); });
    } catch (...) {
        if (!failure) {
            throw;
        }
        // The error that stopped the run is the one to report.
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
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
