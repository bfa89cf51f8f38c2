#pragma once

#include "compose/colour_method.h"
#include "compose/glasses.h"
#include "compose/viewing_layout.h"
#include "picture/picture_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

class ini_file;

// Options the windows keep in the settings file beside the main section's keys, each group in
// a section of its own, so that the main section stays as it always was. A missing section or
// key, and a value that is not one the option takes, read as the default. A write that fails
// throws "Unable to write to %s".

// The pairing dialog's batch run: section "batch".
struct batch_options {
    bool align_each_pair = false; // key "align"
    // Key "memory_mb": how many megabytes the run's pictures may keep in memory before the
    // oldest are let go; 0 for a quarter of the machine's memory. Read only: the program never
    // writes it, so it is there only when the user puts it there.
    std::int32_t memory_mb = 0;
};

batch_options read_batch_options(const ini_file& file);
void write_batch_options(ini_file& file, const batch_options& options);

// How the main window makes and writes anaglyphs: section "anaglyph".
struct anaglyph_options {
    colour_method method = colour_method::colour; // key "method", by its name: "dubois"
    int jpeg_quality = default_jpeg_quality;      // key "jpeg_quality", 1 to 100
    bool match_colours = false;                   // key "match_colours", once it has been on

    friend bool operator==(const anaglyph_options&, const anaglyph_options&) = default;
};

anaglyph_options read_anaglyph_options(const ini_file& file);
// Writes nothing while the options are the defaults and the file has no such section, so a user
// who never changes them keeps the settings file exactly as before.
void write_anaglyph_options(ini_file& file, const anaglyph_options& options);

// What the main window makes of a pair beside the colour method: section "view".
struct view_options {
    anaglyph_glasses glasses = anaglyph_glasses::red_cyan; // key "glasses": "green-magenta"
    viewing_layout layout = viewing_layout::anaglyph;      // key "layout": "side-by-side"
    int wiggle_ms = default_wiggle_frame_ms; // key "wiggle_ms", min_wiggle_ms to max_wiggle_ms

    friend bool operator==(const view_options&, const view_options&) = default;
};

view_options read_view_options(const ini_file& file);
// Like write_anaglyph_options: nothing while the defaults stand and the file has no section.
void write_view_options(ini_file& file, const view_options& options);

// How large the main window's Export writes: section "export".
struct export_options {
    // Key "max_side": the longest side of what is written, in pixels (pair_options::max_side);
    // 0 for full size.
    std::int32_t max_side = 0;

    friend bool operator==(const export_options&, const export_options&) = default;
};

export_options read_export_options(const ini_file& file);
// Like write_anaglyph_options: nothing while the default stands and the file has no section.
void write_export_options(ini_file& file, const export_options& options);

// The longest sides the window offers for Export, full size (0) first, then the common screen
// sizes from the largest; `current` stands among them in its place when it is none of them (a
// size written into the settings file by hand), so that the one in use is always listed.
std::vector<std::int32_t> export_size_choices(std::int32_t current);

// How a choice reads in the menu: "Full size", "Longest side 1920 px".
std::string export_size_label(std::int32_t max_side);

} // namespace plexa
