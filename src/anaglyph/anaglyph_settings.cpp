#include "anaglyph/anaglyph_form.h"

namespace plexa {

// Until the settings file is wired in, every start uses the designed place and the load folder
// from the command line.

void Tanaglyph_form::load_settings() {}

void Tanaglyph_form::save_settings() {}

} // namespace plexa
