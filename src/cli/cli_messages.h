#pragma once

namespace plexa::cli::messages {

inline constexpr const char* program_usage =
    "Usage: plexa-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Makes anaglyphs (red/cyan, green/magenta, amber/blue), side-by-side and over-under\n"
    "pictures, the frame formats of 3D screens, wiggles and MPO files from stereo pairs.\n"
    "\n"
    "Commands:\n"
    "  compose LEFT RIGHT OUTPUT [OPTIONS]  compose one pair into OUTPUT (BMP, PNG, JPEG, TIFF)\n"
    "  compose PAIR OUTPUT [OPTIONS]        the same with a stereo file (.mpo, .jps)\n"
    "  batch LEFT1 RIGHT1 [...] [OPTIONS]   compose many pairs, each beside its left picture,\n"
    "                                       and list them in a set file\n"
    "  align LEFT RIGHT, align PAIR         print the corrections that align a pair\n"
    "  batch --pairs-from FILE [OPTIONS]    the same with the pairs listed in FILE; --shard K/N\n"
    "                                       shares them out among runs on many machines\n"
    "  merge-sets OUT SET1 [SET2 ...]       join the set files of such runs into one\n"
    "\n"
    "Run 'plexa-cli COMMAND --help' for the options of a command.\n"
    "Run 'plexa-cli --version' for the version.\n"
    "Exit status: 0 done, 1 error, 2 wrong usage.\n";

inline constexpr const char* compose_usage =
    "Usage: plexa-cli compose LEFT RIGHT OUTPUT [--red-x N] [--red-y N] [--cyan-x N] "
    "[--cyan-y N]\n"
    "                         [--method NAME] [--quality N] [--glasses NAME]\n"
    "                         [--layout NAME] [--wiggle-ms N] [--max-side N]\n"
    "       plexa-cli compose PAIR OUTPUT [OPTIONS]\n"
    "       plexa-cli compose LEFT RIGHT OUTPUT --auto\n"
    "\n"
    "Composes a red/cyan anaglyph, red from the LEFT picture and green and blue from the RIGHT\n"
    "one (BMP, JPEG, PNG, TIFF or HEIC), and writes it to OUTPUT in the format its extension asks\n"
    "for: .png (lossless), .jpg or .jpeg (4:4:4, quality 92 unless --quality says otherwise),\n"
    ".tif or .tiff (lossless), .gif (one palette made for the picture, dithered), .webp (lossy,\n"
    "at the JPEG quality), .heic or .heif (HEVC at the JPEG quality), .mpo (a stereo camera\n"
    "file of the two lined-up views, which 3D frames and TVs show and Plexa reads back as the\n"
    "pair); any other extension, or none,\n"
    "gives an uncompressed 24-bit BMP file. A picture larger than its kind holds (a side over\n"
    "65500 pixels in a JPEG, 65535 in a GIF, 16383 in a WebP) fails and writes nothing. A\n"
    "stereo file PAIR (.mpo, .jps with the right eye's view on its left half, or a spatial\n"
    "photo: a HEIC file whose stereo group names the two eyes) gives both views; named as LEFT\n"
    "or RIGHT, a stereo file gives the view of that side. Prints the size written (of each\n"
    "view for a wiggle, a spatial photo or an .mpo OUTPUT) and the corrections as composing\n"
    "left them, for example:\n"
    "5x8 red_x=0 red_y=0 cyan_x=3 cyan_y=0\n"
    "On a terminal, standard error shows the stage a long pair is in.\n"
    "\n"
    "Options, anywhere after 'compose' ('--red-x=N' works too, '--' ends the options):\n"
    "  --red-x N    shift the red layer N pixels right (negative: left)\n"
    "  --red-y N    shift the red layer N pixels down (negative: up)\n"
    "  --cyan-x N   shift the cyan layer N pixels right (negative: left)\n"
    "  --cyan-y N   shift the cyan layer N pixels down (negative: up)\n"
    "  --method NAME  how the colours are mixed: colour (the default: red of the left picture,\n"
    "               green and blue of the right), half-colour, grey, optimised or dubois (the\n"
    "               US spellings color, half-color, gray and optimized work too)\n"
    "  --quality N  JPEG quality from 1 to 100 (default 92), for a .jpg or .jpeg OUTPUT (and\n"
    "               a .webp or .heic one, and the pictures of an .mpo)\n"
    "  --glasses NAME  the glasses the anaglyph is for: red-cyan (the default), green-magenta\n"
    "               (left eye green) or amber-blue (left eye amber); optimised is for\n"
    "               red-cyan only\n"
    "  --layout NAME  anaglyph (the default); side-by-side (the two lined-up views next to\n"
    "               each other, left eye on the left), cross-eyed (left eye on the right),\n"
    "               over-under (left eye on top), in OUTPUT's format; for 3D TVs and\n"
    "               headsets half-side-by-side and half-over-under (each eye squeezed to\n"
    "               half its width or height, two pixels averaged into one); for passive\n"
    "               3D monitors rows, columns or checkerboard (the eyes taking alternate\n"
    "               rows, columns or pixels, left eye first); wiggle, the two views\n"
    "               in turn as an endlessly looping animation, OUTPUT .gif or .webp; or\n"
    "               spatial, the two views as a spatial photo that headsets show in\n"
    "               depth, OUTPUT .heic or .heif\n"
    "  --wiggle-ms N  how long each wiggle frame shows, 10 to 60000 ms (default 150)\n"
    "  --max-side N  shrink OUTPUT so that its longer side is at most N pixels (each view's,\n"
    "               for a wiggle or an .mpo OUTPUT), each pixel the mean of the area it\n"
    "               covers; a picture within N is written as it is\n"
    "  --auto       align the pair first, as 'plexa-cli align' does, and compose with its\n"
    "               corrections (not with the four options above), the right picture turned,\n"
    "               scaled and keystoned as it needs; a warning on standard error tells when\n"
    "               nothing matched or the scene is too deep to view comfortably\n"
    "  --match-colours  match the right picture's levels to the left one's, channel by\n"
    "               channel, over the area both views share, before composing: two cameras\n"
    "               (or two shots) that differ in exposure or white balance then agree\n"
    "  -h, --help   show this help\n"
    "\n"
    "The result is cropped to where both layers have pixels. When both corrections of an axis\n"
    "lie on the same side of zero and the cyan one is farther out, the red one is taken off\n"
    "both: the printed corrections then line the layers up the same way, and composing again\n"
    "with them gives a larger result. Pictures may differ in width (the narrower one's\n"
    "missing columns come out black) but not in height.\n"
    "\n"
    "Exit status: 0 done, 1 error (OUTPUT is left as it was), 2 wrong usage.\n";

inline constexpr const char* align_usage =
    "Usage: plexa-cli align LEFT RIGHT\n"
    "       plexa-cli align PAIR\n"
    "\n"
    "Finds the corrections that align a pair and prints them on one line, for example:\n"
    "  red_x=0 red_y=0 cyan_x=-12 cyan_y=0 angle=0.512 scale=1.00230 keystone_x=0.00120\n"
    "  keystone_y=-0.00040 row_offset=3.25 lens=0.0000 nearest=0.00% farthest=2.40%\n"
    "The shifts come first. angle (degrees, clockwise), scale, keystone_x, keystone_y and\n"
    "row_offset (pixels, downwards) are how the right picture is resampled so that every detail\n"
    "lies on the same row as in the left one: turned and scaled about its middle, with the\n"
    "keystone of cameras turned towards or tilted against each other taken out (per half the\n"
    "picture's width), then moved. lens is the radial distortion of both lenses, taken out of\n"
    "both pictures first when it bends rows apart: what a lens shows at distance r from the\n"
    "middle (in half widths) lies at r / (1 - lens r^2); positive for barrel distortion. A pair\n"
    "that needs only shifts prints angle=0.000 scale=1.00000 keystone_x=0.00000\n"
    "keystone_y=0.00000 row_offset=0.00 lens=0.0000, and its rows are lined up by cyan_y.\n"
    "Where the camera also rose, dropped or came nearer between two shots taken by hand, the\n"
    "left picture is turned too: left= then follows lens, the first eight numbers of the 3 x 3\n"
    "map of its straightened pixels, row by row.\n"
    "'compose --auto' and 'batch --auto' apply all of it, cropping to the area both views\n"
    "share. The shifts put the nearest part of the scene (smooth surfaces\n"
    "included, and first what the picture's edges cut) at the picture's frame, so that\n"
    "everything else lies behind it. nearest and farthest are the parallax of the nearest and\n"
    "the farthest parts as composed, in per cent of the width (? when unknown); past 3.3 % apart\n"
    "a warning says the scene is too deep to view comfortably. Only the cyan layer moves.\n"
    "PAIR is a stereo file (.mpo, .jps, a spatial photo); as LEFT or RIGHT a stereo file gives the view of that\n"
    "side.\n"
    "\n"
    "When nothing matches between the views (a flat or unrelated pair), or the views show the\n"
    "same scene from places too far apart to be lined up, the corrections are 0 and a warning\n"
    "says so on standard error.\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this help\n"
    "\n"
    "Exit status: 0 done (also with a warning), 1 error, 2 wrong usage.\n";

inline constexpr const char* try_help = "Try 'plexa-cli --help' for more information.";
inline constexpr const char* try_compose_help =
    "Try 'plexa-cli compose --help' for more information.";
inline constexpr const char* try_align_help = "Try 'plexa-cli align --help' for more information.";

inline constexpr const char* missing_command = "no command given";
inline constexpr const char* unknown_command = "unknown command '%s'";
inline constexpr const char* unknown_option = "unknown option '%s'";
inline constexpr const char* missing_value = "option '%s' needs a value";
inline constexpr const char* unexpected_value = "option '%s' takes no value";
inline constexpr const char* not_a_number = "'%s' is not a whole number from -2147483648 to "
                                            "2147483647";
inline constexpr const char* unknown_method =
    "unknown colour method '%s'; the methods are colour, half-colour, grey, optimised and dubois";
inline constexpr const char* unknown_glasses =
    "unknown glasses '%s'; the glasses are red-cyan, green-magenta and amber-blue";
inline constexpr const char* unknown_layout =
    "unknown layout '%s'; the layouts are anaglyph, side-by-side, cross-eyed, over-under, "
    "half-side-by-side, half-over-under, rows, columns, checkerboard, wiggle and spatial";
inline constexpr const char* bad_wiggle_ms =
    "--wiggle-ms needs a whole number of milliseconds from 10 to 60000, not '%s'";
inline constexpr const char* method_not_for_glasses =
    "the colour method %s is made for red-cyan glasses only, not for %s";
inline constexpr const char* wiggle_ms_without_wiggle = "--wiggle-ms is for --layout wiggle";
inline constexpr const char* wiggle_needs_animation =
    "a wiggle is an animation: name OUTPUT .gif or .webp, not '%s'";
inline constexpr const char* spatial_needs_heic =
    "a spatial photo is a HEIC file: name OUTPUT .heic or .heif, not '%s'";
inline constexpr const char* mpo_takes_no_layout =
    "an .mpo file holds the two views themselves; leave out --layout %s";
inline constexpr const char* bad_max_side =
    "--max-side needs a whole number of pixels from 1 to 2147483647, not '%s'";
inline constexpr const char* bad_quality = "--quality needs a whole number from 1 to 100, not '%s'";
// The stages of a pair on the progress bar of `compose`.
inline constexpr const char* stage_reading = "reading";
inline constexpr const char* stage_aligning = "aligning";
inline constexpr const char* stage_composing = "composing";
inline constexpr const char* stage_writing = "writing %s";
inline constexpr const char* compose_arguments =
    "compose needs LEFT, RIGHT and OUTPUT, or a stereo file (.mpo, .jps, a spatial photo) and "
    "OUTPUT";
inline constexpr const char* align_arguments =
    "align needs LEFT and RIGHT, or a stereo file (.mpo, .jps, a spatial photo)";
inline constexpr const char* auto_with_corrections =
    "--auto finds the corrections itself; leave out --red-x, --red-y, --cyan-x and --cyan-y";
inline constexpr const char* unexpected_argument = "unexpected argument '%s'";
inline constexpr const char* corrections_too_far_apart =
    "Integer overflow: the corrections %s lie too far apart on one axis to compose";

} // namespace plexa::cli::messages
