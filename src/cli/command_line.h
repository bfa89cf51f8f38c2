#pragma once

#include "compose/composer.h"
#include "picture/picture_file.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace plexa::cli {

enum exit_status : int { exit_done = 0, exit_failed = 1, exit_usage = 2 };

// A mistake in how the program was called rather than in what it was asked to do.
class usage_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tells what was wrong and where help is, on `err`; returns exit_usage.
int report_usage_error(std::ostream& err, const usage_error& wrong, const char* hint);

// Reports a failure of the work itself on `err`; returns exit_failed.
int report_failure(std::ostream& err, const std::exception& failure);

// The options of one command, named in full ("--red-x", "-h"), mixed freely with its positional
// arguments. A value follows its option as the next argument or after '='; "--" ends the
// options. Every mistake is a usage_error.
class command_line {
public:
    // `take` receives each value in the order given, so a repeated option ends with the last.
    void add_value_option(const std::string& name, std::function<void(const std::string&)> take);
    void add_integer_option(const std::string& name, std::int32_t& target);
    void add_flag(const std::string& name, bool& target);

    // The positional arguments, in order.
    std::vector<std::string> parse(const std::vector<std::string>& arguments) const;

private:
    struct option {
        std::string name;
        bool takes_value = false;
        std::function<void(const std::string&)> take;
    };

    const option* find(const std::string& name) const;

    std::vector<option> options_;
};

// A signed 32-bit decimal number, all of `text`.
std::int32_t parse_int32(const std::string& text);

// --red-x, --red-y, --cyan-x and --cyan-y, shared by the commands that compose.
void add_correction_options(command_line& options, layer_corrections& corrections);

// --method NAME and --quality N, shared by the commands that write anaglyphs. An unknown method
// and a quality outside 1 to 100 are usage errors.
void add_picture_options(command_line& options, colour_method& method,
                         picture_write_options& write);

// --max-side N, shared by the commands that write pictures: the longest side a written picture
// may have (pair_options::max_side). Anything but a positive whole number is a usage error.
void add_size_option(command_line& options, std::int32_t& max_side);

// --glasses NAME, --layout NAME and --wiggle-ms N, shared by the commands that write anaglyphs.
// An unknown name and a frame time outside 10 to 60000 ms are usage errors.
struct view_choice {
    anaglyph_glasses glasses = anaglyph_glasses::red_cyan;
    viewing_layout layout = viewing_layout::anaglyph;
    bool wiggle_ms_given = false;
};
void add_view_options(command_line& options, view_choice& view, picture_write_options& write);

// The choices that do not go together: a colour method without weights for the glasses, and a
// frame time for anything but a wiggle. Usage errors.
void check_view_choice(colour_method method, const view_choice& view);

// Whether `output` can hold `layout`: a wiggle needs a .gif or .webp name, and an .mpo name
// takes no layout but the anaglyph (it holds the views themselves). Usage errors.
void check_output_for_layout(viewing_layout layout, const std::string& output);

// The positional arguments of a command that takes a pair and then `after` more: LEFT RIGHT, or
// one stereo file standing for both, which comes back named twice. `needs` says what the command
// takes when there are too few.
std::vector<std::string> pair_arguments(const std::vector<std::string>& positional,
                                        std::size_t after, const char* needs);

// --auto finds the corrections itself: given ones beside it are a usage_error.
void check_auto_alone(bool auto_align, const layer_corrections& corrections);

// What aligning a pair had to say (nothing matched, a turn or change of scale), if anything.
void report_warning(std::ostream& err, const std::string& warning);

} // namespace plexa::cli
