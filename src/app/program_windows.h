#pragma once

#include <memory>

namespace plexa {

class Tanaglyph_form;
class Tfiles_form;

// The program's two windows from start to end, and what they share: the batch record table.
// Neither window reaches into the other; each gets what it needs of the other from here.

// The windows while they exist, for the program and its tests; null otherwise.
extern Tanaglyph_form* anaglyph_form;
extern Tfiles_form* files_form;

// Creates the main window anaglyph_form (its FormCreate runs inside; being first, it is the
// window whose close ends the program), then the pairing dialog files_form, hidden. A caller
// may hand in the main window to use, built but not yet created.
void create_windows(std::unique_ptr<Tanaglyph_form> main_window = nullptr);

// Destroys the windows in the reverse order: the pairing dialog, then the main window, hidden
// before its FormDestroy runs; last the record table and the unit's globals are released.
void destroy_windows();

// Shows the main window; what the command line's --open names is opened in it as the first
// thing the event loop does, so that the window is on show behind any error box.
void show_main_window();

// The whole run on the caller's QApplication: title, windows, message loop until a quit
// request, then the windows' end. Returns the loop's exit code.
int run_program();

} // namespace plexa
