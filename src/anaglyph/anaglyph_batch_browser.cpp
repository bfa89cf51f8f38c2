/*
 * Stores a record number on each entry of the form's file list, to be read back by row, and works
 * out a folder and file name from the form's state.
 */
#include "anaglyph/anaglyph_form.h"

#include "anaglyph/folder_prompt.h"
#include "platform/core/error.h"
#include "platform/window/qt_text.h"

namespace plexa {

void Tanaglyph_form::process_filename(const std::string& default_file_name, std::string& folder,
                                      std::string& file_name) {
    // The qualifier is needed: inside the class the bare name finds this method, which hides the
    // free function.
    const folder_prompt prompt = plexa::process_filename(
        batch_mode, to_std_string(path_edit->text()), default_file_name, program_folder);
    folder = prompt.folder;
    file_name = prompt.file_name;
}

// The folder prompt, set loading and the browser come with the pairing dialog's record table.

void Tanaglyph_form::path_buttonClick() {}

void Tanaglyph_form::plexa_buttonClick() {}

void Tanaglyph_form::file_listboxMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void Tanaglyph_form::save_batch_buttonClick() {}

void Tanaglyph_form::clear_batch_buttonClick() {}

void Tanaglyph_form::add_browser_entry(const std::string& text, std::int32_t record_index) {
    // Built with the list as parent, the entry is appended to it and owned by it, so nothing here
    // deletes it.
    auto* entry = new QListWidgetItem(to_qstring(text), file_listbox);
    entry->setData(Qt::UserRole, record_index);
}

std::int32_t Tanaglyph_form::browser_entry_record(int entry) const {
    const QListWidgetItem* item = file_listbox->item(entry);
    // Qt gives null for a negative row or one past the end: with 3 entries, row 3 throws.
    if (item == nullptr) {
        throw error(
            format_message(anaglyph_messages::list_index_out_of_bounds, std::to_string(entry)));
    }
    return item->data(Qt::UserRole).toInt();
}

} // namespace plexa
