#include "compose/glasses.h"

#include "compose/choice_names.h"

namespace plexa {

namespace {

constexpr std::array<choice_names<anaglyph_glasses>, all_glasses.size()> names = {{
    {anaglyph_glasses::red_cyan, "red-cyan", "red/cyan", "Red/cyan"},
    {anaglyph_glasses::green_magenta, "green-magenta", "green/magenta", "Green/magenta"},
    {anaglyph_glasses::amber_blue, "amber-blue", "amber/blue", "Amber/blue"},
}};

} // namespace

std::string_view glasses_name(anaglyph_glasses kind) {
    return names_of(names, kind).name;
}

std::optional<anaglyph_glasses> glasses_from_name(std::string_view name) {
    return choice_from_name<anaglyph_glasses>(names, name);
}

std::string_view glasses_label(anaglyph_glasses kind) {
    return names_of(names, kind).label;
}

anaglyph_glasses next_glasses(anaglyph_glasses kind) {
    return next_choice(all_glasses, kind);
}

bool method_fits_glasses(colour_method method, anaglyph_glasses kind) {
    return method != colour_method::optimised || kind == anaglyph_glasses::red_cyan;
}

colour_method next_colour_method(colour_method method, anaglyph_glasses kind) {
    colour_method next = next_colour_method(method);
    while (!method_fits_glasses(next, kind)) {
        next = next_colour_method(next);
    }
    return next;
}

} // namespace plexa
