#include "window_rules/preview_readout.h"

#include <gtest/gtest.h>

#include <vector>

namespace plexa {
namespace {

TEST(preview_readout, tells_the_corrections_the_zoom_and_what_is_set) {
    struct readout_case {
        preview_readout readout;
        const char* text;
    };
    const std::vector<readout_case> cases = {
        {{{0, 0, 0, 0}, true, 0.115, "", ""}, "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  Fit 12 %"},
        {{{-2, 5, 3, -1}, false, 1.0, "", ""}, "Red   x -2  y 5\nCyan  x 3  y -1\nZoom  100 %"},
        {{{0, 0, 0, 0}, false, 1.0 / 16, "", ""}, "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  6.3 %"},
        {{{0, 0, 0, 0}, false, 32.0, "Colour", "Composing"},
         "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  3200 %\nMethod  Colour\nComposing"},
        // After Align: what the right picture was corrected by, and the scene's depth.
        {{{0, 0, 4, 0}, false, 1.0, "", "", "", "", {-1.234, 1.0123, 0.0175, -0.0002, 3.5},
          {true, 0, 50, 2000}},
         "Red   x 0  y 0\nCyan  x 4  y 0\nZoom  100 %\nTurn  -1.23\u00b0  size 101.23 %\n"
         "Keystone  0.01750  -0.00020\nDepth  0.0 % to 2.5 % of the width"},
        // Lenses that bent the rows were straightened too.
        {{{0, 0, 0, 0}, false, 1.0, "", "", "", "", {0.2, 1, 0, 0, 0, 0.0931}},
         "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  100 %\nTurn  0.20\u00b0  size 100.00 %\n"
         "Keystone  0.00000  0.00000\nLenses  0.0931"},
        // The camera stepped between two shots: the left picture was turned too, by 5.71
        // degrees clockwise at its middle, where its map has no perspective.
        {[] {
             preview_readout turned{{0, 0, 0, 0}, false, 1.0, "", ""};
             turned.resampling = {6, 1, 0, 0, 0, 0, {1, -0.1, 0, 0.1, 1, 0, 0, 0, 1}};
             turned.left_picture = {800, 600};
             return turned;
         }(),
         "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  100 %\nTurn  6.00\u00b0  size 100.00 %\n"
         "Keystone  0.00000  0.00000\nLeft  turned 5.71\u00b0"},
        {{{0, 0, 0, 0}, false, 1.0, "", "Too deep", "", "", {}, {true, -0.5, 80, 2000}},
         "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  100 %\n"
         "Depth  0.0 % to 4.0 % of the width, too deep\nToo deep"},
        {{{0, 0, 0, 0}, true, 0.5, "Dubois", "No match", "Amber/blue", "Anaglyph"},
         "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  Fit 50 %\nMethod  Dubois\nGlasses  Amber/blue\n"
         "View  Anaglyph\nNo match"},
        {{{0, 0, 0, 0}, false, 1.0, "", "", "", "Wiggle"},
         "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  100 %\nView  Wiggle"},
        // Colours matched, after the depth.
        {{{0, 0, 0, 0}, false, 1.0, "", "", "", "", {}, {true, 0, 50, 2000}, 1920, "", true},
         "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  100 %\nDepth  0.0 % to 2.5 % of the width\n"
         "Colours  matched\nExport  at most 1920 px"},
        // A limit on what Export writes, and what the window is busy with, last.
        {{{0, 0, 0, 0}, false, 1.0, "", "No match", "", "Wiggle", {}, {}, 1920,
          "Writing w.gif\u2026"},
         "Red   x 0  y 0\nCyan  x 0  y 0\nZoom  100 %\nView  Wiggle\nExport  at most 1920 px\n"
         "No match\nWriting w.gif\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preview_readout_text(c.readout), c.text);
    }
}

} // namespace
} // namespace plexa
