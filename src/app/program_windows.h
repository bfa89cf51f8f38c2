#pragma once

#include "batch/record_table.h"

#include <memory>
#include <string>

namespace plexa {

class Tanaglyph_form;
class Tfiles_form;

// The program's two windows from start to end, and what they share: the batch record table and
// the program's folder. Neither window reaches into the other; each gets what it needs of the
// other through the link this object connects, which holds references to the windows it owns.
class program_windows {
public:
    // Creates the main window (its FormCreate runs inside; being first, it is the window whose
    // close ends the program), then the pairing dialog, hidden. A caller may hand in the main
    // window to use, built but not yet created. The folders come from the program's path and
    // arguments as the runtime environment tells them.
    explicit program_windows(std::unique_ptr<Tanaglyph_form> main_window = nullptr);
    // Destroys the windows in the reverse order: the pairing dialog once its run has ended, then
    // the main window, hidden before its FormDestroy runs; last the record table.
    ~program_windows();
    program_windows(const program_windows&) = delete;
    program_windows& operator=(const program_windows&) = delete;

    Tanaglyph_form& main_window() { return *main_window_; }
    Tfiles_form& pairing_dialog() { return *pairing_dialog_; }

    // Shows the main window; what the command line's --open names is opened in it as the first
    // thing the event loop does, so that the window is on show behind any error box.
    void show_main_window();

private:
    std::string program_folder_;
    record_table records_;
    std::unique_ptr<Tanaglyph_form> main_window_;
    // Created after the main window, whose FormCreate runs first; until then nothing of the
    // dialog is asked for.
    std::unique_ptr<Tfiles_form> pairing_dialog_;
};

// The whole run on the caller's QApplication: title, windows, message loop until a quit
// request, then the windows' end. Returns the loop's exit code.
int run_program();

} // namespace plexa
