#pragma once

#include <string>

namespace plexa {

// Default file names the two buttons of the file panel hand in.
inline constexpr const char* picture_mask = "*.bmp";
inline constexpr const char* set_mask = "*.plexa";

// What the text of path_edit names: a folder that ends in path_separator, and a file name that
// may be a mask with "*" and "?".
struct folder_prompt {
    std::string folder;
    std::string file_name;
};

// Turns the free text of path_edit into a folder and a file name (process_filename):
// - outside batch mode both stay empty, since the box is only on show in batch mode;
// - the folder is the text up to and including its last separator, the file name the rest,
//   default_file_name when that rest is empty;
// - a folder part holding "*" or "?" is cut back to the separator before the first component
//   that holds one, so "D:\st*\x\*.jpg" gives "D:\" and "*.jpg": the dialogs then open in the
//   deepest folder the text names for certain;
// - an empty folder becomes program_folder, and a separator is appended when it lacks one.
folder_prompt process_filename(bool batch_mode, const std::string& path_edit_text,
                               const std::string& default_file_name,
                               const std::string& program_folder);

} // namespace plexa
