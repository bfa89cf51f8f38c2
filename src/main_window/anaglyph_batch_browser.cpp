#include "main_window/anaglyph_form.h"

#include "picture/picture_file.h"
#include "platform/core/error.h"
#include "platform/window/image_view.h"
#include "platform/window/message_box.h"
#include "platform/window/qt_text.h"
#include "sets/set_file.h"
#include "window_rules/folder_prompt.h"

#include <algorithm>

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
        batch_mode_, to_std_string(path_edit->text()), default_file_name, program_folder);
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
    list_set(read_set_file(open_plexa_file.file_name, program_folder));
}

void Tanaglyph_form::list_set(const set_contents& set) {
    for (const set_entry& entry : set.entries) {
        add_browser_entry(entry.main, records_->add_names_only(set.folder + entry.left,
                                                               set.folder + entry.right));
    }
}

// The pair becomes the window's own, as if loaded and composed here: what is read or composed
// now is not kept in the record, so the next press reads and composes again, with the
// corrections of that moment. A held result is the run's, with the corrections of the run.
// The record is looked up afresh after every load, since a load's message box lets other
// events run.
void Tanaglyph_form::file_listboxMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    const QListWidgetItem* entry = file_listbox->itemAt(x, y);
    if (entry == nullptr) {
        return;
    }
    const std::int32_t index = browser_entry_record(file_listbox->row(entry));
    finish_key_nudges();

    if (const image_record& record = record_at(index); record.left_picture) {
        left_work_image_.assign(*record.left_picture);
    } else {
        pairing_.load_image(left_work_image_, record.left_folder + record.left_name,
                            stereo_view::left);
    }
    left_image->show_picture(left_work_image_);

    if (const image_record& record = record_at(index); record.right_picture) {
        right_work_image_.assign(*record.right_picture);
    } else {
        pairing_.load_image(right_work_image_, record.right_folder + record.right_name,
                            stereo_view::right);
    }
    right_image->show_picture(right_work_image_);

    if (const image_record& record = record_at(index); record.result_picture) {
        result_work_image_.assign(*record.result_picture);
    } else {
        create_image(true, result_work_image_, left_work_image_, right_work_image_);
    }
    show_composition(result_work_image_, true);
    update_readout();

    left_loaded_ = true;
    right_loaded_ = true;
}

// Every record counts, listed or not; one without a result has nothing to write but still
// moves the bar. The save holds the event loop, so the bar is painted here or not at all.
void Tanaglyph_form::save_batch_buttonClick() {
    const std::int32_t count = records_->record_count;
    if (count <= 0) {
        return;
    }
    save_progress->setRange(0, count - 1);
    save_progress->setValue(0);
    for (std::int32_t index = 0; index < count; ++index) {
        step(save_progress);
        save_progress->repaint();
        const image_record& record = record_at(index);
        if (record.result_picture) {
            write_pair_result(*record.result_picture, record.output_folder + record.output_name,
                              pair_options_now());
        }
    }
    save_progress->setValue(0);
}

// The pair on show, the pairing dialog's lists and every file stay as they are.
void Tanaglyph_form::clear_batch_buttonClick() {
    if (records_->record_count <= 0) {
        return;
    }
    if (show_message_box(anaglyph_messages::delete_question, anaglyph_messages::delete_caption,
                         message_box_buttons::ok_cancel) != message_box_result::ok) {
        return;
    }
    records_->clear();
    file_listbox->clear();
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
