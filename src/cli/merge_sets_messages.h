#pragma once

namespace plexa::cli::messages {

inline constexpr const char* merge_sets_usage =
    "Usage: plexa-cli merge-sets OUT.plexa SET1.plexa [SET2.plexa ...]\n"
    "\n"
    "Joins set files, such as those the shards of one batch wrote, into the set file OUT: the\n"
    "pairs of SET1, then those of SET2 and so on, each pair once (where it first appears). The\n"
    "folder of OUT is that of the first set that lists a pair; pictures in other folders are\n"
    "named relative to it, so Plexa's set button finds every one. A set without a folder has\n"
    "its pictures in its own. OUT is written in one go: it replaces a file of that name whole,\n"
    "and a failure leaves that file as it was. OUT may be one of the sets. A set that is not\n"
    "whole (empty, cut short, not a set file) and two sets that make one anaglyph from\n"
    "different pictures are errors.\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this help\n"
    "\n"
    "Exit status: 0 done, 1 a set could not be read or OUT could not be written, 2 wrong usage\n"
    "(nothing is written then).\n";

inline constexpr const char* try_merge_sets_help =
    "Try 'plexa-cli merge-sets --help' for more information.";

inline constexpr const char* merge_sets_arguments = "merge-sets needs OUT and at least one set";
inline constexpr const char* merge_sets_not_a_set =
    "'%s' does not end in .plexa, so Plexa would not open it as a set";
// The anaglyph, then the two sets.
inline constexpr const char* merge_sets_conflict =
    "the anaglyph %s is made from different pictures in %s and in %s; no set is preferred, so "
    "nothing was written";
// How many pairs, then where.
inline constexpr const char* merge_sets_done = "%s pairs listed in %s";

} // namespace plexa::cli::messages
