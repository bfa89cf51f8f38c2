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
    options.resampling = resampling_;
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

// A batch record's composition, made here at once. The composer rebases the corrections even
// when it fails part way; the window keeps them so.
void Tanaglyph_form::create_image(bool go, Bitmap& result, const Bitmap& left,
                                  const Bitmap& right) {
    if (!go) {
        return;
    }
    // It comes after the pair's pending nudges, as it would had they been composed already.
    finish_nudges();
    pair_options options = pair_options_now();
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
    corrections_given_ = composing_.running();
    ++compositions_made_;
    show_composition(result, false);
    update_readout();
}

Bitmap Tanaglyph_form::adopt_composition(Bitmap&& result, const layer_corrections& composed_with) {
    Bitmap& on_show = main_image->own_picture();
    std::swap(on_show, result);
    take_composition(on_show, composed_with);
    return std::move(result);
}

void Tanaglyph_form::set_corrections(const layer_corrections& given) {
    corrections_ = given;
    corrections_given_ = composing_.running();
    update_readout();
}

void Tanaglyph_form::show_composition(const Bitmap& result, bool own) {
    if (layout_ == viewing_layout::wiggle && !result.empty()) {
        show_wiggle(split_side_by_side(result));
        return;
    }
    wiggle_timer_.stop();
    wiggle_frames_ = {};
    // The window's own anaglyph is shown as it stands, and so is a copy already put in the view
    // as its own picture; one made for a batch record is copied, since the record may let go
    // of it.
    if (own) {
        main_image->show_picture(result);
    } else if (&result == &main_image->picture()) {
        main_image->invalidate();
    } else {
        main_image->show_copy(result);
    }
}

void Tanaglyph_form::show_wiggle(stereo_views frames) {
    wiggle_frames_ = std::move(frames);
    wiggle_right_shown_ = true;
    show_next_wiggle_frame();
    wiggle_timer_.start(wiggle_ms_);
}

void Tanaglyph_form::show_next_wiggle_frame() {
    wiggle_right_shown_ = !wiggle_right_shown_;
    main_image->show_picture(wiggle_right_shown_ ? wiggle_frames_.right : wiggle_frames_.left);
}

bool Tanaglyph_form::choose_picture() {
    finish_nudges();
    open_picture_dialog.multi_select = false;
    open_picture_dialog.file_name = to_std_string(path_edit->text());
    return open_picture_dialog.execute();
}

namespace {

// The wording is fixed; the details say which file and what really went wrong.
void report_load_failure(const std::string& path, const std::exception_ptr& failure) {
    plexa::report_load_failure(path, failure, anaglyph_messages::resource_error,
                               anaglyph_messages::resource_error_caption);
}

std::shared_ptr<const Bitmap> read_whole_picture(const std::string& path) {
    auto picture = std::make_shared<Bitmap>();
    read_picture_file(path, *picture);
    return picture;
}

} // namespace

// The view is pointed at the new picture before the old one may go.
void Tanaglyph_form::apply_side(bool left_side, std::shared_ptr<const Bitmap> picture) {
    std::shared_ptr<const Bitmap>& work = left_side ? left_work_image_ : right_work_image_;
    const std::shared_ptr<const Bitmap> previous = std::exchange(work, std::move(picture));
    (left_side ? left_image : right_image)->show_picture(*work);
    (left_side ? left_loaded_ : right_loaded_) = true;
}

// Every way a load can fail (an unknown kind, a damaged or unreadable file, lack of memory)
// gets the same message; the work picture and the preview keep what they held. The preview
// draws from the work picture itself: a second full-size copy would only be scaled down again.
void Tanaglyph_form::load_one_side(bool left_side, const std::string& path) {
    const std::uint64_t request = ++side_requests_[left_side ? 0 : 1];
    (left_side ? left_loading_ : right_loading_)
        .start([this, left_side, path, request](const job_control&) -> window_job::outcome {
            std::shared_ptr<const Bitmap> picture;
            try {
                picture = read_whole_picture(path);
            } catch (...) {
                return [path, failure = std::current_exception()] {
                    report_load_failure(path, failure);
                };
            }
            return [this, left_side, request, picture] {
                if (side_requests_[left_side ? 0 : 1] == request) {
                    apply_side(left_side, picture);
                }
            };
        });
}

