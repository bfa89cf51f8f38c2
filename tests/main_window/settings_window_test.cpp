/*
 * Starts and ends the program inside the test process and checks how its main window's place,
 * size, maximised state and load folder come out of a settings file and go back into one. A test
 * prepares the file, builds a program_run on an executable path in a temporary folder, adjusts the
 * scripted monitors if it needs to, and calls start(). Ending the run writes the settings, so the
 * file is read back only after end() or the run's destructor. A second run on the same path then
 * shows what the next start makes of the stored values. The last test does the same on the
 * platform's own screens, where moves and resizes take time to arrive.
 */
#include "app/program_windows.h"
#include "main_window/anaglyph_form.h"
#include "platform/core/ini_file.h"
#include "platform/core/native_path.h"
#include "test_support.h"
#include "platform/window/application.h"
#include "window_test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::click_child;
using testing::process_events;
using testing::read_whole_file;
using testing::scripted_environment;
using testing::scripted_file_dialogs;
using testing::scripted_message_boxes;
using testing::scripted_screen;
using testing::temporary_folder;
using testing::write_whole_file;

using testing::native;

// The separator is added without looking at the end of the path, so the folder must come without
// one. The result is the form in which the folder field shows the program's folder.
std::string with_separator(const std::filesystem::path& folder) {
    return to_utf8(folder) + path_separator;
}

