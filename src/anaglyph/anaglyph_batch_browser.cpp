#include "anaglyph/anaglyph_form.h"

#include "anaglyph/folder_prompt.h"
#include "platform/window/qt_text.h"

namespace plexa {

void Tanaglyph_form::process_filename(const std::string& default_file_name, std::string& folder,
                                      std::string& file_name) {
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

} // namespace plexa
