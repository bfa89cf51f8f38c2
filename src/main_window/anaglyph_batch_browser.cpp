#include "main_window/anaglyph_form.h"

#include "picture/picture_file.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"
#include "platform/window/image_view.h"
#include "platform/window/message_box.h"
#include "platform/window/qt_text.h"
#include "sets/set_file.h"
#include "window_rules/folder_prompt.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace plexa {

namespace {

// Past its maximum a step leaves the bar full.
void step(QProgressBar* bar) {
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

} // namespace

// Entries keep their record's index until Clear empties list and table together, so an index
// outside the table is a fault, not a state to show.
image_record& Tanaglyph_form::record_at(std::int32_t index) {
    return records_->at(index);
}

void Tanaglyph_form::process_filename(const std::string& default_file_name, std::string& folder,
                                      std::string& file_name) {
    const folder_prompt prompt = plexa::process_filename(
        batch_mode_, to_std_string(path_edit->text()), default_file_name, program_folder_);
    folder = prompt.folder;
    file_name = prompt.file_name;
}

void Tanaglyph_form::path_buttonClick() {
    std::string folder;
    std::string file_name;
    process_filename(picture_mask, folder, file_name);
    if (!pairing_.select_files(folder, file_name)) {
        pairing_.hide();
    }
}

// A set lists its pairs by name only: no picture is opened until its entry is pressed.
void Tanaglyph_form::plexa_buttonClick() {
    std::string folder;
    std::string file_name;
    process_filename(set_mask, folder, file_name);
    open_plexa_file.file_name = folder + file_name;
    if (!open_plexa_file.execute() || !has_set_extension(open_plexa_file.file_name)) {
        return;
    }
    list_set(read_set_file(open_plexa_file.file_name, program_folder_));
}

void Tanaglyph_form::list_set(const set_contents& set) {
    for (const set_entry& entry : set.entries) {
        add_browser_entry(entry.main, records_->add_names_only(set.folder + entry.left,
                                                               set.folder + entry.right));
    }
}

// The pair becomes the window's own, as if loaded and composed here: what is read or composed
// now is not kept in the record, so the next press reads and composes again, with the
// corrections of that moment. A held result is the run's, with the corrections of the run. Held
// pictures are shared with the record, not copied: nothing changes a picture in place.
void Tanaglyph_form::file_listboxMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    const QListWidgetItem* entry = file_listbox->itemAt(x, y);
    if (entry == nullptr) {
        return;
    }
    const std::int32_t index = browser_entry_record(file_listbox->row(entry));
    finish_nudges();
    show_record(index);
}

namespace {

// One side of a record to show: its picture when the record holds it, else where to read it.
struct record_side {
    std::shared_ptr<const Bitmap> held;
    std::string path;
    stereo_view view;
    std::exception_ptr failure;
};

void read_if_not_held(record_side& side) {
    if (side.held) {
        return;
    }
    auto picture = std::make_shared<Bitmap>();
    try {
        read_picture_view(side.path, side.view, *picture);
        side.held = std::move(picture);
    } catch (...) {
        side.failure = std::current_exception();
    }
}

} // namespace

void Tanaglyph_form::show_record(std::int32_t index) {
    const image_record& record = record_at(index);
    record_side left{record.left_picture, record.left_folder + record.left_name, stereo_view::left, {}};
    record_side right{record.right_picture, record.right_folder + record.right_name,
                      stereo_view::right, {}};
    std::shared_ptr<const Bitmap> result = record.result_picture;
    const std::uint64_t left_request = ++side_requests_[0];
    const std::uint64_t right_request = ++side_requests_[1];
    record_showing_.start([this, left, right, result, left_request,
                           right_request](const job_control& control) mutable
                          -> window_job::outcome {
        // Both at once, as Left and Right load: re-showing a let-go pair is no slower than
        // loading it. A read never throws; its failure is kept with its side.
        run_in_parallel(2, 2, [&](std::size_t side) {
            if (!control.cancelled()) {
                read_if_not_held(side == 0 ? left : right);
            }
        });
        return [this, left, right, result, left_request, right_request] {
            if (side_requests_[0] != left_request || side_requests_[1] != right_request) {
                return;
            }
            // A side that cannot be read keeps the picture it had.
            for (const auto& [side, on_left] : {std::pair{&left, true}, {&right, false}}) {
                if (side->failure) {
                    pairing_.report_load_failure(side->path, side->failure);
                    (on_left ? left_loaded_ : right_loaded_) = true;
                } else {
                    apply_side(on_left, side->held);
                }
            }
            if (result) {
                take_result(result);
            } else {
                compose_pair();
            }
        };
    });
}

// Every record counts, listed or not; one without a result has nothing to write but still
// moves the bar. The results are shared with the records, so Clear or a run meanwhile changes
// nothing of what is written.
void Tanaglyph_form::save_batch_buttonClick() {
    const std::int32_t count = records_->count();
    if (count <= 0) {
        return;
    }
    struct saved_record {
        std::shared_ptr<const Bitmap> result;
        std::string path;
    };
    std::vector<saved_record> saved;
    for (std::int32_t index = 0; index < count; ++index) {
        const image_record& record = record_at(index);
        saved.push_back({record.result_picture, record.output_folder + record.output_name});
    }
    save_progress->setRange(0, count - 1);
    save_progress->setValue(0);
    QProgressBar* bar = save_progress;
    batch_saving_.start([this, saved = std::move(saved), bar,
                         options = pair_options_now()](const job_control& control)
                            -> window_job::outcome {
        for (const saved_record& each : saved) {
            if (control.cancelled()) {
                return {};
            }
            QMetaObject::invokeMethod(
                bar, [bar] { step(bar); }, Qt::QueuedConnection);
            if (each.result) {
                write_pair_result(*each.result, each.path, options);
            }
        }
        return [this] { save_progress->setValue(0); };
    });
}

// The pair on show, the pairing dialog's lists and every file stay as they are.
void Tanaglyph_form::clear_batch_buttonClick() {
    if (records_->count() <= 0) {
        return;
    }
    // Answered in a slot: a batch run may be delivering pairs meanwhile.
    open_message_box({anaglyph_messages::delete_question, anaglyph_messages::delete_caption,
                      message_box_buttons::ok_cancel},
                     [this](message_box_result answer) {
                         if (answer == message_box_result::ok) {
                             records_->clear();
                             file_listbox->clear();
                         }
                     });
}

void Tanaglyph_form::add_browser_entry(const std::string& text, std::int32_t record_index) {
    auto* entry = new QListWidgetItem(to_qstring(text), file_listbox);
    entry->setData(Qt::UserRole, record_index);
}

std::int32_t Tanaglyph_form::browser_entry_record(int entry) const {
    const QListWidgetItem* item = file_listbox->item(entry);
    if (item == nullptr) {
        throw error(
            format_message(anaglyph_messages::list_index_out_of_bounds, std::to_string(entry)));
    }
    return item->data(Qt::UserRole).toInt();
}

} // namespace plexa
