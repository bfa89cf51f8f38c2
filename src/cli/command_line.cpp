#include "cli/command_line.h"

#include "cli/cli_messages.h"
#include "compose/output_kind.h"
#include "platform/core/error.h"
#include "picture/picture_file.h"
#include "platform/core/paths.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <utility>

namespace plexa::cli {

void command_line::add_value_option(const std::string& name,
                                    std::function<void(const std::string&)> take) {
    options_.push_back({name, true, std::move(take)});
}

void command_line::add_integer_option(const std::string& name, std::int32_t& target) {
    add_value_option(name, [&target, name](const std::string& value) {
        try {
            target = parse_int32(value);
        } catch (const usage_error& wrong) {
            throw usage_error(name + ": " + wrong.what());
        }
    });
}

void command_line::add_flag(const std::string& name, bool& target) {
    options_.push_back({name, false, [&target](const std::string&) { target = true; }});
}

const command_line::option* command_line::find(const std::string& name) const {
    for (const option& known : options_) {
        if (known.name == name) {
            return &known;
        }
    }
    return nullptr;
}

std::vector<std::string> command_line::parse(const std::vector<std::string>& arguments) const {
    std::vector<std::string> positional;
    bool options_ended = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // A lone "-" is a name like any other, as is everything after "--".
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const option* known = find(name);
        if (known == nullptr) {
            throw usage_error(format_message(messages::unknown_option, name));
        }
        if (!known->takes_value) {
            if (equals != std::string::npos) {
                throw usage_error(format_message(messages::unexpected_value, name));
            }
            known->take({});
        } else if (equals != std::string::npos) {
            known->take(argument.substr(equals + 1));
        } else if (at + 1 < arguments.size()) {
            // Taken whatever it looks like, so that "--red-x -3" works.
            known->take(arguments[++at]);
        } else {
            throw usage_error(format_message(messages::missing_value, name));
        }
    }
    return positional;
}

std::int32_t parse_int32(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stopped, failure] = std::from_chars(text.data(), end, value);
    if (text.empty() || failure != std::errc() || stopped != end) {
        throw usage_error(format_message(messages::not_a_number, text));
    }
    return value;
}

int report_usage_error(std::ostream& err, const usage_error& wrong, const char* hint) {
    err << "plexa-cli: " << wrong.what() << '\n' << hint << '\n';
    return exit_usage;
}

int report_failure(std::ostream& err, const std::exception& failure) {
    err << "plexa-cli: " << message_with_reason(failure) << '\n';
    return exit_failed;
}

void add_correction_options(command_line& options, layer_corrections& corrections) {
    options.add_integer_option("--red-x", corrections.red_x_correction);
    options.add_integer_option("--red-y", corrections.red_y_correction);
    options.add_integer_option("--cyan-x", corrections.cyan_x_correction);
    options.add_integer_option("--cyan-y", corrections.cyan_y_correction);
}

void add_picture_options(command_line& options, colour_method& method,
                         picture_write_options& write) {
    options.add_value_option("--method", [&method](const std::string& name) {
        const std::optional<colour_method> known = colour_method_from_name(name);
        if (!known) {
            throw usage_error(format_message(messages::unknown_method, name));
        }
        method = *known;
    });
    options.add_value_option("--quality", [&write](const std::string& value) {
        std::int32_t quality = 0;
        try {
            quality = parse_int32(value);
        } catch (const usage_error&) {
            // Not a number at all gets the same message as one out of range.
        }
        if (!is_jpeg_quality(quality)) {
            throw usage_error(format_message(messages::bad_quality, value));
        }
        write.jpeg_quality = quality;
    });
}

void add_size_option(command_line& options, std::int32_t& max_side) {
    options.add_value_option("--max-side", [&max_side](const std::string& value) {
        std::int32_t side = 0;
        try {
            side = parse_int32(value);
        } catch (const usage_error&) {
            // Told below, with what is taken.
        }
        if (side < 1) {
            throw usage_error(format_message(messages::bad_max_side, value));
        }
        max_side = side;
    });
}

void add_view_options(command_line& options, view_choice& view, picture_write_options& write) {
    options.add_value_option("--glasses", [&view](const std::string& name) {
        const std::optional<anaglyph_glasses> known = glasses_from_name(name);
        if (!known) {
            throw usage_error(format_message(messages::unknown_glasses, name));
        }
        view.glasses = *known;
    });
    options.add_value_option("--layout", [&view](const std::string& name) {
        const std::optional<viewing_layout> known = viewing_layout_from_name(name);
        if (!known) {
            throw usage_error(format_message(messages::unknown_layout, name));
        }
        view.layout = *known;
    });
    options.add_value_option("--wiggle-ms", [&view, &write](const std::string& value) {
        std::int32_t ms = 0;
        try {
            ms = parse_int32(value);
        } catch (const usage_error&) {
            // Told below, with the range.
        }
        if (ms < min_wiggle_ms || ms > max_wiggle_ms) {
            throw usage_error(format_message(messages::bad_wiggle_ms, value));
        }
        write.wiggle_frame_ms = ms;
        view.wiggle_ms_given = true;
    });
}

void check_view_choice(colour_method method, const view_choice& view) {
    if (!method_fits_glasses(method, view.glasses)) {
        throw usage_error(
            format_message(messages::method_not_for_glasses, {std::string(colour_method_name(method)),
                                                      std::string(glasses_name(view.glasses))}));
    }
    if (view.wiggle_ms_given && view.layout != viewing_layout::wiggle) {
        throw usage_error(messages::wiggle_ms_without_wiggle);
    }
}

void check_output_for_layout(viewing_layout layout, const std::string& output) {
    output_kind written;
    try {
        written = output_kind_for(output, layout);
    } catch (const output_mismatch& mismatch) {
        throw usage_error(format_message(mismatch.needed() == output_holds::animation
                                             ? messages::wiggle_needs_animation
                                             : messages::spatial_needs_heic,
                                         output));
    }
    if (layout == viewing_layout::wiggle && written.holds != output_holds::animation) {
        throw usage_error(format_message(messages::wiggle_needs_animation, output));
    }
    if (!written.shows_layout && layout != viewing_layout::anaglyph) {
        throw usage_error(format_message(messages::mpo_takes_no_layout,
                                         std::string(viewing_layout_name(layout))));
    }
}

std::vector<std::string> pair_arguments(const std::vector<std::string>& positional,
                                        std::size_t after, const char* needs) {
    if (positional.size() == after + 1 && is_stereo_file(positional[0])) {
        std::vector<std::string> named_twice{positional[0]};
        named_twice.insert(named_twice.end(), positional.begin(), positional.end());
        return named_twice;
    }
    if (positional.size() < after + 2) {
        throw usage_error(needs);
    }
    if (positional.size() > after + 2) {
        throw usage_error(format_message(messages::unexpected_argument, positional[after + 2]));
    }
    return positional;
}

void check_auto_alone(bool auto_align, const layer_corrections& corrections) {
    if (auto_align && corrections != layer_corrections{}) {
        throw usage_error(messages::auto_with_corrections);
    }
}

void report_warning(std::ostream& err, const std::string& warning) {
    if (!warning.empty()) {
        err << "plexa-cli: warning: " << warning << '\n';
    }
}

} // namespace plexa::cli
