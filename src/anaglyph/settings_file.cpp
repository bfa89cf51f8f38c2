#include "anaglyph/settings_file.h"

#include "platform/core/ini_file.h"

namespace plexa {

namespace {

constexpr const char* section = "main";

// ini_file answers with a fallback only. No stored value holds a line break, so that fallback
// tells a missing string apart; for an integer, two different fallbacks do.
std::optional<std::string> stored_string(const ini_file& file, const char* key) {
    const std::string missing = "\n";
    auto value = file.read_string(section, key, missing);
    if (value == missing) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> stored_integer(const ini_file& file, const char* key) {
    const std::int32_t value = file.read_integer(section, key, 0);
    if (value == 0 && file.read_integer(section, key, 1) == 1) {
        return std::nullopt;
    }
    return value;
}

} // namespace

stored_settings read_settings(const ini_file& file) {
    stored_settings stored;
    stored.load_path = stored_string(file, "load_path");
    stored.monitor = stored_integer(file, "monitor");
    stored.height = stored_integer(file, "height");
    stored.width = stored_integer(file, "width");
    stored.left = stored_integer(file, "left");
    stored.top = stored_integer(file, "top");
    stored.maximised = file.read_bool(section, "maximised", false);
    return stored;
}

void write_settings(ini_file& file, const settings_to_save& settings) {
    file.write_string(section, "load_path", settings.load_path);
    file.write_integer(section, "monitor", settings.monitor);
    if (settings.geometry) {
        file.write_integer(section, "height", settings.geometry->height);
        file.write_integer(section, "width", settings.geometry->width);
        file.write_integer(section, "left", settings.geometry->left);
        file.write_integer(section, "top", settings.geometry->top);
    }
    file.write_bool(section, "maximised", settings.maximised);
}

} // namespace plexa
