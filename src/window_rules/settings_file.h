#pragma once

#include "platform/core/ini_file.h"
#include "window_rules/window_placement.h"

#include <iosfwd>
#include <string>

namespace plexa {

// The main window's settings file, kept with the program.
inline constexpr const char* settings_file_name = "plexa.ini";

// The settings file at `path`, to read and write. A file that is there but cannot be read (its
// permissions, an I/O error) is left alone for the rest of the session, even should it become
// readable: what the windows show then came from the defaults, and writing that would replace
// the settings the user had. It opens as an empty file kept in memory, and `log` is told once.
ini_file open_settings_file(const std::string& path, std::ostream& log);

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
