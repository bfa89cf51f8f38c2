#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace plexa {

// The main window's own layout arithmetic, its size acceptance and its mode switch, apart from
// any widget: the window reads its sizes, calls these, and applies what comes back.
// All arithmetic is 32-bit signed and checked; a result out of range fails with
// "Integer overflow" before anything is applied.

struct layout_rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const layout_rect&, const layout_rect&) = default;
};

// Sizes of the fixed components, read from them at each use; the defaults are the designed ones.
// The file panel's and list box's heights are their current ones, which a previous pass may
// have changed.
struct fixed_sizes {
    std::int32_t control_panel_width = 729;
    std::int32_t control_panel_height = 57;
    std::int32_t file_panel_width = 193;
    std::int32_t file_panel_height = 353;
    std::int32_t file_listbox_height = 321;
    std::int32_t progress_panel_height = 65;
};

// What a batch-mode pass sets on the file panel and the progress panel below it; their other
// sizes and places stay as designed.
struct file_panel_layout {
    std::int32_t file_panel_left = 0;
    std::int32_t file_panel_height = 0;
    std::int32_t file_listbox_height = 0;
    std::int32_t progress_panel_left = 0;
    std::int32_t progress_panel_top = 0;

    friend bool operator==(const file_panel_layout&, const file_panel_layout&) = default;
};

// Everything one pass of resize_form places, in parent coordinates. The left_right_images_panel
// stays at 0, 0 and the control panel keeps its left, width and height; only its top moves.
struct form_layout {
    layout_rect left_right_images_panel;
    layout_rect left_image;
    layout_rect right_image;
    layout_rect main_image_panel;
    layout_rect main_image;
    std::int32_t control_panel_top = 0;
    // Only in batch mode; single mode leaves both panels where they are.
    std::optional<file_panel_layout> file_panel;
};

// resize_form: the large preview gets 45875/65536 of the width left beside the file panel
// (1000 gives 699, not 700), the column of small previews the rest, the command strip the
// bottom of the client area. Sizes are not clamped: a client area smaller than the fixed parts
// gives zero or negative sizes, which the window may apply as they are.
form_layout lay_out_form(std::int32_t client_width, std::int32_t client_height, bool batch_mode,
                         const fixed_sizes& sizes = {});

// What FormCanResize looks at besides the proposed outer size.
struct resize_state {
    bool resizing = false; // a layout pass is running: every size change is refused
    bool batch_mode = false;
    std::int32_t outer_height = 0; // current, frame included
    std::int32_t client_height = 0;
};

// FormCanResize: the proposed outer width, less the file panel in batch mode, must exceed the
// control panel's width + 1, and the client height the proposal leaves must exceed the control
// panel's height + 62. Designed limits: outer width 731 (single) or 924 (batch), client
// height 120.
bool form_can_resize(std::int32_t proposed_width, std::int32_t proposed_height,
                     const resize_state& state, const fixed_sizes& sizes = {});

// One step of set_mode, to be carried out in the order given.
enum class mode_action {
    enable_file_panel,
    disable_file_panel,
    show_file_panel,
    hide_file_panel,
    show_progress_panel,
    hide_progress_panel,
    set_width, // the window's outer width := value
    set_left,  // the window's left edge := value
    lay_out,   // run resize_form directly
};

struct mode_step {
    mode_action action;
    std::int32_t value = 0; // for set_width and set_left only

    friend bool operator==(const mode_step&, const mode_step&) = default;
};

// set_mode(batch) after batch_mode has been set: a normal window grows by the file panel's width
// and moves left by half of it (widen first, then move), and shrinks back the other way round
// (move right first, then narrow), so a round trip restores it; a maximised window keeps its
// size and is laid out again. The progress panel (Save, Clear) comes and goes with the file
// panel so that it can be reached in batch mode. Width changes pass through FormCanResize and
// raise FormResize as any other.
std::vector<mode_step> set_mode_steps(bool batch, bool maximised, std::int32_t outer_width,
                                      std::int32_t left, const fixed_sizes& sizes = {});

} // namespace plexa
