#include "pairing_dialog/files_batch_run.h"

#include "batch/output_naming.h"
#include "platform/core/error.h"
#include "platform/window/application.h"
#include "platform/window/message_box.h"
#include "platform/window/program_file_location.h"
#include "platform/window/qt_text.h"
#include "sets/set_file.h"

#include <algorithm>
#include <exception>

namespace plexa {

namespace {

// The runner's threads: each has a pair in hand.
constexpr unsigned run_jobs = 2;

} // namespace

Tfiles_form::~Tfiles_form() = default;

std::string Tfiles_form::set_file_path() const {
    return writable_program_file(link_.program_folder(), last_set_file_name);
}

// The pairs are read, composed and written by the batch runner on threads of its own while the
// window goes on answering input; each finished pair comes here by a queued call, in pair order,
// and gets its record, set section and browser entry. A pair's write
// waits until the pair before it has been taken here: input acts as if it came between the pair
// last taken and the next, so a Cancel lets the next pair be made and nothing after it is
// written. Whatever input does, the run goes on with the pairs it started with, and a second
// Process is ignored.
void Tfiles_form::process_buttonClick() {
    if (processing_) {
        return;
    }
    // Only complete pairs: a picture without a partner in the other list is left out.
    const std::size_t pair_count = std::min(left_paths.size(), right_paths.size());
    if (pair_count == 0) {
        return;
    }
    auto run = std::make_unique<batch_run>();
    run->lefts.assign(left_paths.begin(), left_paths.begin() + pair_count);
    run->rights.assign(right_paths.begin(), right_paths.begin() + pair_count);
    run->layout = link_.pair_options_now().layout;
    std::vector<pair_files> pairs;
    for (std::size_t i = 0; i < pair_count; ++i) {
        const record_names names = make_record_names(run->lefts[i], run->rights[i], run->layout);
        pairs.push_back({names.left_folder + names.left_name, names.right_folder + names.right_name,
                         names.output_folder + names.output_name});
        run->entry_texts.push_back(to_std_string(left_list->item(static_cast<int>(i))->text()));
    }
    run->set = std::make_unique<set_listing>(set_file_path(), &run->written);

    // The bar counts finished pairs, so it is full once the last one is done or the run stops.
    process_progress->setRange(0, static_cast<int>(pair_count));
    process_progress->setValue(0);

    batch_run_options options;
    options.pair = link_.pair_options_now();
    options.pair.auto_align = align_each_pair_action->isChecked();
    run->corrections_at_start = options.pair.corrections;
    run->auto_align = options.pair.auto_align;
    options.jobs = run_jobs;
    options.written = &run->written;
    options.stop_at_failure = true;
    options.writes_wait_for_release = true;
    options.in_pair_order = true;
    batch_run* state = run.get();
    // Delivered pairs wait in the run, so that the end of the program can take them without
    // the event loop; a posted call takes them otherwise.
    options.deliver = [this, state](pair_outcome&& outcome) {
        delivered_pair pair;
        pair.outcome = std::move(outcome);
        if (pair.outcome.composed) {
            {
                std::lock_guard lock(state->display_mutex);
                pair.display = std::move(state->display_spare);
            }
            pair.display.assign(pair.outcome.pictures.result);
        }
        {
            std::lock_guard lock(state->delivered_mutex);
            state->delivered.push_back(std::move(pair));
        }
        QMetaObject::invokeMethod(
            this, [this] { run_handler([&] { take_delivered_pairs(); }); },
            Qt::QueuedConnection);
    };
    options.ended = [this] {
        QMetaObject::invokeMethod(
            this, [this] { run_handler([&] { batch_threads_ended(); }); }, Qt::QueuedConnection);
    };
    run->runner = std::make_unique<batch_runner>(std::move(pairs), std::move(options));

    abort_requested_ = false;
    processing_ = true;
    run_ = std::move(run);
    run_->runner->release(0, save_check->isChecked());
    run_->runner->start();
}

// A pair's load failure opens its box and the pairs after it wait for the answer, as the user
// reads them one by one.
void Tfiles_form::take_delivered_pairs() {
    if (!run_) {
        return; // a pair the runner had finished before the run stopped
    }
    batch_run& run = *run_;
    while (!run.taking_done && !run.box_open) {
        delivered_pair next;
        {
            std::lock_guard lock(run.delivered_mutex);
            if (run.delivered.empty()) {
                break;
            }
            next = std::move(run.delivered.front());
            run.delivered.pop_front();
        }
        try {
            take_pair(run, next);
        } catch (...) {
            run.failure = std::current_exception();
            run.taking_done = true;
        }
    }
    if (run.taking_done) {
        {
            std::lock_guard lock(run.delivered_mutex);
            run.delivered.clear();
        }
        run.runner->cancel();
        finish_batch_run_when_done();
    }
}

// Every cause (a missing file, an unknown kind, damaged data, a real lack of memory) gets the
// same words; the details say which file and what really went wrong. The box may come while a
// run goes on (the run's own pairs, the browser showing a pair again), so it never waits inside
// the handler that tells it.
void Tfiles_form::report_load_failure(const std::string& path, std::exception_ptr failure) {
    if (run_ && run_->ending) {
        return;
    }
    ask_during_run(load_failure_box(path, failure, files_messages::resource_error,
                                    files_messages::resource_error_caption),
                   {});
}

void Tfiles_form::ask_during_run(const message_box_request& request,
                                 message_box_answer answered) {
    if (run_) {
        run_->box_open = true;
    }
    open_message_box(request, [this, answered = std::move(answered)](message_box_result answer) {
        run_handler([&] {
            if (run_) {
                run_->box_open = false;
            }
            if (answered) {
                answered(answer);
            }
            if (run_) {
                take_delivered_pairs();
                finish_batch_run_when_done();
            }
        });
    });
}

void Tfiles_form::take_pair(batch_run& run, delivered_pair& delivered) {
    pair_outcome& pair = delivered.outcome;
    const std::size_t i = pair.index;
    const std::size_t pair_count = run.lefts.size();
    // The next pair may be written as soon as this one is known not to end the run: its write
    // then does not wait for what this thread does with this one.
    if (pair.composed && !pair.failed() && !abort_requested_ && i + 1 < pair_count) {
        run.runner->release(i + 1, save_check->isChecked());
    }
    const std::uint64_t pair_bytes = pair.pictures.left.byte_count() +
                                     pair.pictures.right.byte_count() +
                                     pair.pictures.result.byte_count();
    // Held until it is counted: nothing in between starts another entry or empties the table.
    image_record& entry = records_.start_record(run.lefts[i], run.rights[i], run.layout);

    // Every pair that reached the composer leaves the window's corrections as composing left
    // them, and a composed one is shown: also when its anaglyph could not be written or
    // composing failed part way. A pair aligned on its own leaves them as
    // they were.
    if (pair.right_loaded) {
        const layer_corrections& after =
            run.auto_align ? run.corrections_at_start : pair.corrections_after;
        if (pair.composed) {
            Bitmap shown_before = link_.take_composition(std::move(delivered.display), after);
            std::lock_guard lock(run.display_mutex);
            run.display_spare = std::move(shown_before);
        } else {
            link_.take_corrections(after);
        }
    }
    if (pair.failed_step == pair_step_kind::composing ||
        pair.failed_step == pair_step_kind::writing) {
        std::rethrow_exception(pair.cause);
    }

    entry.left_picture = std::make_shared<Bitmap>(std::move(pair.pictures.left));
    if (!pair.left_loaded) {
        report_load_failure(run.lefts[i], pair.cause);
    } else {
        entry.right_picture = std::make_shared<Bitmap>(std::move(pair.pictures.right));
        if (!pair.right_loaded) {
            report_load_failure(run.rights[i], pair.cause);
        }
    }
    if (pair.composed) {
        entry.result_picture = std::make_shared<Bitmap>(std::move(pair.pictures.result));
        entry.result_written = pair.written;
        if (ram_check->isChecked()) {
            run.runner->give_back(std::move(*entry.left_picture));
            run.runner->give_back(std::move(*entry.right_picture));
            entry.left_picture.reset();
            entry.right_picture.reset();
            if (pair.written) {
                run.runner->give_back(std::move(*entry.result_picture));
                entry.result_picture.reset();
            }
        }
    }
    const std::int32_t index = records_.count_started();
    // Beside the records, memory holds the pairs the runner's threads have in hand, the pair
    // delivered next and the pair on show, each about the size of this one.
    records_.keep_within_budget((run_jobs + 2) * pair_bytes);
    if (!pair.composed || abort_requested_) {
        process_progress->setValue(process_progress->maximum());
        run.taking_done = true;
        return;
    }
    // The record may be gone once input has acted (the browser can empty the table): its names
    // are taken now.
    const std::uint64_t generation = records_.generation();
    const image_record& record = records_.at(index);
    const std::string folder = record.left_folder;
    const set_entry listed{record.output_name, record.left_name, record.right_name};

    process_progress->setValue(process_progress->value() + 1);
    emit between_pairs();

    run.set->add(i, folder, listed);
    if (!run.set->failure().empty()) {
        throw run.set->failure_error();
    }
    if (records_.holds(index, generation)) {
        link_.add_browser_entry(run.entry_texts[i], index);
    }
    if (i + 1 == pair_count) {
        run.taking_done = true;
    }
}

void Tfiles_form::batch_threads_ended() {
    if (!run_) {
        return;
    }
    run_->threads_ended = true;
    // Every pair delivered has been posted before this: a run still waiting for one ends here.
    take_delivered_pairs();
    if (!run_->box_open) {
        run_->taking_done = true;
    }
    finish_batch_run_when_done();
}

// The run ends once it takes no more pairs and its threads have stopped, so that destroying
// the runner never waits on this thread; then the set file is finished on its own thread, the
// last anaglyphs' sync included, and the run is over when that is done.
void Tfiles_form::finish_batch_run_when_done() {
    if (!run_ || !run_->taking_done || !run_->threads_ended || run_->box_open ||
        run_->set_finishing) {
        return;
    }
    run_->set_finishing = true;
    run_->set->finish_then([this] {
        QMetaObject::invokeMethod(
            this, [this] { run_handler([&] { batch_set_finished(); }); }, Qt::QueuedConnection);
    });
}

void Tfiles_form::batch_set_finished() {
    if (!run_) {
        return; // ended with the program
    }
    const std::unique_ptr<batch_run> run = std::move(run_);
    processing_ = false;
    if (run->failure) {
        std::rethrow_exception(run->failure);
    }
    // The error that stopped the run comes first; a failure of the last write of the set is
    // told only without one.
    if (!run->set->failure().empty()) {
        throw run->set->failure_error();
    }
    if (!abort_requested_) {
        hide();
    }
}

void Tfiles_form::request_abort() {
    abort_requested_ = true;
    if (run_) {
        run_->runner->cancel_unreleased();
    }
}

void Tfiles_form::wait_for_run_end() {
    if (!run_) {
        return;
    }
    batch_run& run = *run_;
    run.ending = true;
    run.box_open = false;
    if (!run.set_finishing) {
        request_abort();
        run.runner->wait();
        take_delivered_pairs();
        run.taking_done = true;
    }
    // The listing's own finishing, started or not, ends before its destructor returns.
    if (!run.set_finishing) {
        run.set->finish();
    }
    run_.reset();
    processing_ = false;
}

void Tfiles_form::reset_buttonClick() {
    if (processing_) {
        request_abort();
        return;
    }
    hide();
}

} // namespace plexa