// The lines of a text file, line ends dropped, so that a comparison holds for either kind.
std::vector<std::string> lines_of(const std::string& text) {
    // Every '\r' is dropped, and blank lines stay as empty strings: "a\r\n\r\nb" gives "a", "",
    // "b".
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    // Keeps a last line that has no line end. Text that does end in '\n' adds no empty string
    // here.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The program started from an executable the test places, so that its settings file can be
// prepared first. Monitors are scripted (one primary 1920 x 1080) unless the test wants the
// platform's own.
class program_run {
public:
    explicit program_run(std::string executable, bool real_screens = false)
        : environment(std::move(executable)) {
        // With real screens `screen` stays empty, so a test may use run.screen only when it left
        // `real_screens` false.
        if (!real_screens) {
            screen.emplace();
        }
    }
    ~program_run() { end(); }
    program_run(const program_run&) = delete;
    program_run& operator=(const program_run&) = delete;

    // Shows the main window and handles the pending events before returning, so the caller sees
    // the window after its first layout. The reference holds only until end(), which destroys the
    // window.
    Tanaglyph_form& start() {
        initialise_application();
        // Several runs share one process, so a quit requested during an earlier run must not carry
        // over into this one.
        clear_quit_request();
        windows.emplace();
        running_ = true;
        windows->main_window().show();
        process_events();
        return windows->main_window();
    }

    // Destroys the windows while the scripted boxes still exist, so a test can call it early and
    // then look at what the program reported on its way out. The destructor calls it too;
    // `running_` turns the second call, or one without a start(), into a no-op.
    void end() {
        if (!running_) {
            return;
        }
        running_ = false;
        windows.reset();
        clear_quit_request();
        process_events();
    }

    scripted_message_boxes boxes;
    scripted_file_dialogs dialogs;
    std::optional<scripted_screen> screen;
    // Takes the executable path the test chose; the tests expect the settings file and the default
    // load folder beside that path.
    scripted_environment environment;
    // Declared after the scripted objects, which therefore outlive the windows. start() fills it
    // and end() empties it.
    std::optional<program_windows> windows;

private:
    bool running_ = false;
};

// Points the per-user configuration folder into `folder` for as long as it lives.
class config_home {
public:
    // The old value is read in the initialisers, before the body overwrites it.
    explicit config_home(const std::string& folder)
        : had_(qEnvironmentVariableIsSet(variable)), previous_(qgetenv(variable)) {
        qputenv(variable, QByteArray::fromStdString(folder));
    }
    ~config_home() {
        // An unset variable has to become unset again. Writing back the empty value that qgetenv
        // gives for it would leave the variable set.
        if (had_) {
            qputenv(variable, previous_);
        } else {
            qunsetenv(variable);
        }
    }
    config_home(const config_home&) = delete;
    config_home& operator=(const config_home&) = delete;

    // Asks Qt afresh at each call, so the answer follows the variable: call it while a config_home
    // is alive to get a folder below the test's own.
    static std::string app_folder() {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
    }

private:
    static constexpr const char* variable = "XDG_CONFIG_HOME";
    bool had_;
    QByteArray previous_;
};

// GoogleTest builds a new fixture for each test, so `folder` starts out empty every time. The
// executable path and the settings path both lie in it, which makes it the program's own folder.
class settings_window : public ::testing::Test {
protected:
    std::string executable() const { return folder.file("plexa"); }
    std::string settings_path() const { return folder.file("plexa.ini"); }
    std::string program_folder_text() const { return with_separator(folder.path()); }
    void store(const std::string& text) const { write_whole_file(settings_path(), text); }
    // Opens the file anew at each call and so sees what the last ended run wrote. A missing key
    // gives -12345, which no test expects, so it cannot pass for a stored value.
    std::int32_t stored(const char* key) const {
        return ini_file(settings_path()).read_integer("main", key, -12345);
    }

    temporary_folder folder;
};

// With nothing stored the window is 736 x 445 and centred: on 1920 x 1080 left is (1920 - 736) / 2
// = 592 and top is (1080 - 445) / 2 = 317, the half dropped. Each row changes one part of that,
// and its expected rectangle follows from the same sums.
TEST_F(settings_window, the_window_opens_where_the_stored_settings_and_the_monitors_say) {
    const std::vector<monitor_info> one{{{0, 0, 1920, 1080}, true}};
    const std::vector<monitor_info> two{{{0, 0, 1920, 1080}, true}, {{1920, 0, 1920, 1080}, false}};
    // The same monitor without the primary mark, so that a stored index out of range has no
    // primary monitor to fall back on.
    const std::vector<monitor_info> none_primary{{{0, 0, 1920, 1080}, false}};
    const struct {
        const char* what;
        const char* file; // nullptr: no settings file
        std::vector<monitor_info> monitors;
        screen_rect opens_at;
        std::int32_t monitor_index;
    } cases[] = {
        {"no settings file", nullptr, one, {592, 317, 736, 445}, 0},
        {"all stored",
         "[main]\nmonitor=0\nheight=500\nwidth=800\nleft=100\ntop=50\n",
         one,
         {100, 50, 800, 500},
         0},
        // Stored left and top apply first; the primary monitor then keeps the window on it.
        {"stored monitor out of range",
         "[main]\nmonitor=2\nleft=-50\ntop=900\n",
         one,
         {0, 635, 736, 445},
         0},
        // Centred on the second monitor's size as if it stood at 0, 0, then pulled onto it.
        {"second monitor", "[main]\nmonitor=1\n", two, {1920, 317, 736, 445}, 1},
        {"left beyond the monitor", "[main]\nleft=3000\n", one, {1184, 317, 736, 445}, 0},
        // The height is taken, the width is refused by the size acceptance.
        {"width 700", "[main]\nwidth=700\nheight=500\n", one, {592, 290, 736, 500}, 0},
        // Centred on the screen size the system reports (1600 x 900 here), kept nowhere.
        {"no primary monitor", "[main]\nmonitor=7\n", none_primary, {432, 227, 736, 445}, 7},
        {"values that are not numbers",
         "[main]\nwidth=wide\nleft=\ntop=1e3\n",
         one,
         {592, 317, 736, 445},
         0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Each row gets a folder of its own; in a shared one the file stored by the row before
        // would be read by the next.
        temporary_folder place;
        if (each.file != nullptr) {
            write_whole_file(place.file("plexa.ini"), each.file);
        }
        program_run run(place.file("plexa"));
        // The monitors must be in place before start(), because the window picks its place while
        // it opens.
        run.screen->monitor_list = each.monitors;
        // Differs from the monitor's size on purpose, so the result tells which one was used:
        // centring gives 432, 227 on 1600 x 900 but 592, 317 on 1920 x 1080.
        run.screen->screen_width = 1600;
        run.screen->screen_height = 900;
        Tanaglyph_form& window = run.start();

        EXPECT_EQ(window.outer_bounds(), each.opens_at);
        EXPECT_FALSE(window.is_maximised());
        EXPECT_FALSE(window.batch_mode());
        // An index out of range turns into the primary monitor's, as 2 becomes 0, but stays as
        // stored when no monitor is primary, as 7 does.
        EXPECT_EQ(window.monitor_index(), each.monitor_index);
        EXPECT_EQ(testing::child<QLineEdit>(&window, "path_edit")->text().toStdString(),
                  with_separator(place.path()));
        EXPECT_TRUE(run.boxes.shown().empty());
        // Compared with Qt's own frame rectangle only where the platform puts a frame around the
        // window, which shows as an outer width that differs from the client width.
        if (window.outer_width() != window.client_width()) {
            EXPECT_EQ(window.frameGeometry(), QRect(each.opens_at.left, each.opens_at.top,
                                                    each.opens_at.width, each.opens_at.height))
                << "the window really stands there, frame included";
        }
    }
}

// Values the window's arithmetic cannot take are passed over as missing ones: no error at
// start, and the other keys, the load path first, apply and are written back as they were read.
TEST_F(settings_window, values_that_would_overflow_count_as_missing_and_lose_nothing) {
    // A position fails when adding the size passes 2147483647, as 2147483647 + 800 and 2147483000
    // + 2000 do. Only that coordinate is then centred on the 2560 x 1440 monitor: (2560 - 800) / 2
    // = 880, (1440 - 500) / 2 = 470 and (2560 - 2000) / 2 = 280. The other one applies as stored.
    const struct {
        const char* geometry; // height, width, left, top lines
        screen_rect opens_at;
    } cases[] = {
        {"height=500\nwidth=800\nleft=2147483647\ntop=50\n", {880, 50, 800, 500}},
        {"height=500\nwidth=800\nleft=100\ntop=2147483647\n", {100, 470, 800, 500}},
        {"height=500\nwidth=2000\nleft=2147483000\ntop=50\n", {280, 50, 2000, 500}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.geometry);
        temporary_folder place;
        const std::string load_path = native("/home/ann/pairs/");
        write_whole_file(place.file("plexa.ini"), "[main]\nload_path=" + load_path +
                                                      "\nmonitor=0\n" + each.geometry +
                                                      "maximised=0\n");
        {
            program_run run(place.file("plexa"));
            run.screen->monitor_list = {{{0, 0, 2560, 1440}, true}};
            Tanaglyph_form& window = run.start();
            EXPECT_TRUE(run.boxes.shown().empty());
            EXPECT_EQ(testing::child<QLineEdit>(&window, "path_edit")->text().toStdString(),
                      load_path);
            EXPECT_EQ(window.outer_bounds(), each.opens_at);
            // Ended by hand so that the boxes can be checked once more after the settings were
            // saved.
            run.end();
            EXPECT_TRUE(run.boxes.shown().empty());
        }
        const screen_rect& at = each.opens_at;
        // The whole file is compared, which also shows that the keys keep their order and none is
        // doubled. The refused coordinate is replaced by the one the window really had, for
        // example left=880.
        EXPECT_EQ(lines_of(read_whole_file(place.file("plexa.ini"))),
                  (std::vector<std::string>{"[main]", "load_path=" + load_path, "monitor=0",
                                            "height=" + std::to_string(at.height),
                                            "width=" + std::to_string(at.width),
                                            "left=" + std::to_string(at.left),
                                            "top=" + std::to_string(at.top), "maximised=0"}));
    }
}

// A stored size the monitor cannot hold opens cut to its work area with the title bar on it,
// start after start in the same place, and what is stored at the end is what the window had.
TEST_F(settings_window, a_size_larger_than_the_monitor_is_cut_to_its_work_area) {
    // The first row stores no position, and centring a width of 100000 on 1920 would give a left
    // of -49040; the window still has to open at 0, 0. The last row's monitor has a work area 40
    // lower than its full 1000, and it is the work area's 960 that limits the height.
    const struct {
        const char* geometry;
        monitor_info monitor;
        screen_rect opens_at;
    } cases[] = {
        {"height=100000\nwidth=100000\n", {{0, 0, 1920, 1080}, true}, {0, 0, 1920, 1080}},
        {"height=1400\nwidth=2500\nleft=0\ntop=0\n",
         {{0, 0, 1600, 1000}, true},
         {0, 0, 1600, 1000}},
        {"height=1400\nwidth=2500\nleft=-900\ntop=-400\n",
         {{0, 0, 1600, 1000}, true, {0, 0, 1600, 960}},
         {0, 0, 1600, 960}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.geometry);
        temporary_folder place;
        write_whole_file(place.file("plexa.ini"), std::string("[main]\n") + each.geometry);
        // The second and third start read what the one before stored, so an error of a few pixels
        // per start, such as a frame counted twice, would add up and show.
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            {
                program_run run(place.file("plexa"));
                run.screen->monitor_list = {each.monitor};
                Tanaglyph_form& window = run.start();
                EXPECT_EQ(window.outer_bounds(), each.opens_at);
                EXPECT_EQ(window.frameGeometry(), QRect(each.opens_at.left, each.opens_at.top,
                                                        each.opens_at.width, each.opens_at.height))
                    << "the window really has that place and size";
            }
            // Read only after the block above has ended the run, since that is when the file is
            // written.
            const ini_file stored_file(place.file("plexa.ini"));
            const auto stored_value = [&](const char* key) {
                return stored_file.read_integer("main", key, -12345);
            };
            EXPECT_EQ((screen_rect{stored_value("left"), stored_value("top"), stored_value("width"),
                                   stored_value("height")}),
                      each.opens_at);
        }
    }
}

// The load folder keeps the stored text as it is, while the field adds the separator when one is
// missing. An empty value stays empty in both; only a missing key stands for the program's folder.
TEST_F(settings_window, the_load_path_fills_the_folder_field_with_a_final_separator) {
    const struct {
        const char* line; // nullptr: no key
        std::string load_folder;
        std::string path_edit;
    } cases[] = {
        {"load_path=/home/ann/pairs", native("/home/ann/pairs"), native("/home/ann/pairs/")},
        {"load_path=/home/ann/pairs/", native("/home/ann/pairs/"), native("/home/ann/pairs/")},
        {"load_path=", "", ""},
        {nullptr, "<program>", "<program>"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.line != nullptr ? each.line : "no load_path");
        temporary_folder place;
        const std::string program = with_separator(place.path());
        write_whole_file(place.file("plexa.ini"),
                         std::string("[main]\n") + (each.line != nullptr ? native(each.line) : "") +
                             "\n");
        program_run run(place.file("plexa"));
        Tanaglyph_form& window = run.start();
        // The program's folder differs for each row and is known only inside the loop, so the
        // table holds the marker "<program>" and this puts the real path in its place.
        const auto expected = [&](const std::string& value) {
            return value == "<program>" ? program : value;
        };
        EXPECT_EQ(window.load_folder(), expected(each.load_folder));
        EXPECT_EQ(testing::child<QLineEdit>(&window, "path_edit")->text().toStdString(),
                  expected(each.path_edit));
    }
}

// The row with maximised=5 shows that the value need not be 1 to count as maximised. Without
// stored geometry the window restores to the centred default size.
TEST_F(settings_window, a_window_stored_maximised_opens_maximised_over_its_normal_rectangle) {
    const struct {
        const char* file;
        screen_rect restores_to;
    } cases[] = {
        {"[main]\nheight=500\nwidth=800\nleft=100\ntop=50\nmaximised=1\n", {100, 50, 800, 500}},
        {"[main]\nheight=500\nwidth=800\nleft=100\ntop=50\nmaximised=5\n", {100, 50, 800, 500}},
        {"[main]\nmaximised=1\n", {592, 317, 736, 445}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.file);
        temporary_folder place;
        write_whole_file(place.file("plexa.ini"), each.file);
        program_run run(place.file("plexa"));
        Tanaglyph_form& window = run.start();
        EXPECT_TRUE(window.is_maximised());
        EXPECT_FALSE(window.batch_mode());

        // The normal rectangle cannot be seen while the window is maximised, so the window is
        // restored to check that the stored geometry was kept underneath.
        window.set_maximised(false);
        process_events();
        EXPECT_FALSE(window.is_maximised());
        EXPECT_EQ(window.outer_bounds(), each.restores_to);
    }
}

TEST_F(settings_window, a_fresh_file_holds_every_key_in_order_with_the_folder_field_as_edited) {
    {
        program_run run(executable());
        Tanaglyph_form& window = run.start();
        // Set without a final separator and expected in the file just so: the separator is added
        // when a path is loaded, not when it is saved.
        testing::child<QLineEdit>(&window, "path_edit")
            ->setText(QString::fromStdString(native("/edited/by/hand")));
    }
    EXPECT_EQ(lines_of(read_whole_file(settings_path())),
              (std::vector<std::string>{"[main]", "load_path=" + native("/edited/by/hand"),
                                        "monitor=0", "height=445", "width=736", "left=592",
                                        "top=317", "maximised=0"}));
}

// A maximised window fills the monitor, and storing that rectangle would lose the 800 x 500 it
// should restore to. The load path in the file is the program's folder with its separator, the
// same text the field shows, so the file must come back unchanged to the byte.
TEST_F(settings_window, saving_while_maximised_keeps_the_stored_geometry) {
    const std::string text = "[main]\nload_path=" + program_folder_text() +
                             "\nmonitor=0\nheight=500\nwidth=800\nleft=100\ntop=50\nmaximised=1\n";
    store(text);
    {
        program_run run(executable());
        Tanaglyph_form& window = run.start();
        ASSERT_TRUE(window.is_maximised());
    }
    EXPECT_EQ(read_whole_file(settings_path()), text);
}

// Batch mode makes the window 193 wider and moves it left by half of that, 96. Saving takes this
// back: 1122 - 193 = 929 for the width and 300 + 96 = 396 for the left. Height and top are stored
// as they are.
TEST_F(settings_window, the_end_in_batch_mode_stores_the_single_mode_geometry) {
    {
        program_run run(executable());
        Tanaglyph_form& window = run.start();
        click_child(&window, "mode_button");
        ASSERT_TRUE(window.batch_mode());
        window.set_outer_bounds(300, 100, 1122, 500);
        process_events();
        ASSERT_EQ(window.outer_bounds(), (screen_rect{300, 100, 1122, 500}));
    }
    EXPECT_EQ(stored("width"), 929);
    EXPECT_EQ(stored("left"), 396);
    EXPECT_EQ(stored("height"), 500);
    EXPECT_EQ(stored("top"), 100);
    EXPECT_EQ(stored("maximised"), 0);

    // The next start is in single mode with the file panel hidden, so it needs the narrower
    // rectangle; the batch one would make the window 193 too wide.
    program_run again(executable());
    Tanaglyph_form& window = again.start();
    EXPECT_FALSE(window.batch_mode());
    EXPECT_FALSE(testing::child<QFrame>(&window, "file_panel")->isVisible());
    EXPECT_EQ(window.outer_bounds(), (screen_rect{396, 100, 929, 500}));
}

// There was no settings file before, so a height, width, left or top line could only come from
// this run. None may appear, as the window's rectangle at the end is neither a normal one nor a
// single-mode one.
TEST_F(settings_window, the_end_in_batch_mode_while_maximised_stores_no_geometry) {
    {
        program_run run(executable());
        Tanaglyph_form& window = run.start();
        window.set_maximised(true);
        process_events();
        click_child(&window, "mode_button");
        ASSERT_TRUE(window.batch_mode());
    }
    EXPECT_EQ(lines_of(read_whole_file(settings_path())),
              (std::vector<std::string>{"[main]", "load_path=" + program_folder_text(), "monitor=0",
                                        "maximised=1"}));

    program_run again(executable());
    Tanaglyph_form& window = again.start();
    EXPECT_FALSE(window.batch_mode());
    EXPECT_TRUE(window.is_maximised());
}

// A folder the program cannot make files in: taken away permissions where they count, else (for
// the superuser) a "folder" that is in fact a file.
std::filesystem::path unwritable_folder(const temporary_folder& parent) {
    const std::filesystem::path locked = parent.path() / "locked";
    std::filesystem::create_directory(locked);
    // This replaces all permissions, leaving the owner able to list and enter the folder but not
    // to create files in it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    // Trying to create a file settles the matter, since the permission bits do not bind the
    // superuser. If it works, the probe is removed and a plain file is returned instead: no path
    // below a file can be created by anyone. The returned path lies inside `parent`, which must
    // outlive its use.
    if (!std::ofstream(locked / "probe")) {
        return locked;
    }
    std::filesystem::remove(locked / "probe");
    const std::filesystem::path file = parent.path() / "not-a-folder";
    std::ofstream(file) << "a file";
    return file;
}

TEST_F(settings_window, an_unwritable_program_folder_keeps_the_settings_in_the_users_folder) {
    // Declared before the runs and so destroyed after them. The second run also saves when it
    // ends, at the close of the test, and the variable must still point into the test's folder
    // then.
    config_home home(to_utf8(folder.path() / "config"));
    const std::filesystem::path locked = unwritable_folder(folder);
    const std::string program = to_utf8(locked / "plexa");
    const std::filesystem::path user_settings =
        to_native_path(config_home::app_folder()) / "plexa.ini";
    ASSERT_FALSE(std::filesystem::exists(user_settings.parent_path())) << "created when missing";
    {
        program_run run(program);
        Tanaglyph_form& window = run.start();
        // Unlike the default in all four values, so the second run can open here only by reading
        // the file in the user's folder.
        window.set_outer_bounds(120, 80, 850, 480);
        process_events();
        run.end();
        EXPECT_TRUE(run.boxes.shown().empty());
    }
    ASSERT_TRUE(std::filesystem::exists(user_settings));
    EXPECT_FALSE(std::filesystem::exists(locked / "plexa.ini"));

    program_run again(program);
    Tanaglyph_form& window = again.start();
    EXPECT_EQ(window.outer_bounds(), (screen_rect{120, 80, 850, 480}));
}

// The counterpart to the test above: when the program's folder can be written, the user's folder
// is not even created.
TEST_F(settings_window, a_writable_program_folder_keeps_the_settings_beside_the_program) {
    config_home home(to_utf8(folder.path() / "config"));
    {
        program_run run(executable());
        run.start();
    }
    EXPECT_TRUE(std::filesystem::exists(to_native_path(settings_path())));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config"));
}

TEST_F(settings_window, when_nothing_can_be_written_the_end_reports_it_and_goes_on) {
    const std::filesystem::path locked = unwritable_folder(folder);
    // The user's folder cannot be made either: it would lie inside the locked one.
    config_home home(to_utf8(locked / "config"));
    const std::string program = to_utf8(locked / "plexa");
    program_run run(program);
    Tanaglyph_form& window = run.start();
    EXPECT_EQ(window.outer_bounds(), (screen_rect{592, 317, 736, 445})) << "reading is no error";
    EXPECT_TRUE(run.boxes.shown().empty());

    run.end();
    // One box only, although both places failed, and its text names the file beside the program
    // rather than the one in the user's folder.
    ASSERT_EQ(run.boxes.shown().size(), 1u);
    const auto& box = run.boxes.shown()[0];
    const std::string said = "Unable to write to " + to_utf8(locked / "plexa.ini");
    EXPECT_EQ(box.text, said + ".");
    // The system's reason (not a folder, or permission denied, as the test runs) on request.
    EXPECT_TRUE(box.detail.starts_with(said + ": ") && box.detail.size() > said.size() + 2)
        << box.detail;
    EXPECT_EQ(box.caption, "Plexa");
    EXPECT_EQ(box.icon, message_box_icon::error);
    // The global pointer to the main window is empty again, so the failed save did not stop the
    // windows from being destroyed.
    EXPECT_EQ(anaglyph_form.get(), nullptr) << "the program's end went on";
}

// Used in failure messages: a rectangle at 124, 36 reads "124, 36, 760 x 480".
std::string text(const QRect& rect) {
    return std::to_string(rect.x()) + ", " + std::to_string(rect.y()) + ", " +
           std::to_string(rect.width()) + " x " + std::to_string(rect.height());
}

// Waits for the window system to report the window's outer rectangle as `expected`; a real
// display answers a move or a resize some time after it is asked.
bool stands_at(const Tanaglyph_form& window, const QRect& expected) {
    // At most 150 waits of 20 ms. QTest::qWait handles events meanwhile, without which the window
    // system's answer would not reach the window. The last comparison below still counts a match
    // that came with the final wait.
    for (int waited = 0; waited < 3000 && window.frameGeometry() != expected; waited += 20) {
        QTest::qWait(20);
    }
    return window.frameGeometry() == expected;
}

// On the platform's own screens and frames (offscreen, or a real X display under Xvfb): the
// place and size the window closes with are the ones it opens with next time, again and again,
// on the last screen the platform reports, whether it closes in single or in batch mode.
TEST(reopening, a_window_reopens_exactly_where_and_as_large_as_it_closed) {
    // The last screen need not begin at 0, 0, so the positions below are measured from its corner.
    const QRect area = QGuiApplication::screens().back()->geometry();
    const QRect closed_at(area.left() + 124, area.top() + 36, 760, 480);
    // Tests the wider batch rectangle, which reaches from 28 to 981 across the screen and down to
    // 516. A screen smaller than 981 x 516 skips the test, because the window would be moved or
    // cut there.
    if (!area.contains(closed_at.adjusted(-96, 0, 97, 0))) {
        GTEST_SKIP() << "the screen is too small for a window of 953 x 480";
    }
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "closed in batch mode" : "closed in single mode");
        // A new folder for each mode, so the first run finds no settings left by the other.
        temporary_folder folder;
        // Batch mode widens the window by the file panel and moves it left by half of that.
        const QRect batch_at = closed_at.adjusted(-96, 0, 97, 0);
        // Closed as the user closes it: the window is gone from the screen, and the window
        // system has had its say about that, before the program ends and stores its place.
        const auto close_in_mode = [&](Tanaglyph_form& window) {
            if (batch) {
                // Each run opens in single mode, so one click is enough to reach batch mode, also
                // on the second and third start.
                click_child(&window, "mode_button");
                ASSERT_TRUE(stands_at(window, batch_at)) << text(window.frameGeometry());
            }
            ASSERT_TRUE(window.close());
            QTest::qWait(300);
        };
        {
            program_run run(folder.file("plexa"), true);
            Tanaglyph_form& window = run.start();
            // The window system must have the window on screen before it is asked to move it, or
            // its own first placement could still come afterwards.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.set_outer_bounds(closed_at.left(), closed_at.top(), closed_at.width(),
                                    closed_at.height());
            ASSERT_TRUE(stands_at(window, closed_at)) << text(window.frameGeometry());
            close_in_mode(window);
        }
        // Both starts close again in the same mode, so the third opens from what the second stored
        // and a drift of even one pixel would show.
        for (int start = 2; start <= 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            program_run run(folder.file("plexa"), true);
            Tanaglyph_form& window = run.start();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            EXPECT_TRUE(stands_at(window, closed_at)) << text(window.frameGeometry());
            EXPECT_EQ(window.outer_bounds(), (screen_rect{closed_at.left(), closed_at.top(),
                                                          closed_at.width(), closed_at.height()}));
            // The window's index counts the screens in Qt's order, so the last one is the number
            // of screens less one.
            EXPECT_EQ(window.monitor_index(),
                      static_cast<std::int32_t>(QGuiApplication::screens().size()) - 1);
            close_in_mode(window);
        }
    }
}

} // namespace
} // namespace plexa
