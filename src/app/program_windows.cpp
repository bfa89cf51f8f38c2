#include "app/program_windows.h"

#include "batch/record_table.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "window_platform/application.h"
#include "window_platform/runtime_environment.h"
#include "window_rules/start_arguments.h"

#include <QApplication>
#include <QTimer>

namespace plexa {

Tanaglyph_form* anaglyph_form = nullptr;
Tfiles_form* files_form = nullptr;

namespace {

std::unique_ptr<record_table> batch_records;
std::unique_ptr<Tanaglyph_form> main_window_owner;
std::unique_ptr<Tfiles_form> files_form_owner;

// The pairing dialog is created after the main window, whose FormCreate runs first; until then
// nothing of the dialog is asked for.
pairing_dialog_link link_to_pairing_dialog() {
    pairing_dialog_link link;
    link.select_files = [](const std::string& folder, const std::string& name) {
        return files_form->select_files(folder, name);
    };
    link.hide = [] { files_form->hide(); };
    link.processing = [] { return files_form != nullptr && files_form->processing(); };
    link.request_abort = [] { files_form->request_abort(); };
    link.ask_during_run = [](const message_box_request& request, message_box_answer answered) {
        files_form->ask_during_run(request, std::move(answered));
    };
    link.report_load_failure = [](const std::string& path, std::exception_ptr failure) {
        files_form->report_load_failure(path, std::move(failure));
    };
    return link;
}

main_window_link link_to_main_window() {
    main_window_link link;
    link.create_image = [](Bitmap& result, const Bitmap& left, const Bitmap& right) {
        anaglyph_form->create_image(true, result, left, right);
    };
    // The copy goes into the main view as its own picture, so that showing it copies nothing.
    link.take_composition = [](Bitmap&& shown, const layer_corrections& corrections) {
        Bitmap& on_show = anaglyph_form->main_image->own_picture();
        std::swap(on_show, shown);
        anaglyph_form->take_composition(on_show, corrections);
        return std::move(shown);
    };
    link.take_corrections = [](const layer_corrections& corrections) {
        anaglyph_form->set_corrections(corrections);
    };
    link.pair_options_now = [] { return anaglyph_form->pair_options_now(); };
    link.add_browser_entry = [](const std::string& text, std::int32_t record_index) {
        anaglyph_form->add_browser_entry(text, record_index);
    };
    link.picture_dialog = []() -> picture_open_dialog& {
        return anaglyph_form->open_picture_dialog;
    };
    link.program_folder = [] { return program_folder; };
    return link;
}

} // namespace

void create_windows(std::unique_ptr<Tanaglyph_form> main_window) {
    batch_records = std::make_unique<record_table>();
    main_window_owner = main_window ? std::move(main_window) : std::make_unique<Tanaglyph_form>();
    anaglyph_form = main_window_owner.get();
    anaglyph_form->link_batch(*batch_records, link_to_pairing_dialog());
    anaglyph_form->set_main_window(true);
    anaglyph_form->create_form();

    files_form_owner = std::make_unique<Tfiles_form>(*batch_records, link_to_main_window());
    files_form = files_form_owner.get();
    files_form->create_form();
}

void destroy_windows() {
    if (files_form_owner) {
        files_form_owner->wait_for_run_end();
        files_form_owner->destroy_form();
        files_form_owner.reset();
        files_form = nullptr;
    }
    if (main_window_owner) {
        main_window_owner->destroy_form();
        main_window_owner.reset();
        anaglyph_form = nullptr;
    }
    batch_records.reset();
    program_folder.clear();
    load_folder.clear();
}

void show_main_window() {
    anaglyph_form->show();
    QTimer::singleShot(0, anaglyph_form, [] {
        anaglyph_form->open_files(parse_start_arguments(environment().arguments()).files_to_open);
    });
}

int run_program() {
    initialise_application();
    create_windows();
    int exit_code = 0;
    if (!quit_requested()) {
        show_main_window();
        exit_code = QApplication::exec();
    }
    destroy_windows();
    return exit_code;
}

} // namespace plexa
