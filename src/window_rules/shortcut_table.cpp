#include "window_rules/shortcut_table.h"

namespace plexa {

namespace {

// The four arrows of one layer, by `pixels`, with `modifiers` ("Ctrl+", "Shift+", ...).
std::vector<key_binding> arrows(const std::string& modifiers, bool red, std::int32_t pixels) {
    using c = window_command;
    return {{modifiers + "Left", red ? c::red_left : c::cyan_left, pixels},
            {modifiers + "Right", red ? c::red_right : c::cyan_right, pixels},
            {modifiers + "Up", red ? c::red_up : c::cyan_up, pixels},
            {modifiers + "Down", red ? c::red_down : c::cyan_down, pixels}};
}

std::vector<key_binding> joined(std::vector<key_binding> first,
                                const std::vector<key_binding>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<shortcut_row> make_table() {
    using c = window_command;
    return {
        {"Arrow keys", "Move the cyan layer (right picture) one pixel", arrows("", false, 1)},
        {"Ctrl+Arrow keys", "Move the red layer (left picture) one pixel",
         arrows("Ctrl+", true, 1)},
        {"Shift+Arrow keys, Ctrl+Shift+Arrow keys", "The same, ten pixels at once",
         joined(arrows("Shift+", false, 10), arrows("Ctrl+Shift+", true, 10))},
        {"Ctrl+L", "Left: load the left picture", {{"Ctrl+L", c::load_left}}},
        {"Ctrl+R", "Right: load the right picture", {{"Ctrl+R", c::load_right}}},
        {"S", "Swap the two pictures", {{"S", c::swap}}},
        {"Return, Space",
         "Create the anaglyph",
         {{"Return", c::create}, {"Enter", c::create}, {"Space", c::create}}},
        {"Ctrl+E", "Export the anaglyph", {{"Ctrl+E", c::export_anaglyph}}},
        {"Home", "Reset both layers", {{"Home", c::reset}}},
        {"A",
         "Align the pair: line its rows up and set its nearest part at the window",
         {{"A", c::align}}},
        {"M", "Colour method: the next one", {{"M", c::next_method}}},
        {"G", "Glasses: the next kind", {{"G", c::next_glasses}}},
        {"V", "View as: the next layout", {{"V", c::next_layout}}},
        {"Ctrl+B", "Mode: batch mode on or off", {{"Ctrl+B", c::mode}}},
        {"+, Ctrl+wheel up",
         "Zoom in (about the mouse pointer over the preview)",
         {{"+", c::zoom_in}, {"=", c::zoom_in}, {"Ctrl++", c::zoom_in}, {"Ctrl+=", c::zoom_in}}},
        {"-, Ctrl+wheel down", "Zoom out", {{"-", c::zoom_out}, {"Ctrl+-", c::zoom_out}}},
        {"0", "Fit the anaglyph into the preview", {{"0", c::zoom_fit}, {"Ctrl+0", c::zoom_fit}}},
        {"1",
         "100 %: one picture pixel per screen pixel",
         {{"1", c::zoom_actual}, {"Ctrl+1", c::zoom_actual}}},
        {"Double-click", "On the preview: Fit or 100 %", {}},
        {"Drag", "On the preview: move a zoomed anaglyph", {}},
        {"F1", "This list of keys", {{"F1", c::help}}},
        {"Esc",
         "Stop the loading, Align or composing under way (an export finishes its file)",
         {{"Esc", c::cancel}}},
        {"Ctrl+Q", "Close Plexa", {{"Ctrl+Q", c::close}}},
    };
}

} // namespace

const std::vector<shortcut_row>& shortcut_table() {
    static const std::vector<shortcut_row> table = make_table();
    return table;
}

std::string first_key_of(window_command command) {
    for (const shortcut_row& row : shortcut_table()) {
        for (const key_binding& binding : row.bindings) {
            if (binding.command == command) {
                return binding.key;
            }
        }
    }
    return {};
}

std::string shortcut_help_text() {
    std::string text;
    for (const shortcut_row& row : shortcut_table()) {
        if (!text.empty()) {
            text += '\n';
        }
        text += row.keys + ": " + row.description;
    }
    return text;
}

std::string shortcut_markdown_table() {
    std::string text = "| Keys | Command |\n|---|---|\n";
    for (const shortcut_row& row : shortcut_table()) {
        text += "| " + row.keys + " | " + row.description + " |\n";
    }
    return text;
}

} // namespace plexa
