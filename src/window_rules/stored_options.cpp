#include "window_rules/stored_options.h"

#include "platform/core/ini_file.h"

#include <string>

namespace plexa {

namespace {

constexpr const char* batch_section = "batch";
constexpr const char* anaglyph_section = "anaglyph";
constexpr const char* view_section = "view";

} // namespace

batch_options read_batch_options(const ini_file& file) {
    batch_options options;
    options.align_each_pair = file.read_bool(batch_section, "align", options.align_each_pair);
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
        quality && *quality >= 1 && *quality <= 100) {
        options.jpeg_quality = *quality;
    }
    return options;
}

void write_anaglyph_options(ini_file& file, const anaglyph_options& options) {
    const bool section_there = file.find_string(anaglyph_section, "method") ||
                               file.find_string(anaglyph_section, "jpeg_quality");
    if (options == anaglyph_options{} && !section_there) {
        return;
    }
    file.write_string(anaglyph_section, "method", std::string(colour_method_name(options.method)));
    file.write_integer(anaglyph_section, "jpeg_quality", options.jpeg_quality);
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

} // namespace plexa
