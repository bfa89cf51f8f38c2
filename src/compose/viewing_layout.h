#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace plexa {

// How the two lined-up views are shown: mixed into an anaglyph; next to each other, left eye on
// the left (parallel free viewing) or on the right (crossed eyes); the left one over the right
// one; or taking turns in a looping animation. The rest are the frame formats 3D screens take:
// side by side or over and under with each eye squeezed to half its width or height (3D TVs,
// headsets' cinema modes), or the eyes taking alternate rows, columns or pixels (passive,
// polarised monitors), the left eye on the first one. A spatial photo keeps the views as they
// are, shown side by side.
enum class viewing_layout {
    anaglyph,
    side_by_side,
    cross_eyed,
    over_under,
    wiggle,
    half_side_by_side,
    half_over_under,
    rows,
    columns,
    checkerboard,
    spatial
};

inline constexpr std::array<viewing_layout, 11> viewing_layouts = {
    viewing_layout::anaglyph,        viewing_layout::side_by_side,
    viewing_layout::cross_eyed,      viewing_layout::over_under,
    viewing_layout::wiggle,          viewing_layout::half_side_by_side,
    viewing_layout::half_over_under, viewing_layout::rows,
    viewing_layout::columns,         viewing_layout::checkerboard,
    viewing_layout::spatial};

// "anaglyph", "side-by-side", "cross-eyed", "over-under", "wiggle", "half-side-by-side",
// "half-over-under", "rows", "columns", "checkerboard", "spatial".
std::string_view viewing_layout_name(viewing_layout layout);

// The layout a name stands for, regardless of case ("parallel" for side by side, "crossed" for
// cross-eyed, "above-below" for over and under, "half-sbs" and "half-ou" for the squeezed ones,
// "row-interleaved", "column-interleaved" and "checkered" are taken too).
std::optional<viewing_layout> viewing_layout_from_name(std::string_view name);

// "Anaglyph", "Side by side", "Cross-eyed", "Over and under", "Wiggle", "Half side by side",
// "Half over and under", "Alternate rows", "Alternate columns", "Checkerboard", "Spatial photo".
std::string_view viewing_layout_label(viewing_layout layout);

// Whether each pixel of `layout` is one eye's pixel taken as it is, the eyes alternating by
// rows, columns or pixels: such a picture is as large as one view, and cannot be shrunk as a
// whole without mixing the eyes.
bool interleaves_views(viewing_layout layout);

// The layout after `layout` in viewing_layouts, the first after the last.
viewing_layout next_viewing_layout(viewing_layout layout);

} // namespace plexa
