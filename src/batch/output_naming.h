#pragma once

#include "compose/viewing_layout.h"

#include <string>

namespace plexa {

// A full path cut at its last separator (path_separator): the folder keeps the separator, the
// name is what follows. Only the separator splits; a drive colon or the other slash is an
// ordinary character.
struct split_path_result {
    std::string folder; // empty when the path holds no separator
    std::string name;   // no_name when nothing follows the last separator
};

// The name given to a path that ends in a separator, or is empty. Its extension names no
// picture kind, so loading it fails like any unreadable picture.
inline constexpr const char* no_name = "noname.nil";

// What the anaglyph of a pair is named after: inserted before the first dot of the left name.
inline constexpr const char* output_suffix = "-plexa";

split_path_result split_path(const std::string& path);

// The left name with output_suffix put before its first dot, or appended when there is none:
// "a.b.bmp" gives "a-plexa.b.bmp", ".bmp" gives "-plexa.bmp", "left" gives "left-plexa". Where
// output_kind_for says the name's kind cannot hold what `layout` makes, its extension becomes
// two_views_extension's, or ".jpg" for one picture: a stereo file's anaglyph is a JPEG
// ("trip.mpo" gives "trip-plexa.jpg"), a wiggle a GIF unless the name is ".webp"
// ("trip-plexa.gif").
std::string output_name(const std::string& left_name,
                        viewing_layout layout = viewing_layout::anaglyph);

// The six names of a batch item, made from its two full paths. The anaglyph always goes to the
// left picture's folder, wherever the right one lies.
struct record_names {
    std::string left_folder;
    std::string left_name;
    std::string right_folder;
    std::string right_name;
    std::string output_folder;
    std::string output_name;
};

record_names make_record_names(const std::string& left_path, const std::string& right_path,
                               viewing_layout layout = viewing_layout::anaglyph);

} // namespace plexa
