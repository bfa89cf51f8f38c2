#include "compose/colour_method.h"

#include "compose/choice_names.h"

#include <algorithm>
#include <cstddef>

namespace plexa {

namespace {

constexpr std::array<choice_names<colour_method>, colour_methods.size()> names = {{
    {colour_method::colour, "colour", "color", "Colour"},
    {colour_method::half_colour, "half-colour", "half-color", "Half colour"},
    {colour_method::grey, "grey", "gray", "Grey"},
    {colour_method::optimised, "optimised", "optimized", "Optimised"},
    {colour_method::dubois, "dubois", "dubois", "Dubois"},
}};

} // namespace

std::string_view colour_method_name(colour_method method) {
    return names_of(names, method).name;
}

std::optional<colour_method> colour_method_from_name(std::string_view name) {
    return choice_from_name<colour_method>(names, name);
}

std::string_view colour_method_label(colour_method method) {
    return names_of(names, method).label;
}

colour_method next_colour_method(colour_method method) {
    return next_choice(colour_methods, method);
}

} // namespace plexa
