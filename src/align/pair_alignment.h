#pragma once

#include "compose/composer.h"
#include "picture/bitmap.h"

#include <string>

namespace plexa {

struct alignment_result {
    // Composing with these puts each detail on the same row in both layers and makes the
    // nearest well-matched part of the scene coincide, so that everything else lies behind the
    // window. Only the cyan layer moves: that is also what the composer keeps after a rebase.
    layer_corrections corrections;
    // False when nothing could be matched between the pictures; the corrections are then zero.
    bool matched = false;
    // True when the views also differ by a turn or a change of scale that shifts cannot undo;
    // the corrections are still the best shifts, lining rows up around the middle.
    bool turned_or_scaled = false;
    // The right view against the left one: clockwise turn in degrees, and size (1 when equal).
    double rotation_degrees = 0;
    double scale = 1;
    // How many details agree with the result.
    int supporting_details = 0;
    // For the user: why nothing matched, or the warning about a turn or change of scale;
    // empty otherwise.
    std::string message;
};

// Finds the corrections that align `right` to `left` (pictures of any size). Never fails on
// picture content: empty, flat or unrelated pictures give zero corrections and a message.
alignment_result align_pair(const Bitmap& left, const Bitmap& right);

} // namespace plexa
