#include "anaglyph/program_windows.h"

#include "anaglyph/anaglyph_form.h"
#include "files/files_form.h"
#include "platform/window/application.h"

#include <QApplication>

namespace plexa {

namespace {

std::unique_ptr<Tanaglyph_form> main_window_owner;
std::unique_ptr<Tfiles_form> files_form_owner;

} // namespace

void create_windows(std::unique_ptr<Tanaglyph_form> main_window) {
    main_window_owner = main_window ? std::move(main_window) : std::make_unique<Tanaglyph_form>();
    anaglyph_form = main_window_owner.get();
    anaglyph_form->set_main_window(true);
    anaglyph_form->create_form();

    files_form_owner = std::make_unique<Tfiles_form>();
    files_form = files_form_owner.get();
    files_form->create_form();
}

void destroy_windows() {
    if (files_form_owner) {
        files_form_owner->destroy_form();
        files_form_owner.reset();
        files_form = nullptr;
    }
    if (main_window_owner) {
        main_window_owner->destroy_form();
        main_window_owner.reset();
        anaglyph_form = nullptr;
    }
    program_folder.clear();
    load_folder.clear();
}

int run_program() {
    initialise_application();
    create_windows();
    int exit_code = 0;
    if (!quit_requested()) {
        anaglyph_form->show();
        exit_code = QApplication::exec();
    }
    destroy_windows();
    return exit_code;
}

} // namespace plexa
