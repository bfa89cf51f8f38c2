/*
 * Holds the wording of the batch command: its help, its usage errors, the words for each pair and
 * the pieces of the closing summary. Texts with %s are templates for format_message, whose callers
 * pass the values in the order the places stand in the text, so a change in the number or order of
 * places needs the same change at the call. Some texts are fragments that are joined to others,
 * and their leading or trailing spaces and punctuation belong to the joint.
 */
#pragma once

namespace plexa::cli::messages {

// The compiler joins these literals into one string, so each line carries its own line break, the
// last one included. It is printed as it stands, not through format_message. Much of it restates
// behaviour decided elsewhere and has to change with it: the options registered in parse_request,
// the default for --jobs, the default set file names, the rules for sharing corrections in
// run_batch and the exit statuses returned by run_batch_command.
inline constexpr const char* batch_usage =
    "Usage: plexa-cli batch [--red-x N] [--red-y N] [--cyan-x N] [--cyan-y N] [--set FILE]\n"
    "                       [--method NAME] [--quality N] [--jobs N] [--shard K/N]\n"
    "                       [--glasses NAME] [--layout NAME] [--wiggle-ms N] [--max-side N]\n"
    "                       [--skip-existing] [--quiet]\n"
    "                       LEFT1 RIGHT1 [LEFT2 RIGHT2 | PAIR ...]\n"
    "   or: plexa-cli batch [OPTIONS] --pairs-from FILE\n"
    "   or: plexa-cli batch --auto [OPTIONS] LEFT1 RIGHT1 [...]\n"
    "   or: plexa-cli batch --pair-by-name [OPTIONS] PICTURE...\n"
    "\n"
    "Composes every pair of pictures (BMP, JPEG, PNG or TIFF) into a red/cyan anaglyph, red from\n"
    "the LEFT picture and green and blue from the RIGHT one, and writes it beside the LEFT\n"
    "picture, named after it with '-plexa' before its first dot (left.jpg gives left-plexa.jpg)\n"
    "and in the format that extension asks for: PNG, 4:4:4 JPEG, TIFF, else an uncompressed\n"
    "24-bit BMP. A stereo file PAIR (.mpo, .jps, a spatial photo) is a pair by itself and may\n"
    "stand anywhere between loose pairs; the anaglyph of an .mpo or .jps is a JPEG (trip.mpo\n"
    "gives trip-plexa.jpg), of a spatial photo a HEIC picture. The pairs\n"
    "that were written are listed in a set file that Plexa's set loading reads.\n"
    "\n"
    "Options, anywhere after 'batch' ('--jobs=N' works too, '--' ends the options):\n"
    "  --red-x N    shift the red layer N pixels right (negative: left)\n"
    "  --red-y N    shift the red layer N pixels down (negative: up)\n"
    "  --cyan-x N   shift the cyan layer N pixels right (negative: left)\n"
    "  --cyan-y N   shift the cyan layer N pixels down (negative: up)\n"
    "  --method NAME  how the colours are mixed: colour (the default), half-colour, grey,\n"
    "               optimised or dubois (color, half-color, gray and optimized work too)\n"
    "  --quality N  JPEG quality from 1 to 100 (default 92), for the JPEG anaglyphs\n"
    "  --glasses NAME, --layout NAME, --wiggle-ms N  as for 'plexa-cli compose'; a wiggle is\n"
    "               named .gif instead (left.jpg gives left-plexa.gif), a spatial photo\n"
    "               .heic (left-plexa.heic)\n"
    "  --max-side N  as for 'plexa-cli compose': each anaglyph (each view of a wiggle) shrunk\n"
    "               so that its longer side is at most N pixels\n"
    "  --auto       align each pair on its own and compose it with its own corrections (not\n"
    "               with the four options above); a pair's warning (nothing matched, a scene\n"
    "               too deep) is shown on standard error and the pair still written\n"
    "  --match-colours  as for 'plexa-cli compose': each pair's right picture's levels\n"
    "               matched to its left one's\n"
    "  --pair-by-name  pair the PICTUREs by their names: name_L.jpg with name_R.jpg, also\n"
    "               -l/-r, .l/.r, _left/_right, -left/-right, .left/.right, and IMG0012L with\n"
    "               IMG0012R, in any case; stereo files are pairs by themselves. Pictures left\n"
    "               without a partner are named on standard error and left out\n"
    "  --set FILE   the set file to write (default: last-set.plexa in the current folder,\n"
    "               last-set-K-of-N.plexa with --shard K/N)\n"
    "  --jobs N     pairs composed at the same time (default: the number of processors);\n"
    "               processors the jobs leave free work within each pair\n"
    "  --pairs-from FILE\n"
    "               the pairs from FILE instead: one pair a line, LEFT<TAB>RIGHT or a stereo\n"
    "               file alone; blank lines and lines starting with '#' skipped, relative\n"
    "               paths taken from FILE's folder; or the pairs of a set file (.plexa)\n"
    "  --shard K/N  only the K-th of N shares of the pairs: pairs K, K+N, K+2N, ... (from 1)\n"
    "  --skip-existing\n"
    "               leave out a pair whose anaglyph exists, is whole (not cut short) and\n"
    "               is at least as new as both its pictures; it counts as done and is\n"
    "               listed in the set file\n"
    "  --quiet      no progress, only errors and warnings\n"
    "  -h, --help   show this help\n"
    "\n"
    "Without --auto the pairs share the corrections the way Plexa's batch run does: when both\n"
    "corrections of an axis lie on the same side of zero and the cyan one is farther out, the\n"
    "first pair is composed with them as given and every later pair with the red one taken off\n"
    "both, which lines the layers up the same way with a larger result. Later pairs are composed\n"
    "so even when the first pair fails, and whatever --jobs is: the files written are always\n"
    "the same.\n"
    "\n"
    "A pair that fails is reported and written nowhere; the other pairs go on. The set file is\n"
    "updated in place: it lists the pairs written, in the order given.\n"
    "\n"
    "The shards 1/N to N/N of one list, run at the same time on one or many machines, write\n"
    "together exactly the files one whole run writes: every shard shares the corrections the\n"
    "same way. Each lists its pairs in its own set file; 'plexa-cli merge-sets' joins them.\n"
    "A list in which pairs share a file that one of them writes (an anaglyph that is a\n"
    "picture of the list, or two pairs with one left picture), or that names a file with a\n"
    "line break, is refused, sharded or not.\n"
    "With --skip-existing a failed or stopped shard can simply be run again.\n"
    "\n"
    "Exit status: 0 every pair written (pictures --pair-by-name left out do not count), 1 some\n"
    "pair failed, the set file could not be written or --pair-by-name found no pair at all,\n"
    "2 wrong usage or a pair list that cannot be used (nothing is written then).\n";

// Handed to report_usage_error along with whatever mistake parse_request found.
inline constexpr const char* try_batch_help = "Try 'plexa-cli batch --help' for more information.";

// For a call with neither pictures nor --pairs-from; it has no place to fill and is thrown as it
// is.
inline constexpr const char* batch_no_pairs = "batch needs at least one pair: LEFT RIGHT";
// Names the picture left alone, which is either the last one given or one directly followed by a
// stereo file. After a.jpg b.jpg c.jpg that is c.jpg.
inline constexpr const char* batch_odd_paths =
    "batch needs pictures in pairs, LEFT RIGHT (a stereo file is a pair by itself); '%s' has "
    "no partner";
// Told once for each picture left over, before the run; it does not change the exit status by
// itself.
inline constexpr const char* batch_not_paired = "not paired by name, left out: %s";
// Follows the lines for the unpaired pictures and ends the command with exit_failed, not as a
// usage error.
inline constexpr const char* batch_nothing_paired = "no pictures could be paired by name";
// Follows the pair's name.
inline constexpr const char* batch_pair_warning = "%s: warning: ";
// The value is quoted as it was typed, so 0 and -3 are shown back unchanged.
inline constexpr const char* batch_bad_jobs = "--jobs needs a number of at least 1, not '%s'";
// One text for every way K/N can be wrong: no slash, a part that is no number, zero, or K above N.
// The upper limit is the largest signed 32-bit number, because both parts are read with
// parse_int32.
inline constexpr const char* batch_bad_shard =
    "--shard needs K/N, two whole numbers with 1 <= K <= N <= 2147483647, not '%s'";
// The place takes the first picture from the command line, to show what clashed with the list
// file.
inline constexpr const char* batch_pairs_twice =
    "batch takes its pairs from --pairs-from or from the command line, not both: '%s'";
// The place takes the list file's path. The file could be read but held no pair, for instance only
// blank lines and '#' lines.
inline constexpr const char* batch_empty_list = "%s lists no pair";
// The default set file of a shard, K and N filled in.
inline constexpr const char* batch_shard_set_file = "last-set-%s-of-%s.plexa";

// Follows the pair's name, as in "pair 3 (left.bmp right.bmp) failed: ".
inline constexpr const char* batch_pair_failed = "%s failed: ";
// This and the text for skipped pairs are whole phrases, while the one for failed pairs ends in a
// colon and a space so that the reason can follow.
inline constexpr const char* batch_pair_written = "%s written";
// A skipped pair still counts among the written ones in the summary, where batch_skipped_count
// then tells the two apart.
inline constexpr const char* batch_pair_skipped = "%s is up to date, skipped";

// The last line: failed, of all, written; then where they are listed.
inline constexpr const char* batch_some_failed = "%s of %s pairs failed, %s written";
// Chosen when no pair failed; the count includes skipped pairs. With 5 pairs, 2 of them skipped,
// the line starts "all 5 pairs written (2 of them up to date, skipped)".
inline constexpr const char* batch_all_written = "all %s pairs written";
// After the count of pairs written, when some of them were skipped.
inline constexpr const char* batch_skipped_count = " (%s of them up to date, skipped)";
// Appended last by summary_of, hence the leading comma. It is left out when every pair failed, as
// the set file was then not touched, and when writing the set file failed.
inline constexpr const char* batch_listed_in = ", listed in %s";
// Printed on a line of its own before the summary. The reason comes from run_batch and may hold a
// second one after a semicolon, when syncing the written pictures failed as well.
inline constexpr const char* batch_set_failed = "the set file was not written: %s";

} // namespace plexa::cli::messages
