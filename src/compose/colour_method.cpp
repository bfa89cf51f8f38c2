#include "compose/colour_method.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace plexa {

namespace {

struct method_names {
    colour_method method;
    std::string_view name;
    std::string_view us_name;
    std::string_view label;
};

constexpr std::array<method_names, colour_methods.size()> names = {{
    {colour_method::colour, "colour", "color", "Colour"},
    {colour_method::half_colour, "half-colour", "half-color", "Half colour"},
    {colour_method::grey, "grey", "gray", "Grey"},
    {colour_method::optimised, "optimised", "optimized", "Optimised"},
    {colour_method::dubois, "dubois", "dubois", "Dubois"},
}};

const method_names& names_of(colour_method method) {
    return *std::find_if(names.begin(), names.end(),
                         [method](const method_names& each) { return each.method == method; });
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

std::string_view colour_method_name(colour_method method) {
    return names_of(method).name;
}

std::optional<colour_method> colour_method_from_name(std::string_view name) {
    for (const method_names& each : names) {
        if (same_ignoring_case(name, each.name) || same_ignoring_case(name, each.us_name)) {
            return each.method;
        }
    }
    return std::nullopt;
}

std::string_view colour_method_label(colour_method method) {
    return names_of(method).label;
}

colour_method next_colour_method(colour_method method) {
    const auto at = std::find(colour_methods.begin(), colour_methods.end(), method);
    const std::size_t index = static_cast<std::size_t>(at - colour_methods.begin());
    return colour_methods[(index + 1) % colour_methods.size()];
}

} // namespace plexa
