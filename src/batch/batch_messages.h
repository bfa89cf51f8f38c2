#pragma once

namespace plexa::batch_messages {

// Followed by the result's size and the corrections, as in "(0x0 red_x=0 red_y=0 ...)".
inline constexpr const char* empty_result =
    "The corrections crop away the whole picture; nothing was written (%s)";

inline constexpr const char* stereo_file_layout =
    "An MPO file holds the two views as they are, not laid out as %s";

// After the file and line, as in "list.txt:7: ".
inline constexpr const char* list_one_path =
    "one path alone, not a stereo file; a pair is LEFT<TAB>RIGHT or a stereo file";
inline constexpr const char* list_many_paths = "%s paths; a pair is LEFT<TAB>RIGHT";

} // namespace plexa::batch_messages
