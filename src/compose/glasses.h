#pragma once

#include "compose/colour_method.h"

#include <array>
#include <optional>
#include <string_view>

namespace plexa {

// The anaglyph glasses a picture is made for, named left eye's filter first. Red/cyan is what
// Plexa always made; the others see the left picture through green or amber.
enum class anaglyph_glasses { red_cyan, green_magenta, amber_blue };

inline constexpr std::array<anaglyph_glasses, 3> all_glasses = {
    anaglyph_glasses::red_cyan, anaglyph_glasses::green_magenta, anaglyph_glasses::amber_blue};

// "red-cyan", "green-magenta", "amber-blue": the command line's and the settings file's names.
std::string_view glasses_name(anaglyph_glasses kind);

// The glasses a name stands for, regardless of case; "red/cyan" and the like are taken too.
std::optional<anaglyph_glasses> glasses_from_name(std::string_view name);

// "Red/cyan", "Green/magenta", "Amber/blue": what a menu or the readout shows.
std::string_view glasses_label(anaglyph_glasses kind);

// The glasses after `kind` in all_glasses, the first after the last.
anaglyph_glasses next_glasses(anaglyph_glasses kind);

// Whether `method` has weights for `kind`: Optimised is worked out for red/cyan glasses alone.
bool method_fits_glasses(colour_method method, anaglyph_glasses kind);

// The method after `method` in colour_methods that fits `kind`, for a key that cycles them.
colour_method next_colour_method(colour_method method, anaglyph_glasses kind);

} // namespace plexa
