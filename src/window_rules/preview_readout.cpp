/*
 * Builds the text of the preview's readout by appending one fact after another to a string. The
 * layer and zoom lines are always there; the others depend on their fields. Each later line brings
 * its own line break in front, so a fact left out leaves no blank line and no break is added at
 * the end.
 */
#include "window_rules/preview_readout.h"

#include <cmath>
#include <cstdio>

namespace plexa {

namespace {

// A share that rounds to zero is shown as zero, never as "-0.0".
double shown_percent(double percent) {
    // The limit is half of the one decimal place that is printed.
    return std::abs(percent) < 0.05 ? 0.0 : percent;
}

std::string layer_line(const char* layer, std::int32_t x, std::int32_t y) {
    return std::string(layer) + "x " + std::to_string(x) + "  y " + std::to_string(y);
}

} // namespace

std::string zoom_text(bool fit, double scale) {
    const double percent = scale * 100;
    char number[32];
    // The unrounded value picks the form, so 9.96 still gets a decimal and reads "10.0 %".
    // Rounding before printing sends halves away from zero: 12.5 becomes 13, where printf alone
    // commonly gives 12.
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
    const pair_resampling& turn = readout.resampling;
    // A default pair_resampling stands for no correction and skips the whole block, the left
    // picture's turn and the lens line included.
    if (turn != pair_resampling{}) {
        char line[160];
        std::snprintf(line, sizeof line, "\nTurn  %.2f\u00b0  size %.2f %%\nKeystone  %.5f  %.5f",
                      turn.rotation_degrees, turn.scale * 100, turn.keystone_x, turn.keystone_y);
        text += line;
        if (turns_left_picture(turn)) {
            // The second shot was taken from higher, lower or nearer: both views are turned.
            std::snprintf(line, sizeof line, "\nLeft  turned %.2f\u00b0", left_turn_degrees(turn, readout.left_picture.width,
                                            readout.left_picture.height));
            text += line;
        }
        // The test is for exactly zero, so a distortion of 0.00002 still gets its line, which
        // reads 0.0000.
        if (turn.lens_distortion != 0) {
            // Barrel lenses (the usual kind) read as positive.
            std::snprintf(line, sizeof line, "\nLenses  %.4f", turn.lens_distortion);
            text += line;
        }
    }
    if (readout.depth.known) {
        char line[96];
        std::snprintf(line, sizeof line, "\nDepth  %.1f %% to %.1f %% of the width%s",
                      shown_percent(readout.depth.nearest_percent()),
                      shown_percent(readout.depth.farthest_percent()),
                      readout.depth.too_deep() ? ", too deep" : "");
        text += line;
    }
    if (readout.colours_matched) {
        text += "\nColours  matched";
    }
    if (readout.export_max_side > 0) {
        text += "\nExport  at most " + std::to_string(readout.export_max_side) + " px";
    }
    // The status and busy texts carry no label, so they must be readable as they come.
    if (!readout.status.empty()) {
        text += '\n' + readout.status;
    }
    if (!readout.busy.empty()) {
        text += '\n' + readout.busy;
    }
    return text;
}

} // namespace plexa