// A stereo file named for both sides is the whole pair. Every picture is read before either
// side changes, so a file that fails leaves both as they were; a side loaded since the request
// keeps what it got.
void Tanaglyph_form::load_pair(const dropped_pair& pair) {
    const std::uint64_t left_request = pair.left.empty() ? 0 : ++side_requests_[0];
    const std::uint64_t right_request = pair.right.empty() ? 0 : ++side_requests_[1];
    pair_loading_.start([this, pair, left_request,
                         right_request](const job_control& control) -> window_job::outcome {
        std::shared_ptr<const Bitmap> left;
        std::shared_ptr<const Bitmap> right;
        std::int32_t window_shift = 0;
        if (pair.left == pair.right && is_stereo_file(pair.left)) {
            try {
                stereo_file_pair read = read_stereo_file_pair(pair.left);
                window_shift = read.window_shift;
                auto views = std::make_shared<stereo_views>(std::move(read.views));
                left = std::shared_ptr<const Bitmap>(views, &views->left);
                right = std::shared_ptr<const Bitmap>(views, &views->right);
            } catch (...) {
                return [path = pair.left, failure = std::current_exception()] {
                    report_load_failure(path, failure);
                };
            }
        } else {
            for (const auto& [path, picture] :
                 {std::pair{&pair.left, &left}, {&pair.right, &right}}) {
                if (path->empty() || control.cancelled()) {
                    continue;
                }
                try {
                    *picture = read_whole_picture(*path);
                } catch (...) {
                    return [path = *path, failure = std::current_exception()] {
                        report_load_failure(path, failure);
                    };
                }
            }
        }
        return [this, left, right, left_request, right_request, window_shift] {
            const bool left_applies = left && side_requests_[0] == left_request;
            const bool right_applies = right && side_requests_[1] == right_request;
            if (left_applies) {
                apply_side(true, left);
            }
            if (right_applies) {
                apply_side(false, right);
            }
            // A spatial photo whose maker put its window somewhere starts there.
            if (left_applies && right_applies && window_shift != 0) {
                layer_corrections at_window;
                at_window.cyan_x_correction = window_shift;
                set_corrections(at_window);
            }
        };
    });
}

// A stereo file is the whole pair, whichever button chose it: as if Left and Right had each
// been chosen with its views.
void Tanaglyph_form::load_side(bool left_side) {
    if (!choose_picture()) {
        return;
    }
    const std::string& path = open_picture_dialog.file_name;
    if (is_stereo_file(path)) {
        load_pair({path, path});
    } else {
        load_one_side(left_side, path);
    }
}

void Tanaglyph_form::compose_pair() {
    nudge_composition_.stop();
    if (!left_loaded_ || !right_loaded_) {
        return;
    }
    if (composing_.running()) {
        compose_again_ = true;
        return;
    }
    start_composition();
}

