#include "window_rules/settings_file.h"

#include "platform/core/ini_file.h"

namespace plexa {

namespace {

constexpr const char* section = "main";

} // namespace

stored_settings read_settings(const ini_file& file) {
    stored_settings stored;
    stored.load_path = file.find_string(section, "load_path");
    stored.monitor = file.find_integer(section, "monitor");
    stored.height = file.find_integer(section, "height");
    stored.width = file.find_integer(section, "width");
    stored.left = file.find_integer(section, "left");
    stored.top = file.find_integer(section, "top");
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
