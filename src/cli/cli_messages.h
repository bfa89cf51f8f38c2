#pragma once

namespace plexa::cli::messages {

inline constexpr const char* program_usage =
    "Usage: plexa-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Makes red/cyan anaglyphs from stereo pairs.\n"
    "\n"
    "Commands:\n"
    "  compose LEFT RIGHT OUTPUT [OPTIONS]  compose one pair into a 24-bit BMP file\n"
    "  compose PAIR OUTPUT [OPTIONS]        the same with a stereo file (.mpo, .jps)\n"
    "  batch LEFT1 RIGHT1 [...] [OPTIONS]   compose many pairs, each beside its left picture,\n"
    "                                       and list them in a set file\n"

    "\n"
    "Run 'plexa-cli COMMAND --help' for the options of a command.\n"
    "Run 'plexa-cli --version' for the version.\n"
    "Exit status: 0 done, 1 error, 2 wrong usage.\n";

inline constexpr const char* compose_usage =
    "Usage: plexa-cli compose LEFT RIGHT OUTPUT [--red-x N] [--red-y N] [--cyan-x N] "
    "[--cyan-y N]\n"
    "       plexa-cli compose PAIR OUTPUT [OPTIONS]\n"

    "\n"
    "Composes a red/cyan anaglyph, red from the LEFT picture and green and blue from the RIGHT\n"
    "one (BMP, JPEG or PNG), and writes it to OUTPUT as an uncompressed 24-bit BMP file\n"
    "whatever its extension. A stereo file PAIR (.mpo, or .jps with the right eye's view on\n"
    "its left half) gives both views; named as LEFT or RIGHT, a stereo file gives the view of\n"
    "that side. Prints the result's size and the corrections as composing left them, for\n"
    "example: 5x8 red_x=0 red_y=0 cyan_x=3 cyan_y=0\n"
    "\n"
    "Options, anywhere after 'compose' ('--red-x=N' works too, '--' ends the options):\n"
    "  --red-x N    shift the red layer N pixels right (negative: left)\n"
    "  --red-y N    shift the red layer N pixels down (negative: up)\n"
    "  --cyan-x N   shift the cyan layer N pixels right (negative: left)\n"
    "  --cyan-y N   shift the cyan layer N pixels down (negative: up)\n"

    "  -h, --help   show this help\n"
    "\n"
    "The result is cropped to where both layers have pixels. When both corrections of an axis\n"
    "lie on the same side of zero and the cyan one is farther out, the red one is taken off\n"
    "both: the printed corrections then line the layers up the same way, and composing again\n"
    "with them gives a larger result. Pictures may differ in width (the narrower one's\n"
    "missing columns come out black) but not in height.\n"
    "\n"
    "Exit status: 0 done, 1 error (OUTPUT is left as it was), 2 wrong usage.\n";

inline constexpr const char* try_help = "Try 'plexa-cli --help' for more information.";
inline constexpr const char* try_compose_help =
    "Try 'plexa-cli compose --help' for more information.";

inline constexpr const char* missing_command = "no command given";
inline constexpr const char* unknown_command = "unknown command '%s'";
inline constexpr const char* unknown_option = "unknown option '%s'";
inline constexpr const char* missing_value = "option '%s' needs a value";
inline constexpr const char* unexpected_value = "option '%s' takes no value";
inline constexpr const char* not_a_number = "'%s' is not a whole number from -2147483648 to "
                                            "2147483647";
inline constexpr const char* compose_arguments =
    "compose needs LEFT, RIGHT and OUTPUT, or a stereo file (.mpo, .jps) and OUTPUT";
inline constexpr const char* unexpected_argument = "unexpected argument '%s'";

} // namespace plexa::cli::messages
