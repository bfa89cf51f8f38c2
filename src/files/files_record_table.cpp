#include "anaglyph/anaglyph_form.h"
#include "files/files_form.h"
#include "files/record_naming.h"
#include "platform/core/checked_math.h"
#include "platform/core/picture_file.h"
#include "platform/window/message_box.h"

namespace plexa {

namespace {

// Every cause (a missing file, an unknown kind, damaged data, a real lack of memory) gets the
// same words.
void report_load_failure() {
    show_message_box(files_messages::resource_error, files_messages::resource_error_caption,
                     message_box_buttons::ok);
}

} // namespace

// The table only ever grows by one entry at k = record_count, which is counted only once the
// creation has run to its end: after an error that escapes, the next creation reuses entry k,
// and the pictures entry k had made go with it.
bool Tfiles_form::create_image_record(const std::string& left_path, const std::string& right_path,
                                      bool load) {
    const std::int32_t k = record_count;
    const std::int32_t count_after = checked_add(k, 1);
    const auto index = static_cast<std::size_t>(k);
    image_records.resize(index + 1);
    image_records[index] = image_record{};

    record_names names = make_record_names(left_path, right_path);
    {
        image_record& record = image_records[index];
        record.left_folder = std::move(names.left_folder);
        record.left_name = std::move(names.left_name);
        record.right_folder = std::move(names.right_folder);
        record.right_name = std::move(names.right_name);
        record.output_folder = std::move(names.output_folder);
        record.output_name = std::move(names.output_name);
    }

    // The entry is looked up by index at every step: the message box of a failed load lets
    // other events run, and nothing must hold on to a place in the table across them.
    const auto entry = [this, index]() -> image_record& { return image_records.at(index); };
    bool composed = false;
    if (load && load_image(entry().left_picture, entry().left_folder + entry().left_name) &&
        load_image(entry().right_picture, entry().right_folder + entry().right_name)) {
        entry().result_picture = std::make_unique<Bitmap>();
        anaglyph_form->create_image(true, *entry().result_picture, *entry().left_picture,
                                    *entry().right_picture);
        if (ram_check->isChecked()) {
            entry().left_picture.reset();
            entry().right_picture.reset();
        }
        if (save_check->isChecked()) {
            write_bmp_file(*entry().result_picture, entry().output_folder + entry().output_name);
            if (ram_check->isChecked()) {
                entry().result_picture.reset();
            }
        }
        composed = true;
    }
    record_count = count_after;
    return composed;
}

bool Tfiles_form::load_image(std::unique_ptr<Bitmap>& slot, const std::string& path) {
    try {
        if (!slot) {
            slot = std::make_unique<Bitmap>();
        }
        read_picture_file(path, *slot);
    } catch (...) {
        report_load_failure();
        return false;
    }
    return true;
}

bool Tfiles_form::load_image(Bitmap& slot, const std::string& path) {
    try {
        read_picture_file(path, slot);
    } catch (...) {
        report_load_failure();
        return false;
    }
    return true;
}

void Tfiles_form::clear_image_records() {
    image_records.clear();
    record_count = 0;
    ++table_generation_;
}

} // namespace plexa
