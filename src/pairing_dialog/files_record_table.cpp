#include "pairing_dialog/files_form.h"

#include "batch/output_naming.h"
#include "picture/picture_file.h"
#include "platform/core/error.h"
#include "window_platform/message_box.h"

namespace plexa {

// Every cause (a missing file, an unknown kind, damaged data, a real lack of memory) gets the
// same words; the details say which file and what really went wrong.
void Tfiles_form::report_load_failure(const std::string& path, std::exception_ptr failure) {
    plexa::report_load_failure(path, failure, files_messages::resource_error,
                               files_messages::resource_error_caption);
}

// The entry is counted only once the creation has run to its end: after an error that escapes,
// the next creation reuses it. The pictures are read before the entry is started: the message
// box of a failed load lets other events run, which may empty the table.
bool Tfiles_form::create_image_record(const std::string& left_path, const std::string& right_path,
                                      bool load) {
    const viewing_layout layout = link_.pair_options_now().layout;
    const record_names names = make_record_names(left_path, right_path, layout);
    std::shared_ptr<Bitmap> left;
    std::shared_ptr<Bitmap> right;
    const bool loaded =
        load &&
        load_image(left, names.left_folder + names.left_name, stereo_view::left) &&
        load_image(right, names.right_folder + names.right_name, stereo_view::right);

    image_record& entry = records_.start_record(left_path, right_path, layout);
    entry.left_picture = std::move(left);
    entry.right_picture = std::move(right);
    if (loaded) {
        entry.result_picture = std::make_shared<Bitmap>();
        link_.create_image(*entry.result_picture, *entry.left_picture, *entry.right_picture);
        if (ram_check->isChecked()) {
            entry.left_picture.reset();
            entry.right_picture.reset();
        }
        if (save_check->isChecked()) {
            write_pair_result(*entry.result_picture, entry.output_folder + entry.output_name,
                              link_.pair_options_now());
            if (ram_check->isChecked()) {
                entry.result_picture.reset();
            }
        }
    }
    records_.count_started();
    return loaded;
}

bool Tfiles_form::load_image(std::shared_ptr<Bitmap>& slot, const std::string& path,
                             stereo_view view) {
    try {
        if (!slot) {
            slot = std::make_shared<Bitmap>();
        }
        read_picture_view(path, view, *slot);
    } catch (...) {
        report_load_failure(path, std::current_exception());
        return false;
    }
    return true;
}

bool Tfiles_form::load_image(Bitmap& slot, const std::string& path, stereo_view view) {
    try {
        read_picture_view(path, view, slot);
    } catch (...) {
        report_load_failure(path, std::current_exception());
        return false;
    }
    return true;
}

} // namespace plexa
