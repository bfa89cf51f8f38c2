#include "window_rules/preview_readout.h"

#include <cmath>
#include <cstdio>

namespace plexa {

namespace {

std::string layer_line(const char* layer, std::int32_t x, std::int32_t y) {
    return std::string(layer) + "x " + std::to_string(x) + "  y " + std::to_string(y);
}

} // namespace

std::string zoom_text(bool fit, double scale) {
    const double percent = scale * 100;
    char number[32];
    if (percent < 10) {
        std::snprintf(number, sizeof number, "%.1f %%", std::round(percent * 10) / 10);
    } else {
        std::snprintf(number, sizeof number, "%.0f %%", std::round(percent));
    }
    return fit ? std::string("Fit ") + number : std::string(number);
}

std::string preview_readout_text(const preview_readout& readout) {
    const layer_corrections& c = readout.corrections;
    std::string text = layer_line("Red   ", c.red_x_correction, c.red_y_correction);
    text += '\n' + layer_line("Cyan  ", c.cyan_x_correction, c.cyan_y_correction);
    text += "\nZoom  " + zoom_text(readout.fit, readout.scale);
    if (!readout.colour_method.empty()) {
        text += "\nMethod  " + readout.colour_method;
    }
    if (!readout.glasses.empty()) {
        text += "\nGlasses  " + readout.glasses;
    }
    if (!readout.layout.empty()) {
        text += "\nView  " + readout.layout;
    }
    if (!readout.status.empty()) {
        text += '\n' + readout.status;
    }
    return text;
}

} // namespace plexa
