#include "window_session.h"

#include "app/program_windows.h"
#include "bench_pictures.h"
#include "main_window/anaglyph_form.h"
#include "picture/picture_file.h"
#include "platform/window/application.h"

#include <QCoreApplication>
#include <QTest>

#include <random>

namespace plexa::bench {

namespace fs = std::filesystem;

bench_folder::bench_folder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("plexa-window-bench-" + std::to_string(random()));
    fs::create_directories(path_);
    write_bmp_file(camera_picture(1), file("left.bmp"));
    write_bmp_file(camera_picture(2), file("right.bmp"));
}

bench_folder::~bench_folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

const bench_folder& folder() {
    static const bench_folder made;
    return made;
}

message_box_result bench_message_boxes::show(const message_box_request& request) {
    if (first_text.empty()) {
        first_text = request.text;
    }
    return message_box_result::ok;
}

window_session::window_session() {
    replace_environment(&environment_);
    replace_file_dialogs(&dialogs);
    replace_message_boxes(&boxes);
    initialise_application();
    windows_.emplace();
    main_window().show();
    QCoreApplication::processEvents();
}

window_session::~window_session() {
    windows_.reset();
    QCoreApplication::processEvents();
    replace_message_boxes(nullptr);
    replace_file_dialogs(nullptr);
    replace_environment(nullptr);
}

QWidget* window_session::main_window_widget() {
    return &main_window();
}

void window_session::click(const char* button) {
    click(child<QWidget>(button));
}

void window_session::click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    wait_until_idle();
}

void window_session::wait_until_idle() {
    QCoreApplication::processEvents();
    while (!main_window().idle()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

void window_session::load(const char* button, const char* name) {
    dialogs.next_picture = folder().file(name);
    click(button);
}

} // namespace plexa::bench
