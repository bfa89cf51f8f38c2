#pragma once

#include "platform/core/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plexa {

// Where the main window opens and what of its place is remembered, apart from any widget.
// Arithmetic is checked: an overflow fails with "Integer overflow".

// What the settings file holds; a value is absent when its key is missing or not a number.
struct stored_settings {
    std::optional<std::string> load_path;
    std::optional<std::int32_t> monitor;
    std::optional<std::int32_t> height;
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> left;
    std::optional<std::int32_t> top;
    bool maximised = false;
};

// The system around the window when the settings are applied.
struct placement_environment {
    screen_rect window;                 // the window as created, before the settings
    std::vector<monitor_info> monitors; // in the system's order, index 0 first
    std::int32_t screen_width = 0;      // the primary display's size as the system reports it,
    std::int32_t screen_height = 0;     // used only when no monitor is flagged primary
    std::string load_folder;            // from the command line or the program's folder
    // FormCanResize for a proposed outer width and height: a stored size it refuses is not
    // taken. Without it every size is taken.
    std::function<bool(std::int32_t width, std::int32_t height)> size_accepted;
};

// What load_settings gives the window.
struct window_settings {
    std::string load_folder;
    std::string path_edit_text; // load_folder with a separator appended unless empty
    screen_rect window;         // the normal (restored) rectangle, also when maximised
    bool maximised = false;
    std::int32_t monitor_index = -1;
};

// load_settings:
// - the monitor: the stored one when its index exists, else the first primary one (which then
//   becomes monitor_index), else none and the stored index is kept as it was;
// - the height, then the width, as stored when the size acceptance takes them, each first cut
//   to the monitor's work area (with no monitor, to the screen's size), so that a window never
//   opens larger than the room it has;
// - the position: stored left and top, each defaulting to the centre of the chosen monitor's
//   size (as if it stood at 0, 0) or, with no monitor, of the screen's;
// - with a monitor, keep_on_monitor then pulls the window onto it.
// It never fails: a stored size that is not positive, or a stored left (top) whose window
// would end past the largest integer, counts as missing.
window_settings load_window_settings(const stored_settings& stored,
                                     const placement_environment& environment);

// Moves a window onto a monitor without resizing it. A window wider (higher) than the monitor
// goes to its left (top) edge, wherever it started, so that its title bar is on the monitor.
screen_rect keep_on_monitor(const screen_rect& window, const screen_rect& monitor);

// The monitor holding the largest part of the window, the first one on a tie; when none holds
// any, the nearest one. -1 when there is no monitor at all.
std::int32_t monitor_for_window(const screen_rect& window,
                                const std::vector<monitor_info>& monitors);

// What save_settings writes. A maximised window stores no geometry, so the file keeps the last
// normal one. The geometry is always single mode's: the window leaves batch mode first.
struct settings_to_save {
    std::string load_path; // the text of path_edit as it stands, edits included
    std::int32_t monitor = -1;
    std::optional<screen_rect> geometry;
    bool maximised = false;
};

settings_to_save make_settings_to_save(const std::string& path_edit_text, const screen_rect& window,
                                       bool maximised, const std::vector<monitor_info>& monitors);

} // namespace plexa
