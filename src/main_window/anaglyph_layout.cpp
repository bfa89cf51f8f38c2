/*
 * Fits the window's panels and previews to its client area and switches batch mode on and off. The
 * arithmetic is done by lay_out_form, form_can_resize and set_mode_steps, which get plain numbers
 * and flags; the code here measures the widgets, passes the numbers on and applies the answers.
 * FormResize and the lay_out step of a mode change both end in resize_form, which follows
 * batch_mode_.
 */
#include "main_window/anaglyph_form.h"

#include "platform/window/image_view.h"
#include "window_rules/form_layout.h"

namespace plexa {

namespace {

void place(QWidget* widget, const layout_rect& rect) {
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

void move_top(QWidget* widget, int top) {
    widget->move(widget->x(), top);
}

void move_left(QWidget* widget, int left) {
    widget->move(left, widget->y());
}

// The width and the top left corner stay as they are, so the widget grows or shrinks at its lower
// edge.
void set_height(QWidget* widget, int height) {
    widget->resize(widget->width(), height);
}

} // namespace

// Read afresh at every use: a batch-mode pass changes the heights of the file panel and its
// list box, and the next pass measures from them.
fixed_sizes Tanaglyph_form::current_sizes() const {
    fixed_sizes sizes;
    sizes.control_panel_width = control_panel->width();
    sizes.control_panel_height = control_panel->height();
    sizes.file_panel_width = file_panel->width();
    sizes.file_panel_height = file_panel->height();
    sizes.file_listbox_height = file_listbox->height();
    sizes.progress_panel_height = progress_panel->height();
    return sizes;
}

void Tanaglyph_form::resize_form() {
    // The sizes are measured before any widget is moved, so the whole layout rests on one
    // consistent set of numbers.
    const form_layout layout =
        lay_out_form(client_width(), client_height(), batch_mode_, current_sizes());
    move_top(control_panel, layout.control_panel_top);
    place(main_image_panel, layout.main_image_panel);
    place(left_right_images_panel, layout.left_right_images_panel);
    place(left_image, layout.left_image);
    place(right_image, layout.right_image);
    place(main_image, layout.main_image);
    // Without a file panel layout, both the file and progress panels keep the position and height
    // they last had.
    if (layout.file_panel) {
        const file_panel_layout& panel = *layout.file_panel;
        move_left(file_panel, panel.file_panel_left);
        move_left(progress_panel, panel.progress_panel_left);
        set_height(file_panel, panel.file_panel_height);
        move_top(progress_panel, panel.progress_panel_top);
        set_height(file_listbox, panel.file_listbox_height);
    }
}

// A call that comes while a pass is running returns at once, and the outer pass finishes its own
// layout.
void Tanaglyph_form::FormResize() {
    if (resizing_) {
        return;
    }
    // Cleared on every way out: a pass that fails must not refuse all later sizes.
    struct pass_guard {
        explicit pass_guard(bool& flag) : running(flag) { running = true; }
        ~pass_guard() { running = false; }
        bool& running;
    } guard(resizing_);
    resize_form();
}

// What form_can_resize writes to the two sizes goes straight back to the caller.
bool Tanaglyph_form::FormCanResize(int& new_width, int& new_height) {
    resize_state state;
    state.resizing = resizing_;
    state.batch_mode = batch_mode_;
    state.outer_height = outer_height();
    state.client_height = client_height();
    return form_can_resize(new_width, new_height, state, current_sizes());
}

void Tanaglyph_form::set_mode(bool batch) {
    // Set before the steps run, because resize_form reads it when the lay_out step comes.
    batch_mode_ = batch;
    // The whole list is worked out from the window as it stands before the first step, then
    // carried out in the order given.
    const auto steps =
        set_mode_steps(batch, is_maximised(), outer_width(), outer_left(), current_sizes());
    for (const mode_step& step : steps) {
        switch (step.action) {
        case mode_action::enable_file_panel:
            file_panel->setEnabled(true);
            break;
        case mode_action::disable_file_panel:
            file_panel->setEnabled(false);
            break;
        case mode_action::show_file_panel:
            file_panel->show();
            break;
        case mode_action::hide_file_panel:
            file_panel->hide();
            break;
        case mode_action::show_progress_panel:
            progress_panel->show();
            break;
        case mode_action::hide_progress_panel:
            progress_panel->hide();
            break;
        case mode_action::set_width:
            set_outer_width(step.value);
            break;
        case mode_action::set_left:
            set_outer_left(step.value);
            break;
        case mode_action::lay_out:
            resize_form();
            break;
        }
    }
}

void Tanaglyph_form::mode_buttonClick() {
    set_mode(!batch_mode_);
}

} // namespace plexa
