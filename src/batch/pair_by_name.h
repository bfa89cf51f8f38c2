#pragma once

#include <string>
#include <vector>

namespace plexa {

// Pictures sorted into stereo pairs by their names: pair i is left[i] with right[i].
struct name_pairing {
    std::vector<std::string> left;
    std::vector<std::string> right;
    std::vector<std::string> unpaired;
};

// Pairs the pictures whose names mark them as a left or a right view: the name before the
// extension ends in "_l"/"_r", "-l"/"-r", ".l"/".r", "_left"/"_right", "-left"/"-right",
// ".left"/".right", or in "l"/"r" right after a digit (IMG0012L.jpg), in any case. A marked
// picture pairs with the one in the same folder whose name differs only in the marker and in
// case ("hall_L.jpg" with "hall_r.JPG", never with "hall-r.jpg" or "hall_right.jpg"). A stereo
// file is a pair by itself, so it stands in both lists. Pairs come in the order of the left
// names, numbers by their value (IMG9 before IMG10); the rest keep the order they came in.
name_pairing pair_by_name(const std::vector<std::string>& paths);

} // namespace plexa
