/*
 * Replaces the program's dialogs, message boxes, screen and environment with scripted ones, and
 * lets tests find, click and wait for its windows. A scripted service installs itself on
 * construction, remembers the one it replaced and puts that back on destruction, so nested ones
 * must end in reverse order. plexa_session builds on this: its members replace the services before
 * the windows are created, and end() destroys the windows before the services are restored. click
 * and click_child finish with process_events, which waits for the main window's work to end.
 */
#include "window_test_support.h"

#include "main_window/anaglyph_form.h"
#include "app/program_windows.h"
#include "pairing_dialog/files_form.h"
#include "picture/picture_file.h"
#include "platform/window/application.h"

#include <QApplication>
#include <QTest>

namespace plexa::testing {

namespace {

// What stands in for Qt's dialogs and boxes whenever no scripted ones are installed.
class unexpected_dialogs : public message_box_service, public file_dialog_service {
public:
    message_box_result show(const message_box_request& request) override {
        ADD_FAILURE() << "unexpected message box \"" << request.caption << "\": " << request.text;
        return message_box_result::cancel;
    }
    std::optional<std::vector<std::string>> open_pictures(const open_pictures_request&) override {
        ADD_FAILURE() << "unexpected picture dialog";
        return std::nullopt;
    }
    std::optional<std::string> save_picture(const save_picture_request&) override {
        ADD_FAILURE() << "unexpected save dialog";
        return std::nullopt;
    }
    std::optional<std::string> open_file(const open_file_request&) override {
        ADD_FAILURE() << "unexpected file dialog";
        return std::nullopt;
    }
};

unexpected_dialogs guard;

// Runs during static initialisation. guard is defined above it in the same file and so is
// constructed first, which means the pointers installed here refer to a finished object.
const bool guard_installed = [] {
    replace_message_boxes(&guard);
    replace_file_dialogs(&guard);
    return true;
}();

} // namespace

// previous_ is read before the replacement. Read afterwards, it would point to this object, and
// the destructor would restore a service that is going away.
scripted_message_boxes::scripted_message_boxes() : previous_(&message_boxes()) {
    replace_message_boxes(this);
}

scripted_message_boxes::~scripted_message_boxes() {
    replace_message_boxes(previous_);
}

message_box_result scripted_message_boxes::show(const message_box_request& request) {
    shown_.push_back(request);
    if (answers_.empty()) {
        return message_box_result::ok;
    }
    const message_box_result result = answers_.front();
    answers_.pop_front();
    return result;
}

scripted_file_dialogs::scripted_file_dialogs() : previous_(&file_dialogs()) {
    replace_file_dialogs(this);
}

scripted_file_dialogs::~scripted_file_dialogs() {
    replace_file_dialogs(previous_);
}

namespace {

// An empty queue and a queued nullopt give the same result, a cancelled dialog. The swap takes the
// answer out without copying it before pop_front destroys the entry.
template <class Answer> std::optional<Answer> next(std::deque<std::optional<Answer>>& answers) {
    if (answers.empty()) {
        return std::nullopt;
    }
    std::optional<Answer> answer;
    answer.swap(answers.front());
    answers.pop_front();
    return answer;
}

} // namespace

std::optional<std::vector<std::string>>
scripted_file_dialogs::open_pictures(const open_pictures_request& request) {
    picture_requests_.push_back(request);
    // The request is already recorded and the answer not yet taken, so the callback can inspect
    // the one and queue the other. It stays set and runs again for the next picture dialog.
    if (while_picture_dialog_open) {
        while_picture_dialog_open();
    }
    return next(pictures_);
}

std::optional<std::string>
scripted_file_dialogs::save_picture(const save_picture_request& request) {
    save_requests_.push_back(request);
    return next(save_names_);
}

std::optional<std::string> scripted_file_dialogs::open_file(const open_file_request& request) {
    file_requests_.push_back(request);
    return next(files_);
}

scripted_screen::scripted_screen() : previous_(&screen()) {
    replace_screen(this);
}

scripted_screen::~scripted_screen() {
    replace_screen(previous_);
}

scripted_environment::scripted_environment(std::string executable_path,
                                           std::vector<std::string> arguments)
    : executable(std::move(executable_path)), argument_list(std::move(arguments)),
      previous_(&environment()) {
    replace_environment(this);
}

scripted_environment::~scripted_environment() {
    replace_environment(previous_);
}

namespace {

// Class and object name must both match, and hidden windows count too. A second match throws, so a
// test never works on an arbitrary one of two.
template <class Window> Window* find_window(const char* name) {
    Window* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* each = qobject_cast<Window*>(window);
        if (each == nullptr || each->objectName() != QLatin1String(name)) {
            continue;
        }
        if (found != nullptr) {
            throw std::logic_error(std::string("more than one window ") + name);
        }
        found = each;
    }
    return found;
}

} // namespace

