#pragma once

namespace plexa::batch_messages {

// Followed by the result's size and the corrections, as in "(0x0 red_x=0 red_y=0 ...)".
inline constexpr const char* empty_result =
    "The corrections crop away the whole picture; nothing was written (%s)";

// Followed by the two files and their heights, as in "("l.jpg" 8 pixels, "r.jpg" 5 pixels)".
inline constexpr const char* heights_differ =
    "The two pictures of a pair must be equally tall, these are not %s";

// A batch list that would write over its own files. Pair numbers fill the placeholders; the
// file, in double quotes, follows.
inline constexpr const char* plan_own_picture =
    "pair %s would write its anaglyph over its own picture ";
inline constexpr const char* plan_other_picture = "pair %s would write over a picture of pair %s, ";
inline constexpr const char* plan_same_output = "pairs %s and %s would both write ";
inline constexpr const char* plan_line_break =
    "pair %s names a file with a line break, which a set file cannot list: ";
// After the problems named, how many more there are.
inline constexpr const char* plan_more = "; and %s more";
inline constexpr const char* plan_refused = "nothing was written: ";
// Followed by the layout's label and the size asked for.
inline constexpr const char* interleaved_made_larger =
    "%s was composed larger than the %s pixels asked for and cannot be shrunk without mixing "
    "the eyes; compose the pair again";

// After the file and line, as in "list.txt:7: ".
inline constexpr const char* list_one_path =
    "one path alone, not a stereo file; a pair is LEFT<TAB>RIGHT or a stereo file";
inline constexpr const char* list_many_paths = "%s paths; a pair is LEFT<TAB>RIGHT";

} // namespace plexa::batch_messages
