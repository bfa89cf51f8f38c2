#pragma once

#include "compose/composer.h"

#include <string>

namespace plexa {

// What the readout in the large preview's corner tells. A field left empty is not shown, so a
// new fact is one more field and one more line in preview_readout_text.
struct preview_readout {
    layer_corrections corrections; // as the composer will use them, rebase included
    bool fit = true;
    double scale = 1.0; // device pixels per picture pixel as shown
    std::string colour_method;
    std::string status;
    std::string glasses{}; // before the status line, like the method
    std::string layout{};
};

// The zoom as the readout and the menus name it: "100 %", "Fit 12 %", "6.3 %" below ten.
std::string zoom_text(bool fit, double scale);

// One fact a line, without a final line break:
//   Red   x 0  y 0
//   Cyan  x 3  y -1
//   Zoom  100 %
std::string preview_readout_text(const preview_readout& readout);

} // namespace plexa
