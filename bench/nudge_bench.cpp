// One nudge on a loaded camera-sized pair, from the click on the arrow to the repainted preview
// (the composition and the display copy of what the large preview shows), with the preview
// fitted and at 100 %; and the memory the program takes with such a pair loaded and composed.
#include "anaglyph/anaglyph_form.h"
#include "app/program_windows.h"
#include "bench_pictures.h"
#include "platform/core/picture_file.h"
#include "platform/window/application.h"
#include "platform/window/file_dialogs.h"
#include "platform/window/image_view.h"
#include "platform/window/message_box.h"
#include "platform/window/runtime_environment.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace plexa {
namespace {

namespace fs = std::filesystem;

// The program lives in a folder of its own (its settings file goes there), and the pair lies
// there as two BMP files, written once for the whole run.
class bench_folder {
public:
    bench_folder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("plexa-window-bench-" + std::to_string(random()));
        fs::create_directories(path_);
        write_bmp_file(bench::new_camera_picture(1), file("left.bmp"));
        write_bmp_file(bench::new_camera_picture(2), file("right.bmp"));
    }
    ~bench_folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

const bench_folder& folder() {
    static const bench_folder made;
    return made;
}

class bench_environment : public runtime_environment {
public:
    std::string executable_path() const override { return folder().file("plexa"); }
    std::vector<std::string> arguments() const override { return {}; }
};

// The open dialog answers with the next picture; any other dialog is cancelled.
class bench_dialogs : public file_dialog_service {
public:
    std::string next_picture;

    std::optional<std::vector<std::string>> open_pictures(const open_pictures_request&) override {
        return std::vector<std::string>{next_picture};
    }
    std::optional<std::string> save_picture(const save_picture_request&) override { return {}; }
    std::optional<std::string> open_file(const open_file_request&) override { return {}; }
};

// A box means something went wrong (a load, a composition); it is remembered, not shown.
class bench_message_boxes : public message_box_service {
public:
    std::string first_text;

    message_box_result show(const message_box_request& request) override {
        if (first_text.empty()) {
            first_text = request.text;
        }
        return message_box_result::ok;
    }
};

// The program's windows as it starts them, with the outside world replaced, ended on leaving.
class window_session {
public:
    window_session() {
        replace_environment(&environment_);
        replace_file_dialogs(&dialogs);
        replace_message_boxes(&boxes);
        initialise_application();
        create_windows();
        anaglyph_form->show();
        process_pending_events();
    }
    ~window_session() {
        destroy_windows();
        process_pending_events();
        replace_message_boxes(nullptr);
        replace_file_dialogs(nullptr);
        replace_environment(nullptr);
    }
    window_session(const window_session&) = delete;
    window_session& operator=(const window_session&) = delete;

    void click(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    void load(QWidget* button, const char* name) {
        dialogs.next_picture = folder().file(name);
        click(button);
    }

    bench_dialogs dialogs;
    bench_message_boxes boxes;

private:
    bench_environment environment_;
};

// The pair loaded and composed in the program's windows; false (and the benchmark skipped) when
// that failed.
bool compose_camera_pair(window_session& session, benchmark::State& state) {
    Tanaglyph_form& window = *anaglyph_form;
    session.load(window.left_button, "left.bmp");
    session.load(window.right_button, "right.bmp");
    session.click(window.create_button);
    window.main_image->repaint();
    if (!session.boxes.first_text.empty() || window.result_work_image.width() != 6000) {
        state.SkipWithError(("the pair did not compose: " + session.boxes.first_text).c_str());
        return false;
    }
    return true;
}

// state.range(0): 0 fitted, 1 at 100 % about the preview's centre.
void nudge_camera_pair(benchmark::State& state) {
    window_session session;
    Tanaglyph_form& window = *anaglyph_form;
    if (!compose_camera_pair(session, state)) {
        return;
    }
    if (state.range(0) == 1) {
        window.main_image->zoom_actual(window.main_image->rect().center());
        window.main_image->repaint();
    }

    // Right and left by turns, so the result keeps its size give or take one column.
    const std::uint8_t* result_buffer = window.result_work_image.data();
    const std::uint8_t* shown_buffer = window.main_image->picture().data();
    bool rightwards = true;
    std::int64_t reallocations = 0;
    std::int64_t missed = 0;
    for (auto _ : state) {
        session.click(rightwards ? window.red_right_correction_button
                                 : window.red_left_correction_button);
        window.main_image->repaint();
        missed += window.main_image->picture().width() != (rightwards ? 5999 : 6000);
        rightwards = !rightwards;
        reallocations += window.result_work_image.data() != result_buffer;
        reallocations += window.main_image->picture().data() != shown_buffer;
        result_buffer = window.result_work_image.data();
        shown_buffer = window.main_image->picture().data();
    }
    state.counters["reallocations"] = static_cast<double>(reallocations);
    if (!session.boxes.first_text.empty()) {
        state.SkipWithError(("a nudge failed: " + session.boxes.first_text).c_str());
    } else if (missed != 0) {
        state.SkipWithError("a click did not compose the pair again");
    } else if (reallocations != 0) {
        state.SkipWithError("result_work_image or main_image got a new buffer during a nudge");
    }
}
BENCHMARK(nudge_camera_pair)
    ->ArgName("actual_size")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);

// A line of /proc/self/status in MB ("VmRSS", "VmHWM"); 0 where there is none (not Linux).
double status_megabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stod(line.substr(key.size() + 1)) / 1024;
        }
    }
    return 0;
}

// Run on its own (--benchmark_filter=memory), so that nothing before it counts: the resident
// memory once the pair is loaded, composed and shown, and the peak on the way there.
void memory_camera_pair(benchmark::State& state) {
    for (auto _ : state) {
        window_session session;
        if (!compose_camera_pair(session, state)) {
            return;
        }
        state.counters["rss_MB"] = status_megabytes("VmRSS");
        state.counters["peak_rss_MB"] = status_megabytes("VmHWM");
    }
}
BENCHMARK(memory_camera_pair)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace plexa
