#pragma once

#include "align/pair_alignment.h"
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
    // Shown only when Align found something to correct, and a depth.
    pair_resampling resampling{};
    depth_budget depth{};
    // The longest side Export writes, when it shrinks; 0 for full size, not shown.
    std::int32_t export_max_side = 0;
    // What the window is busy with (an Export being written), last.
    std::string busy{};
    // The right picture's levels matched to the left one's: "Colours  matched", after the depth.
    bool colours_matched = false;
    // The left picture's size, which says where the middle that its own turn is told at lies.
    picture_size left_picture{};
};

// The zoom as the readout and the menus name it: "100 %", "Fit 12 %", "6.3 %" below ten.
std::string zoom_text(bool fit, double scale);

// One fact a line, without a final line break:
//   Red   x 0  y 0
//   Cyan  x 3  y -1
//   Zoom  100 %
//   Turn  0.52°  size 100.23 %
//   Keystone  0.00120  -0.00040
//   Depth  0.0 % to 2.4 % of the width
//   Colours  matched
//   Export  at most 1920 px
std::string preview_readout_text(const preview_readout& readout);

} // namespace plexa
