#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace plexa {

// How the two lined-up views are shown: mixed into an anaglyph; next to each other, left eye on
// the left (parallel free viewing) or on the right (crossed eyes); the left one over the right
// one; taking turns in a looping animation; or kept as they are in a spatial photo, which shows
// them side by side.
enum class viewing_layout { anaglyph, side_by_side, cross_eyed, over_under, wiggle, spatial };

inline constexpr std::array<viewing_layout, 6> viewing_layouts = {
    viewing_layout::anaglyph,   viewing_layout::side_by_side, viewing_layout::cross_eyed,
    viewing_layout::over_under, viewing_layout::wiggle,       viewing_layout::spatial};

// "anaglyph", "side-by-side", "cross-eyed", "over-under", "wiggle", "spatial".
std::string_view viewing_layout_name(viewing_layout layout);

// The layout a name stands for, regardless of case ("parallel" for side by side, "crossed" for
// cross-eyed, "above-below" for over and under are taken too).
std::optional<viewing_layout> viewing_layout_from_name(std::string_view name);

// "Anaglyph", "Side by side", "Cross-eyed", "Over and under", "Wiggle", "Spatial photo".
std::string_view viewing_layout_label(viewing_layout layout);

// The layout after `layout` in viewing_layouts, the first after the last.
viewing_layout next_viewing_layout(viewing_layout layout);

} // namespace plexa
