#pragma once

#include "platform/window/form.h"

namespace plexa {

// The pairing dialog: sorts many pictures into left and right lists and runs the batch. Created
// hidden at start; closing it only hides it.
class Tfiles_form : public form {
    Q_OBJECT

public:
    Tfiles_form();

    // A batch run is under way; the main window asks before it lets the program end.
    bool processing = false;
    // Asks the run under way to stop after its current pair.
    bool abort_requested = false;

    void FormCreate() override;
};

extern Tfiles_form* files_form;

} // namespace plexa
