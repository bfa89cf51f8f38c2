#include "main_window/anaglyph_form.h"

#include "align/pair_alignment.h"
#include "compose/output_kind.h"
#include "picture/picture_file.h"
#include "platform/core/checked_math.h"
#include "platform/core/error.h"
#include "platform/core/parallel.h"
#include "platform/core/paths.h"
#include "platform/window/application.h"
#include "platform/window/image_view.h"
#include "platform/window/message_box.h"
#include "platform/window/qt_text.h"

#include <QApplication>
#include <QCursor>

namespace plexa {

pair_options Tanaglyph_form::pair_options_now() const {
    pair_options options;
    options.corrections = corrections_;
    options.correction = correction_;
    options.method = method_;
    options.match_colours = match_colours_;
    options.write.jpeg_quality = jpeg_quality_;
    options.write.wiggle_frame_ms = wiggle_ms_;
    options.threads = processor_count();
    options.glasses = glasses_;
    options.layout = layout_;
    options.max_side = export_max_side_;
    return options;
}

// The composer rebases the corrections even when it fails part way; the window keeps them so.
void Tanaglyph_form::create_image(bool go, Bitmap& result, const Bitmap& left,
                                  const Bitmap& right) {
    if (!go) {
        return;
    }
    // A batch item composed now comes after the pair's pending key presses, as it would after
    // clicks.
    if (&result != &result_work_image_) {
        finish_key_nudges();
    }
    pair_options options = pair_options_now();
    options.corrected_pairs = &corrected_pairs_;
    try {
        plexa::compose_pair(left, right, options, result);
    } catch (...) {
        corrections_ = options.corrections;
        throw;
    }
    take_composition(result, options.corrections);
}

void Tanaglyph_form::take_composition(const Bitmap& result,
                                      const layer_corrections& composed_with) {
    corrections_ = composed_with;
    ++compositions_made_;
    show_composition(result, &result == &result_work_image_);
    update_readout();
}

void Tanaglyph_form::set_corrections(const layer_corrections& given) {
    corrections_ = given;
    update_readout();
}

void Tanaglyph_form::show_composition(const Bitmap& result, bool own) {
    if (layout_ == viewing_layout::wiggle && !result.empty()) {
        wiggle_frames_ = split_side_by_side(result);
        wiggle_right_shown_ = true;
        show_next_wiggle_frame();
        wiggle_timer_.start(wiggle_ms_);
        return;
    }
    wiggle_timer_.stop();
    wiggle_frames_ = {};
    // The window's own anaglyph is shown as it stands, and so is a copy already put in the view
    // as its own picture; one made for a batch record is copied, since the record may let go
    // of it.
    if (own) {
        main_image->show_picture(result_work_image_);
    } else if (&result == &main_image->picture()) {
        main_image->invalidate();
    } else {
        main_image->show_copy(result);
    }
}

void Tanaglyph_form::show_next_wiggle_frame() {
    wiggle_right_shown_ = !wiggle_right_shown_;
    main_image->show_picture(wiggle_right_shown_ ? wiggle_frames_.right : wiggle_frames_.left);
}

bool Tanaglyph_form::load_image(image_view* preview, Bitmap& work) {
    return choose_picture() && load_picture(preview, work, open_picture_dialog.file_name);
}

bool Tanaglyph_form::choose_picture() {
    finish_key_nudges();
    open_picture_dialog.multi_select = false;
    open_picture_dialog.file_name = to_std_string(path_edit->text());
    return open_picture_dialog.execute();
}

namespace {

// The wording is fixed; the details say which file and what really went wrong.
void report_load_failure(const std::string& path) {
    show_message_box(anaglyph_messages::resource_error, anaglyph_messages::resource_error_caption,
                     message_box_buttons::ok, message_box_icon::none, file_failure_detail(path));
}

} // namespace

// Every way a load can fail (an unknown kind, a damaged or unreadable file, lack of memory)
// gets the same message; the work picture and the preview keep what they held. The preview
// draws from the work picture itself: a second full-size copy would only be scaled down again.
bool Tanaglyph_form::load_picture(image_view* preview, Bitmap& work, const std::string& path) {
    try {
        read_picture_file(path, work);
        preview->show_picture(work);
    } catch (...) {
        report_load_failure(path);
        return false;
    }
    return true;
}

// Both views are read before either side changes, so a file that fails leaves both as they were.
// A spatial photo whose maker put its window somewhere starts there.
bool Tanaglyph_form::load_stereo_pair(const std::string& path) {
    try {
        stereo_file_pair pair = read_stereo_file_pair(path);
        left_work_image_.swap(pair.views.left);
        right_work_image_.swap(pair.views.right);
        if (pair.window_shift != 0) {
            corrections_ = layer_corrections{};
            corrections_.cyan_x_correction = pair.window_shift;
            update_readout();
        }
        left_image->show_picture(left_work_image_);
        right_image->show_picture(right_work_image_);
    } catch (...) {
        report_load_failure(path);
        return false;
    }
    left_loaded_ = true;
    right_loaded_ = true;
    return true;
}

// A stereo file named for both sides is the whole pair. Every picture is read before either
// side changes, so a file that fails leaves both as they were.
bool Tanaglyph_form::load_pair(const dropped_pair& pair) {
    if (pair.left == pair.right && is_stereo_file(pair.left)) {
        return load_stereo_pair(pair.left);
    }
    Bitmap left;
    Bitmap right;
    for (const auto& [path, picture] : {std::pair{&pair.left, &left}, {&pair.right, &right}}) {
        if (path->empty()) {
            continue;
        }
        try {
            read_picture_file(*path, *picture);
        } catch (...) {
            report_load_failure(*path);
            return false;
        }
    }
    if (!pair.left.empty()) {
        left_work_image_.swap(left);
        left_image->show_picture(left_work_image_);
        left_loaded_ = true;
    }
    if (!pair.right.empty()) {
        right_work_image_.swap(right);
        right_image->show_picture(right_work_image_);
        right_loaded_ = true;
    }
    return true;
}

// A stereo file is the whole pair, whichever button chose it: as if Left and Right had each
// been chosen with its views.
void Tanaglyph_form::load_side(image_view* preview, Bitmap& work, bool& loaded) {
    if (!choose_picture()) {
        return;
    }
    if (is_stereo_file(open_picture_dialog.file_name)) {
        load_stereo_pair(open_picture_dialog.file_name);
    } else if (load_picture(preview, work, open_picture_dialog.file_name)) {
        loaded = true;
    }
}

void Tanaglyph_form::compose_pair() {
    key_composition_.stop();
    create_image(left_loaded_ && right_loaded_, result_work_image_, left_work_image_,
                 right_work_image_);
}

void Tanaglyph_form::nudge(std::int32_t& correction, std::int32_t change) {
    settle_key_nudges();
    correction = checked_add(correction, change);
    compose_pair();
    update_readout();
}

void Tanaglyph_form::left_buttonClick() {
    load_side(left_image, left_work_image_, left_loaded_);
}

void Tanaglyph_form::right_buttonClick() {
    load_side(right_image, right_work_image_, right_loaded_);
}

// The composition on show stays until the next Create, nudge or Reset; the corrections stay
// with their layer, so the red one now shifts the former right picture.
void Tanaglyph_form::swap_buttonClick() {
    if (!left_loaded_ || !right_loaded_) {
        return;
    }
    finish_key_nudges();
    left_work_image_.swap(right_work_image_);
    left_image->show_picture(left_work_image_);
    right_image->show_picture(right_work_image_);
}

void Tanaglyph_form::create_buttonClick() {
    settle_key_nudges();
    compose_pair();
}

void Tanaglyph_form::save_buttonClick() {
    save_image();
}

void Tanaglyph_form::red_up_correction_buttonClick() {
    nudge(corrections_.red_y_correction, -1);
}
void Tanaglyph_form::red_down_correction_buttonClick() {
    nudge(corrections_.red_y_correction, 1);
}
void Tanaglyph_form::red_left_correction_buttonClick() {
    nudge(corrections_.red_x_correction, -1);
}
void Tanaglyph_form::red_right_correction_buttonClick() {
    nudge(corrections_.red_x_correction, 1);
}
void Tanaglyph_form::cyan_up_correction_buttonClick() {
    nudge(corrections_.cyan_y_correction, -1);
}
void Tanaglyph_form::cyan_down_correction_buttonClick() {
    nudge(corrections_.cyan_y_correction, 1);
}
void Tanaglyph_form::cyan_left_correction_buttonClick() {
    nudge(corrections_.cyan_x_correction, -1);
}
void Tanaglyph_form::cyan_right_correction_buttonClick() {
    nudge(corrections_.cyan_x_correction, 1);
}

void Tanaglyph_form::set_match_colours(bool on) {
    settle_key_nudges();
    match_colours_ = on;
    compose_pair();
    update_readout();
}

void Tanaglyph_form::align_command() {
    finish_key_nudges();
    if (!left_loaded_ || !right_loaded_) {
        return;
    }
    const alignment_result alignment = align_pair(left_work_image_, right_work_image_);
    corrections_ = alignment.corrections;
    correction_ = alignment.correction;
    depth_ = alignment.depth;
    status_ = alignment.message;
    compose_pair();
    update_readout();
}

void Tanaglyph_form::set_method(colour_method chosen) {
    if (!method_fits_glasses(chosen, glasses_)) {
        return;
    }
    settle_key_nudges();
    method_ = chosen;
    compose_pair();
    update_readout();
}

void Tanaglyph_form::set_glasses(anaglyph_glasses chosen) {
    settle_key_nudges();
    glasses_ = chosen;
    if (!method_fits_glasses(method_, glasses_)) {
        method_ = colour_method::colour;
    }
    compose_pair();
    update_readout();
}

void Tanaglyph_form::set_layout(viewing_layout chosen) {
    settle_key_nudges();
    layout_ = chosen;
    compose_pair();
    update_readout();
}

void Tanaglyph_form::set_export_max_side(std::int32_t chosen) {
    export_max_side_ = chosen;
    // An interleaved picture is composed at the size Export writes (see compose_pair).
    if (interleaves_views(layout_)) {
        compose_pair();
    }
    update_readout();
}

void Tanaglyph_form::show_busy(const std::string& what) {
    const bool was_busy = !busy_.empty();
    busy_ = what;
    if (!was_busy && !busy_.empty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (was_busy && busy_.empty()) {
        QApplication::restoreOverrideCursor();
    }
    update_readout();
    main_image->repaint();
    emit busy_changed(!busy_.empty());
}

void Tanaglyph_form::reset_buttonclick() {
    key_composition_.stop();
    corrections_ = layer_corrections{};
    correction_ = vertical_correction{};
    depth_ = depth_budget{};
    status_.clear();
    compose_pair();
    update_readout();
}

// Before any composition there is nothing worth a file: the user is told instead of getting an
// empty or broken bitmap. The name's extension says the format; any other gets the bitmap.
void Tanaglyph_form::save_image() {
    if (!left_loaded_ || !right_loaded_) {
        return;
    }
    finish_key_nudges();
    if (result_work_image_.empty()) {
        show_message_box(anaglyph_messages::nothing_to_export, application_title,
                         message_box_buttons::ok);
        return;
    }
    save_picture_dialog.file_name = to_std_string(path_edit->text());
    // A name without an extension gets the kind the layout on show is written in.
    const std::string_view views = two_views_extension(layout_);
    save_picture_dialog.default_extension = views.empty() ? "bmp" : std::string(views.substr(1));
    if (!save_picture_dialog.execute()) {
        return;
    }
    const std::string& name = save_picture_dialog.file_name;
    // A camera-sized wiggle takes many seconds to encode; the busy state comes down however the
    // write ends, before an error box could show.
    struct busy_while_writing {
        Tanaglyph_form& form;
        ~busy_while_writing() { form.show_busy({}); }
    } busy{*this};
    show_busy(format_message(anaglyph_messages::exporting, bare_name(name)));
    export_pair_result(left_work_image_, right_work_image_, result_work_image_, name,
                       pair_options_now());
}

} // namespace plexa
