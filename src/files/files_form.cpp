#include "files/files_form.h"

namespace plexa {

Tfiles_form* files_form = nullptr;

Tfiles_form::Tfiles_form() {
    setObjectName("files_form");
    setWindowTitle("files_form");
}

void Tfiles_form::FormCreate() {
    processing = false;
    abort_requested = false;
}

} // namespace plexa
