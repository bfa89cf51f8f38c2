#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

// The main window's commands that keys reach. A new command is one more value here, one more
// row in shortcut_table() and one more case where the window runs it.
enum class window_command {
    cyan_left,
    cyan_right,
    cyan_up,
    cyan_down,
    red_left,
    red_right,
    red_up,
    red_down,
    load_left,
    load_right,
    swap,
    create,
    export_anaglyph,
    reset,
    next_method,
    next_glasses,
    next_layout,
    align,
    mode,
    zoom_in,
    zoom_out,
    zoom_fit,
    zoom_actual,
    help,
    cancel,
    close,
};

// One key and what it does. Keys are written as Qt's portable key text ("Ctrl+Shift+Left"); a
// nudge key moves its layer by `pixels`.
struct key_binding {
    std::string key;
    window_command command;
    std::int32_t pixels = 1;
};

// One line of the table the help box and the README show: its keys as people read them, what
// they do, and the keys themselves.
struct shortcut_row {
    std::string keys;
    std::string description;
    std::vector<key_binding> bindings;
};

// Every key of the main window, in the order the help box lists them.
const std::vector<shortcut_row>& shortcut_table();

// The first key bound to `command` (for a menu to show beside it); empty when none is.
std::string first_key_of(window_command command);

// The table as the help box shows it: one "keys: description" line a row.
std::string shortcut_help_text();

// The table as the README shows it, in Markdown.
std::string shortcut_markdown_table();

} // namespace plexa
