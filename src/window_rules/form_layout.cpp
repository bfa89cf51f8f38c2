/*
 * Works out where the main window's panels and pictures go, whether a proposed size is acceptable,
 * and which steps switch the mode. The functions keep nothing between calls and change no window:
 * they take the current sizes and return values for the caller to apply. An overflow in the
 * checked sums throws before a result is returned, so the caller gets no half-filled layout.
 */
#include "window_rules/form_layout.h"

#include "platform/core/checked_math.h"

namespace plexa {

namespace {

// 45875/65536 rather than 7/10: the large preview's share of the width.
constexpr std::int64_t split_numerator = 45875;
constexpr std::int64_t split_denominator = 65536;

constexpr std::int32_t image_inset = 4;

} // namespace

form_layout lay_out_form(std::int32_t client_width, std::int32_t client_height, bool batch_mode,
                         const fixed_sizes& sizes) {
    const std::int32_t width =
        batch_mode ? checked_sub(client_width, sizes.file_panel_width) : client_width;
    const std::int32_t height = checked_sub(client_height, sizes.control_panel_height);
    // The product needs 64 bits; the quotient is never larger than the width.
    const auto main_width =
        static_cast<std::int32_t>(std::int64_t{width} * split_numerator / split_denominator);
    // The column takes the remainder instead of a share of its own, so the pixel lost in the
    // division goes to it and both panels fill the width exactly: 800 splits into 559 and 241.
    const std::int32_t column_width = checked_sub(width, main_width);
    const std::int32_t small_width = checked_sub(column_width, 2 * image_inset);
    // The four insets are one above, two between the pictures and one below. A height of 400 gives
    // 192 each: the right picture starts at 204 and ends at 396.
    const std::int32_t small_height = checked_sub(height, 4 * image_inset) / 2;

    form_layout layout;
    layout.control_panel_top = height;
    layout.left_right_images_panel = {0, 0, column_width, height};
    layout.left_image = {image_inset, image_inset, small_width, small_height};
    layout.right_image = {image_inset, checked_add(small_height, 3 * image_inset), small_width,
                          small_height};
    layout.main_image_panel = {column_width, 0, main_width, height};
    layout.main_image = {image_inset, image_inset, checked_sub(main_width, 2 * image_inset),
                         checked_sub(height, 2 * image_inset)};

    if (batch_mode) {
        // The list box keeps the distance to the file panel's bottom that it had before.
        const std::int32_t fixed_height =
            checked_add(checked_sub(sizes.file_panel_height, sizes.file_listbox_height),
                        sizes.progress_panel_height);
        file_panel_layout panel;
        panel.file_panel_left = width;
        panel.progress_panel_left = width;
        panel.file_panel_height = checked_sub(client_height, sizes.progress_panel_height);
        panel.progress_panel_top = panel.file_panel_height;
        panel.file_listbox_height = checked_sub(client_height, fixed_height);
        layout.file_panel = panel;
    }
    return layout;
}

bool form_can_resize(std::int32_t proposed_width, std::int32_t proposed_height,
                     const resize_state& state, const fixed_sizes& sizes) {
    if (state.resizing) {
        return false;
    }
    const std::int32_t extra_width = state.batch_mode ? sizes.file_panel_width : 0;
    const std::int32_t frame_height = checked_sub(state.outer_height, state.client_height);
    // Both tests are strict: with the designed sizes in single mode a width of 730 is refused and
    // 731 passes.
    return checked_sub(proposed_width, extra_width) > checked_add(sizes.control_panel_width, 1) &&
           checked_sub(proposed_height, frame_height) > checked_add(sizes.control_panel_height, 62);
}

std::vector<mode_step> set_mode_steps(bool batch, bool maximised, std::int32_t outer_width,
                                      std::int32_t left, const fixed_sizes& sizes) {
    const std::int32_t panel_width = sizes.file_panel_width;
    // Both directions use the same truncated half, so the left edge comes back exactly: 193 gives
    // 96, and 300 goes to 204 and back to 300.
    const std::int32_t half_panel = panel_width / 2;
    std::vector<mode_step> steps;
    if (batch) {
        steps.push_back({mode_action::enable_file_panel});
        if (maximised) {
            // No width change happens here to raise a resize, so the layout has to be asked for.
            steps.push_back({mode_action::lay_out});
        } else {
            steps.push_back({mode_action::set_width, checked_add(outer_width, panel_width)});
            steps.push_back({mode_action::set_left, checked_sub(left, half_panel)});
        }
        steps.push_back({mode_action::show_file_panel});
        steps.push_back({mode_action::show_progress_panel});
    } else {
        steps.push_back({mode_action::hide_file_panel});
        steps.push_back({mode_action::hide_progress_panel});
        steps.push_back({mode_action::disable_file_panel});
        if (maximised) {
            steps.push_back({mode_action::lay_out});
        } else {
            steps.push_back({mode_action::set_left, checked_add(left, half_panel)});
            steps.push_back({mode_action::set_width, checked_sub(outer_width, panel_width)});
        }
    }
    return steps;
}

} // namespace plexa
