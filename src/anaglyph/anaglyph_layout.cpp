#include "anaglyph/anaglyph_form.h"

namespace plexa {

// Until the layout arithmetic is wired in, the window keeps its designed layout and takes every
// size.

void Tanaglyph_form::resize_form() {}

void Tanaglyph_form::set_mode(bool) {}

void Tanaglyph_form::FormResize() {}

bool Tanaglyph_form::FormCanResize(int&, int&) {
    return true;
}

void Tanaglyph_form::mode_buttonClick() {}

} // namespace plexa
