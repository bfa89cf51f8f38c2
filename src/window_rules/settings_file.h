#pragma once

#include "window_rules/window_placement.h"

namespace plexa {

class ini_file;

// The main window's settings file, kept with the program.
inline constexpr const char* settings_file_name = "plexa.ini";

// The keys of section "main" as stored; a key that is missing or not a number stays absent.
// "maximised" is an integer, true when not 0.
stored_settings read_settings(const ini_file& file);

// Writes key by key, each reaching the file at once: "load_path", "monitor", then, with a
// geometry, "height", "width", "left", "top", then "maximised". A fresh file holds them in that
// order; keys already there keep their place. A geometry left out keeps what the file held.
// The first write that fails throws "Unable to write to %s" and the remaining keys are not
// written.
void write_settings(ini_file& file, const settings_to_save& settings);

} // namespace plexa
