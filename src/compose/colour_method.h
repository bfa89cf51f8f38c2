#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace plexa {

// How the two layers' colours become the anaglyph's. `colour` is pure red from the left picture
// and green and blue from the right one; the others trade colour for less rivalry and ghosting.
enum class colour_method { colour, half_colour, grey, optimised, dubois };

// Every method in the order a menu lists them and a shortcut cycles through them.
inline constexpr std::array<colour_method, 5> colour_methods = {
    colour_method::colour, colour_method::half_colour, colour_method::grey,
    colour_method::optimised, colour_method::dubois};

// The name used on the command line and in settings files: "colour", "half-colour", "grey",
// "optimised", "dubois".
std::string_view colour_method_name(colour_method method);

// The method a name stands for, regardless of case; the US spellings "color", "half-color",
// "gray" and "optimized" are taken too. Anything else gives nothing.
std::optional<colour_method> colour_method_from_name(std::string_view name);

// The words a menu or a readout shows: "Colour", "Half colour", "Grey", "Optimised", "Dubois".
std::string_view colour_method_label(colour_method method);

// The method after `method` in colour_methods, the first one after the last.
colour_method next_colour_method(colour_method method);

} // namespace plexa