void Tanaglyph_form::start_composition() {
    compose_again_ = false;
    corrections_given_ = false;
    pair_options options = pair_options_now();
    options.corrected_pairs = &resampled_pairs_;
    std::shared_ptr<Bitmap> target = std::move(spare_result_);
    if (!target || target.use_count() != 1) {
        target = std::make_shared<Bitmap>();
    }
    composing_.start([this, left = left_work_image_, right = right_work_image_, options,
                      target](const job_control&) mutable -> window_job::outcome {
        std::exception_ptr failure;
        std::shared_ptr<stereo_views> frames;
        try {
            plexa::compose_pair(*left, *right, options, *target);
            if (options.layout == viewing_layout::wiggle && !target->empty()) {
                frames = std::make_shared<stereo_views>(split_side_by_side(*target));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        return [this, target, frames, corrections = options.corrections, failure] {
            composition_made(target, frames, corrections, failure);
        };
    });
}

void Tanaglyph_form::composition_made(const std::shared_ptr<Bitmap>& made,
                                      const std::shared_ptr<stereo_views>& frames,
                                      const layer_corrections& composed_with,
                                      std::exception_ptr failure) {
    if (!compose_again_ && !corrections_given_) {
        corrections_ = composed_with;
    }
    if (failure) {
        // What waited for this composition waits no more: it would not have run after the error.
        after_composition_.clear();
        if (compose_again_) {
            start_composition();
        }
        update_readout();
        std::rethrow_exception(failure);
    }
    spare_result_ = std::move(own_result_);
    own_result_ = made;
    result_work_image_ = made;
    ++compositions_made_;
    if (frames) {
        show_wiggle(std::move(*frames));
    } else {
        wiggle_timer_.stop();
        wiggle_frames_ = {};
        main_image->show_picture(*made);
    }
    update_readout();
    if (compose_again_) {
        start_composition();
        return;
    }
    const std::vector<std::function<void()>> waiting = std::move(after_composition_);
    after_composition_.clear();
    for (const auto& command : waiting) {
        run_handler(command);
    }
}

void Tanaglyph_form::when_composed(std::function<void()> command) {
    if (composing_.running() || nudge_composition_.isActive()) {
        after_composition_.push_back(std::move(command));
    } else {
        command();
    }
}

// A result that is not the window's own (a batch record's) is shown and kept as it stands; the
// window's last own one becomes the buffer the next composition is made in.
void Tanaglyph_form::take_result(std::shared_ptr<const Bitmap> result) {
    if (own_result_) {
        spare_result_ = std::move(own_result_);
        own_result_.reset();
    }
    result_work_image_ = std::move(result);
    show_composition(*result_work_image_, true);
    update_readout();
}

void Tanaglyph_form::left_buttonClick() {
    load_side(true);
}

void Tanaglyph_form::right_buttonClick() {
    load_side(false);
}

// The composition on show stays until the next Create, nudge or Reset; the corrections stay
// with their layer, so the red one now shifts the former right picture.
void Tanaglyph_form::swap_buttonClick() {
    if (!left_loaded_ || !right_loaded_) {
        return;
    }
    finish_nudges();
    std::swap(left_work_image_, right_work_image_);
    left_image->show_picture(*left_work_image_);
    right_image->show_picture(*right_work_image_);
}

void Tanaglyph_form::create_buttonClick() {
    settle_nudges();
    compose_pair();
}

void Tanaglyph_form::save_buttonClick() {
    save_image();
}

// The arrows give the commands of the arrow keys, a pixel at a time.
void Tanaglyph_form::red_up_correction_buttonClick() {
    run_command({{}, window_command::red_up});
}
void Tanaglyph_form::red_down_correction_buttonClick() {
    run_command({{}, window_command::red_down});
}
void Tanaglyph_form::red_left_correction_buttonClick() {
    run_command({{}, window_command::red_left});
}
void Tanaglyph_form::red_right_correction_buttonClick() {
    run_command({{}, window_command::red_right});
}
void Tanaglyph_form::cyan_up_correction_buttonClick() {
    run_command({{}, window_command::cyan_up});
}
void Tanaglyph_form::cyan_down_correction_buttonClick() {
    run_command({{}, window_command::cyan_down});
}
void Tanaglyph_form::cyan_left_correction_buttonClick() {
    run_command({{}, window_command::cyan_left});
}
void Tanaglyph_form::cyan_right_correction_buttonClick() {
    run_command({{}, window_command::cyan_right});
}

void Tanaglyph_form::set_match_colours(bool on) {
    settle_nudges();
    match_colours_ = on;
    compose_pair();
    update_readout();
}

void Tanaglyph_form::align_command() {
    finish_nudges();
    if (!left_loaded_ || !right_loaded_) {
        return;
    }
    aligning_.start([this, left = left_work_image_,
                     right = right_work_image_](const job_control&) -> window_job::outcome {
        auto alignment = std::make_shared<const alignment_result>(align_pair(*left, *right));
        // Found for pictures that are no longer the pair, it is not wanted.
        return [this, alignment, left, right] {
            if (left != left_work_image_ || right != right_work_image_) {
                return;
            }
            corrections_ = alignment->corrections;
            resampling_ = alignment->resampling;
            depth_ = alignment->depth;
            status_ = alignment->message;
            compose_pair();
            update_readout();
        };
    });
}

void Tanaglyph_form::set_method(colour_method chosen) {
    if (!method_fits_glasses(chosen, glasses_)) {
        return;
    }
    settle_nudges();
    method_ = chosen;
    compose_pair();
    update_readout();
}

void Tanaglyph_form::set_glasses(anaglyph_glasses chosen) {
    settle_nudges();
    glasses_ = chosen;
    if (!method_fits_glasses(method_, glasses_)) {
        method_ = colour_method::colour;
    }
    compose_pair();
    update_readout();
}

void Tanaglyph_form::set_layout(viewing_layout chosen) {
    settle_nudges();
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
    nudge_composition_.stop();
    corrections_ = layer_corrections{};
    resampling_ = pair_resampling{};
    depth_ = depth_budget{};
    status_.clear();
    compose_pair();
    update_readout();
}

// Before any composition there is nothing worth a file: the user is told instead of getting an
// empty or broken bitmap. The name's extension says the format; any other gets the bitmap. What
// is written is the composition with every press before it, so Export waits for that.
void Tanaglyph_form::save_image() {
    if (!left_loaded_ || !right_loaded_) {
        return;
    }
    finish_nudges();
    if (composing_.running()) {
        when_composed([this] { save_image(); });
        return;
    }
    if (result_work_image_->empty()) {
        open_message_box({anaglyph_messages::nothing_to_export, application_title,
                          message_box_buttons::ok},
                         {});
        return;
    }
    save_picture_dialog.file_name = to_std_string(path_edit->text());
    // A name without an extension gets the kind the layout on show is written in.
    const std::string_view views = two_views_extension(layout_);
    save_picture_dialog.default_extension = views.empty() ? "bmp" : std::string(views.substr(1));
    if (!save_picture_dialog.execute()) {
        return;
    }
    const std::string name = save_picture_dialog.file_name;
    // A camera-sized wiggle takes many seconds to encode; the busy state comes down however the
    // write ends, before an error box could show.
    show_busy(format_message(anaglyph_messages::exporting, bare_name(name)));
    exporting_.start([this, left = left_work_image_, right = right_work_image_,
                      result = result_work_image_, name,
                      options = pair_options_now()](const job_control&) -> window_job::outcome {
        std::exception_ptr failure;
        try {
            export_pair_result(*left, *right, *result, name, options);
        } catch (...) {
            failure = std::current_exception();
        }
        return [this, failure] {
            show_busy({});
            if (failure) {
                std::rethrow_exception(failure);
            }
        };
    });
}

} // namespace plexa
