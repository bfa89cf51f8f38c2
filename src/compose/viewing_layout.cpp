#include "compose/viewing_layout.h"

#include "compose/choice_names.h"

namespace plexa {

namespace {

constexpr std::array<choice_names<viewing_layout>, viewing_layouts.size()> names = {{
    {viewing_layout::anaglyph, "anaglyph", "anaglyph", "Anaglyph"},
    {viewing_layout::side_by_side, "side-by-side", "parallel", "Side by side"},
    {viewing_layout::cross_eyed, "cross-eyed", "crossed", "Cross-eyed"},
    {viewing_layout::over_under, "over-under", "above-below", "Over and under"},
    {viewing_layout::wiggle, "wiggle", "wiggle", "Wiggle"},
    {viewing_layout::half_side_by_side, "half-side-by-side", "half-sbs", "Half side by side"},
    {viewing_layout::half_over_under, "half-over-under", "half-ou", "Half over and under"},
    {viewing_layout::rows, "rows", "row-interleaved", "Alternate rows"},
    {viewing_layout::columns, "columns", "column-interleaved", "Alternate columns"},
    {viewing_layout::checkerboard, "checkerboard", "checkered", "Checkerboard"},
    {viewing_layout::spatial, "spatial", "spatial-photo", "Spatial photo"},
}};

} // namespace

std::string_view viewing_layout_name(viewing_layout layout) {
    return names_of(names, layout).name;
}

std::optional<viewing_layout> viewing_layout_from_name(std::string_view name) {
    return choice_from_name<viewing_layout>(names, name);
}

std::string_view viewing_layout_label(viewing_layout layout) {
    return names_of(names, layout).label;
}

bool interleaves_views(viewing_layout layout) {
    return layout == viewing_layout::rows || layout == viewing_layout::columns ||
           layout == viewing_layout::checkerboard;
}

viewing_layout next_viewing_layout(viewing_layout layout) {
    return next_choice(viewing_layouts, layout);
}

} // namespace plexa
