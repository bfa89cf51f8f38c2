#include "app/program_windows.h"

#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "platform/window/application.h"
#include "platform/window/runtime_environment.h"
#include "window_rules/start_arguments.h"
#include "window_rules/start_folders.h"

#include <QApplication>
#include <QTimer>

namespace plexa {

namespace {

// `dialog` is filled in once the pairing dialog exists, after the main window's FormCreate.
pairing_dialog_link link_to_pairing_dialog(const std::unique_ptr<Tfiles_form>& dialog) {
    pairing_dialog_link link;
    link.select_files = [&dialog](const std::string& folder, const std::string& name) {
        return dialog->select_files(folder, name);
    };
    link.hide = [&dialog] { dialog->hide(); };
    link.processing = [&dialog] { return dialog != nullptr && dialog->processing(); };
    link.request_abort = [&dialog] { dialog->request_abort(); };
    link.ask_during_run = [&dialog](const message_box_request& request,
                                    message_box_answer answered) {
        dialog->ask_during_run(request, std::move(answered));
    };
    link.report_load_failure = [&dialog](const std::string& path, std::exception_ptr failure) {
        dialog->report_load_failure(path, std::move(failure));
    };
    return link;
}

main_window_link link_to_main_window(Tanaglyph_form& window, const std::string& program_folder) {
    main_window_link link;
    link.create_image = [&window](Bitmap& result, const Bitmap& left, const Bitmap& right) {
        window.create_image(true, result, left, right);
    };
    link.take_composition = [&window](Bitmap&& shown, const layer_corrections& corrections) {
        return window.adopt_composition(std::move(shown), corrections);
    };
    link.take_corrections = [&window](const layer_corrections& corrections) {
        window.set_corrections(corrections);
    };
    link.pair_options_now = [&window] { return window.pair_options_now(); };
    link.add_browser_entry = [&window](const std::string& text, std::int32_t record_index) {
        window.add_browser_entry(text, record_index);
    };
    link.picture_dialog = [&window]() -> picture_open_dialog& { return window.picture_dialog(); };
    link.program_folder = [&program_folder] { return program_folder; };
    return link;
}

} // namespace

program_windows::program_windows(std::unique_ptr<Tanaglyph_form> main_window)
    : program_folder_(folder_part(environment().executable_path())),
      main_window_(main_window ? std::move(main_window) : std::make_unique<Tanaglyph_form>()) {
    main_window_->link_batch(records_, link_to_pairing_dialog(pairing_dialog_));
    main_window_->set_start_folders(
        program_folder_, initial_load_folder(program_folder_, environment().arguments()));
    main_window_->set_main_window(true);
    main_window_->create_form();

    pairing_dialog_ = std::make_unique<Tfiles_form>(
        records_, link_to_main_window(*main_window_, program_folder_));
    pairing_dialog_->create_form();
}

program_windows::~program_windows() {
    if (pairing_dialog_) {
        pairing_dialog_->wait_for_run_end();
        pairing_dialog_->destroy_form();
        pairing_dialog_.reset();
    }
    main_window_->destroy_form();
    main_window_.reset();
}

void program_windows::show_main_window() {
    main_window_->show();
    QTimer::singleShot(0, main_window_.get(), [&window = *main_window_] {
        window.open_files(parse_start_arguments(environment().arguments()).files_to_open);
    });
}

int run_program() {
    initialise_application();
    program_windows windows;
    int exit_code = 0;
    if (!quit_requested()) {
        windows.show_main_window();
        exit_code = QApplication::exec();
    }
    return exit_code;
}

} // namespace plexa
