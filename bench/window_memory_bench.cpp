// The memory a 6000 x 4000 pair takes in the main window once loaded and composed: the process's
// resident set then, and how much the pair added to it. Then the window's batch run (default
// options, Save to disk) on more such pairs than its memory budget holds: the peak resident set
// against the budget and against what keeping every picture would take, and how long re-showing
// the first pair (its pictures let go) takes beside loading and composing it. Run on its own (the
// other window benchmarks keep their pictures in memory), e.g. --benchmark_filter=memory.
#include "app/program_windows.h"
#include "bench_pictures.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "platform/window/image_view.h"
#include "window_session.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace plexa {
namespace {

// Linux only: the resident set from /proc, in megabytes.
double resident_megabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void memory_of_a_composed_camera_pair(benchmark::State& state) {
    bench::folder(); // writes the pair's files
    bench::forget_camera_pictures();
    malloc_trim(0);
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        bench::window_session session;
        before = resident_megabytes();
        Tanaglyph_form& window = session.main_window();
        session.load("left_button", "left.bmp");
        session.load("right_button", "right.bmp");
        session.click("create_button");
        for (image_view* view :
             {session.child<image_view>("left_image"), session.child<image_view>("right_image"),
              static_cast<image_view*>(session.child<zoom_view>("main_image"))}) {
            view->repaint();
        }
        after = resident_megabytes();
        if (!session.boxes.first_text.empty() || window.result_work_image().width() != 6000) {
            state.SkipWithError(("the pair did not compose: " + session.boxes.first_text).c_str());
            return;
        }
    }
    state.counters["resident_mb"] = after;
    state.counters["pair_added_mb"] = after - before;
}
BENCHMARK(memory_of_a_composed_camera_pair)->Iterations(1)->Unit(benchmark::kMillisecond);

// Linux only: the peak resident set since it was last reset, in megabytes of 2^20 bytes, the
// unit of plexa.ini's budget.
double peak_resident_megabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0; // given in KiB
        }
    }
    return 0;
}

void reset_peak_resident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Arguments: the number of pairs, the budget in megabytes (written in plexa.ini).
void window_batch_memory(benchmark::State& state) {
    namespace fs = std::filesystem;
    const auto pair_count = static_cast<int>(state.range(0));
    const auto budget_mb = static_cast<int>(state.range(1));
    const std::string folder = bench::folder().file("memory");
    fs::create_directories(folder);
    std::vector<std::string> lefts;
    std::vector<std::string> rights;
    // Names of their own for each pair, all hard links to the one camera pair.
    for (int i = 1; i <= pair_count; ++i) {
        const std::string n = std::to_string(i);
        lefts.push_back(folder + "/l" + n + ".bmp");
        rights.push_back(folder + "/r" + n + ".bmp");
        fs::create_hard_link(bench::folder().file("left.bmp"), lefts.back());
        fs::create_hard_link(bench::folder().file("right.bmp"), rights.back());
    }
    const std::string settings = bench::folder().file("plexa.ini");
    std::ofstream(settings) << "[batch]\nmemory_mb=" << budget_mb << "\n";
    bench::forget_camera_pictures();
    malloc_trim(0);

    double peak = 0;
    double reshow_ms = 0;
    double load_ms = 0;
    for (auto _ : state) {
        bench::window_session session;
        Tfiles_form& dialog = session.pairing_dialog();
        dialog.set_lists(lefts, {}, rights);
        dialog.findChild<QCheckBox*>("save_check")->setChecked(true);
        dialog.findChild<QCheckBox*>("ram_check")->setChecked(false);
        dialog.show();
        reset_peak_resident();
        session.click(dialog.findChild<QPushButton*>("process_button"));
        while (dialog.processing()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        session.wait_until_idle();
        peak = peak_resident_megabytes();
        if (!session.boxes.first_text.empty() ||
            dialog.records().count() != pair_count) {
            state.SkipWithError(("the run failed: " + session.boxes.first_text).c_str());
            return;
        }
        if (dialog.records().at(0).left_picture) {
            state.SkipWithError("the first pair kept its pictures: the budget holds every pair");
            return;
        }

        session.click("mode_button"); // shows the browser
        QListWidget* browser = session.child<QListWidget>("file_listbox");
        auto start = std::chrono::steady_clock::now();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier,
                          browser->visualItemRect(browser->item(0)).center());
        session.wait_until_idle();
        reshow_ms = milliseconds_since(start);

        start = std::chrono::steady_clock::now();
        session.load("left_button", "memory/l1.bmp");
        session.load("right_button", "memory/r1.bmp");
        session.click("create_button");
        load_ms = milliseconds_since(start);
        if (!session.boxes.first_text.empty()) {
            state.SkipWithError(("loading failed: " + session.boxes.first_text).c_str());
            return;
        }
    }
    fs::remove(settings);
    fs::remove_all(folder);
    constexpr double picture_mb = bench::camera_width * bench::camera_height * 3.0 / (1 << 20);
    state.counters["peak_rss_mb"] = peak;
    state.counters["budget_mb"] = budget_mb;
    state.counters["all_pictures_mb"] = pair_count * 3 * picture_mb;
    state.counters["reshow_ms"] = reshow_ms;
    state.counters["load_and_create_ms"] = load_ms;
}
BENCHMARK(window_batch_memory)->Args({60, 1500})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plexa
