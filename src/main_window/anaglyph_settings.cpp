#include "main_window/anaglyph_form.h"

#include "platform/core/ini_file.h"
#include "platform/window/monitors.h"
#include "platform/window/program_file_location.h"
#include "platform/window/qt_text.h"
#include "window_rules/settings_file.h"
#include "window_rules/stored_options.h"
#include "window_rules/window_placement.h"

#include <iostream>

namespace plexa {

void Tanaglyph_form::load_settings() {
    const ini_file file =
        open_settings_file(writable_program_file(program_folder_, settings_file_name), std::cerr);

    placement_environment around;
    around.window = outer_bounds();
    around.monitors = plexa::screen().monitors();
    around.screen_width = plexa::screen().primary_screen_width();
    around.screen_height = plexa::screen().primary_screen_height();
    around.load_folder = load_folder_;
    around.size_accepted = [this](std::int32_t width, std::int32_t height) {
        return FormCanResize(width, height);
    };
    const window_settings settings = load_window_settings(read_settings(file), around);

    load_folder_ = settings.load_folder;
    path_edit->setText(to_qstring(settings.path_edit_text));
    monitor_index_ = settings.monitor_index;
    // The size was weighed step by step above; setting it asks FormCanResize once more, with
    // the same answer.
    const screen_rect& place = settings.window;
    set_outer_bounds(place.left, place.top, place.width, place.height);
    // Last, so that the rectangle above is the one a maximised window is restored to.
    set_maximised(settings.maximised);

    const anaglyph_options options = read_anaglyph_options(file);
    method_ = options.method;
    jpeg_quality_ = options.jpeg_quality;
    match_colours_ = options.match_colours;
    const view_options view = read_view_options(file);
    glasses_ = view.glasses;
    layout_ = view.layout;
    wiggle_ms_ = view.wiggle_ms;
    export_max_side_ = read_export_options(file).max_side;
    // A settings file written by hand may pair a method with glasses it has no weights for.
    if (!method_fits_glasses(method_, glasses_)) {
        method_ = colour_method::colour;
    }
}

void Tanaglyph_form::save_settings() {
    ini_file file =
        open_settings_file(writable_program_file(program_folder_, settings_file_name), std::cerr);
    write_settings(file, make_settings_to_save(to_std_string(path_edit->text()), outer_bounds(),
                                               is_maximised(), plexa::screen().monitors()));
    write_anaglyph_options(file, anaglyph_options{method_, jpeg_quality_, match_colours_});
    write_view_options(file, view_options{glasses_, layout_, wiggle_ms_});
    write_export_options(file, export_options{export_max_side_});
}

} // namespace plexa