Tanaglyph_form* find_main_window() {
    return find_window<Tanaglyph_form>("anaglyph_form");
}

Tfiles_form* find_pairing_dialog() {
    return find_window<Tfiles_form>("files_form");
}

// The second pass picks up what the handlers before it set going. The wait comes last because
// those handlers may have started work off the UI thread.
void process_events() {
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    wait_until_idle();
}

void wait_until_idle() {
    // Without a main window this is true, so end() can still call process_events once the windows
    // are gone.
    const auto all_idle = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (const auto* main_window = qobject_cast<const Tanaglyph_form*>(window);
                main_window != nullptr && !main_window->idle()) {
                return false;
            }
        }
        return true;
    };
    if (all_idle()) {
        return;
    }
    // qWaitFor runs the event loop while it polls, so finished work can reach the window. After 60
    // seconds the test is marked as failed but goes on.
    EXPECT_TRUE(QTest::qWaitFor(all_idle, 60000)) << "the window's work did not end";
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// A failed ASSERT returns from this function only, and the calling test continues. The null check
// must come first, since the argument of value_or calls rect() even when a point is given.
void click(QWidget* widget, std::optional<QPoint> at, Qt::MouseButton button) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString() << " is hidden";
    QTest::mouseClick(widget, button, Qt::NoModifier, at.value_or(widget->rect().center()));
    process_events();
}

void click_only(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void click_child(const QObject* parent, const char* name) {
    // When nothing is found, child has already recorded a failure and click stops at its null
    // check.
    click(child(parent, name));
}

Bitmap test_picture(std::int32_t width, std::int32_t height, int seed) {
    Bitmap picture(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.scan_line(y);
        for (std::int32_t x = 0; x < width; ++x) {
            // The cast keeps each sum modulo 256. Pixel (2, 1) with seed 1 gets 14 + 3 + 101 =
            // 118, then 74 and 72; at x = 40 with y and seed 0 the first sum is 280 and is stored
            // as 24.
            row[3 * x] = static_cast<std::uint8_t>(x * 7 + y * 3 + seed * 101);
            row[3 * x + 1] = static_cast<std::uint8_t>(x * 5 + y * 11 + seed * 53);
            row[3 * x + 2] = static_cast<std::uint8_t>(x * 13 + y * 17 + seed * 29);
        }
    }
    return picture;
}

Bitmap write_test_picture(const std::string& path, std::int32_t width, std::int32_t height,
                          int seed) {
    Bitmap picture = test_picture(width, height, seed);
    write_bmp_file(picture, path);
    return picture;
}

std::string reading_failure(const std::string& path) {
    try {
        // The picture itself is dropped. An exception not derived from std::exception passes
        // through to the test.
        read_picture_file(path);
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return {};
}

pixel pixel_at(const Bitmap& picture, std::int32_t x, std::int32_t y) {
    // A pixel takes three bytes, so x = 4 starts at byte 12. x and y must lie inside the picture.
    const std::uint8_t* bytes = picture.scan_line(y) + 3 * x;
    return {bytes[0], bytes[1], bytes[2]};
}

// Members are initialised in the order the class declares them: folder precedes environment, which
// takes its path from it, and the scripted services are in place before the body creates the
// windows.
plexa_session::plexa_session(std::vector<std::string> arguments,
                             std::unique_ptr<Tanaglyph_form> main_window)
    : environment(folder.file("plexa"), std::move(arguments)) {
    initialise_application();
    // A quit request left by an earlier session would otherwise still stand when these windows
    // start.
    clear_quit_request();
    windows.emplace(std::move(main_window));
    windows->show_main_window();
    process_events();
}

plexa_session::~plexa_session() {
    // The destructor's body runs before the members are destroyed, so the windows close while the
    // scripted services are still installed.
    end();
}

void plexa_session::end() {
    if (ended_) {
        return;
    }
    // Set first, so that a call made while the windows are being destroyed returns at once.
    ended_ = true;
    windows.reset();
    clear_quit_request();
    process_events();
}

} // namespace plexa::testing
