#include "window_rules/stored_options.h"

#include "platform/core/ini_file.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

namespace plexa {

namespace {

constexpr const char* batch_section = "batch";
constexpr const char* anaglyph_section = "anaglyph";
constexpr const char* view_section = "view";
constexpr const char* export_section = "export";

constexpr std::array<std::int32_t, 3> offered_sides = {3840, 1920, 1280};

} // namespace

batch_options read_batch_options(const ini_file& file) {
    batch_options options;
    options.align_each_pair = file.read_bool(batch_section, "align", options.align_each_pair);
    if (const auto megabytes = file.find_integer(batch_section, "memory_mb");
        megabytes && *megabytes > 0) {
        options.memory_mb = *megabytes;
    }
    return options;
}

void write_batch_options(ini_file& file, const batch_options& options) {
    file.write_bool(batch_section, "align", options.align_each_pair);
}

anaglyph_options read_anaglyph_options(const ini_file& file) {
    anaglyph_options options;
    if (const auto name = file.find_string(anaglyph_section, "method")) {
        options.method = colour_method_from_name(*name).value_or(options.method);
    }
    if (const auto quality = file.find_integer(anaglyph_section, "jpeg_quality");
        quality && is_jpeg_quality(*quality)) {
        options.jpeg_quality = *quality;
    }
    options.match_colours = file.read_bool(anaglyph_section, "match_colours", false);
    return options;
}

void write_anaglyph_options(ini_file& file, const anaglyph_options& options) {
    const bool section_there = file.find_string(anaglyph_section, "method") ||
                               file.find_string(anaglyph_section, "jpeg_quality") ||
                               file.find_string(anaglyph_section, "match_colours");
    if (options == anaglyph_options{} && !section_there) {
        return;
    }
    file.write_string(anaglyph_section, "method", std::string(colour_method_name(options.method)));
    file.write_integer(anaglyph_section, "jpeg_quality", options.jpeg_quality);
    // A key the file never had stays out of it while it is off.
    if (options.match_colours || file.find_string(anaglyph_section, "match_colours")) {
        file.write_bool(anaglyph_section, "match_colours", options.match_colours);
    }
}

view_options read_view_options(const ini_file& file) {
    view_options options;
    if (const auto name = file.find_string(view_section, "glasses")) {
        options.glasses = glasses_from_name(*name).value_or(options.glasses);
    }
    if (const auto name = file.find_string(view_section, "layout")) {
        options.layout = viewing_layout_from_name(*name).value_or(options.layout);
    }
    if (const auto ms = file.find_integer(view_section, "wiggle_ms");
        ms && *ms >= min_wiggle_ms && *ms <= max_wiggle_ms) {
        options.wiggle_ms = *ms;
    }
    return options;
}

void write_view_options(ini_file& file, const view_options& options) {
    const bool section_there = file.find_string(view_section, "glasses") ||
                               file.find_string(view_section, "layout") ||
                               file.find_string(view_section, "wiggle_ms");
    if (options == view_options{} && !section_there) {
        return;
    }
    file.write_string(view_section, "glasses", std::string(glasses_name(options.glasses)));
    file.write_string(view_section, "layout", std::string(viewing_layout_name(options.layout)));
    file.write_integer(view_section, "wiggle_ms", options.wiggle_ms);
}

export_options read_export_options(const ini_file& file) {
    export_options options;
    if (const auto side = file.find_integer(export_section, "max_side"); side && *side >= 0) {
        options.max_side = *side;
    }
    return options;
}

void write_export_options(ini_file& file, const export_options& options) {
    if (options == export_options{} && !file.find_string(export_section, "max_side")) {
        return;
    }
    file.write_integer(export_section, "max_side", options.max_side);
}

std::vector<std::int32_t> export_size_choices(std::int32_t current) {
    std::vector<std::int32_t> choices(offered_sides.begin(), offered_sides.end());
    if (current > 0 && std::find(choices.begin(), choices.end(), current) == choices.end()) {
        choices.insert(std::upper_bound(choices.begin(), choices.end(), current, std::greater<>()),
                       current);
    }
    choices.insert(choices.begin(), 0);
    return choices;
}

std::string export_size_label(std::int32_t max_side) {
    return max_side <= 0 ? "Full size" : "Longest side " + std::to_string(max_side) + " px";
}

} // namespace plexa
