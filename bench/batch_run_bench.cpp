// The window's batch run on 20 pairs of 4000 x 3000 BMP with "Save to disk", once with "Minimal
// use of RAM" off (the default: the records keep every picture) and once on (argument 1),
// beside plexa-cli batch --jobs 2 on the same pairs in the same iteration: the time of each, their
// ratio, and the longest time the window's event loop went without turning (a 1 ms timer on the UI
// thread) during the run. The machine is shared, so processor time is counted beside wall time: the
// window's whole process (its worker threads and the UI thread), the UI thread alone, and the
// plexa-cli child. idle_stall_ms is the same probe while plexa-cli does the same work and the
// window does nothing: on a busy machine, how late a tick comes anyway.
#include "app/program_windows.h"
#include "bench_pictures.h"
#include "main_window/anaglyph_form.h"
#include "pairing_dialog/files_form.h"
#include "picture/picture_file.h"
#include "platform/window/application.h"
#include "platform/window/qt_text.h"
#include "window_session.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace plexa {
namespace {

namespace fs = std::filesystem;

constexpr int pair_count = 20;
constexpr int width = 4000;
constexpr int height = 3000;

Bitmap cropped(const Bitmap& camera) {
    Bitmap picture(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        std::copy_n(camera.scan_line(y), picture.row_bytes(), picture.scan_line(y));
    }
    return picture;
}

// Every pair has names of its own; the files are hard links to one left and one right picture,
// which both tools then read from the same cache.
struct batch_pairs {
    batch_pairs() {
        const std::string folder = bench::folder().file("batch");
        fs::create_directories(folder);
        const std::string left = folder + "/left.bmp";
        const std::string right = folder + "/right.bmp";
        write_bmp_file(cropped(bench::camera_picture(1)), left);
        write_bmp_file(cropped(bench::camera_picture(2)), right);
        for (int i = 1; i <= pair_count; ++i) {
            const std::string n = std::to_string(i);
            lefts.push_back(folder + "/l" + n + ".bmp");
            rights.push_back(folder + "/r" + n + ".bmp");
            fs::create_hard_link(left, lefts.back());
            fs::create_hard_link(right, rights.back());
        }
        set_file = folder + "/cli.plexa";
    }
    std::vector<std::string> lefts;
    std::vector<std::string> rights;
    std::string set_file;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Linux only: processor time, user and system, in seconds.
double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}
double processor_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}
double thread_processor_seconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void window_batch_against_cli(benchmark::State& state) {
    static const batch_pairs pairs;
    bench::window_session session;
    Tfiles_form& dialog = session.pairing_dialog();
    dialog.set_lists(pairs.lefts, {}, pairs.rights);
    dialog.findChild<QCheckBox*>("save_check")->setChecked(true);
    dialog.findChild<QCheckBox*>("ram_check")->setChecked(state.range(0) != 0);

    std::string cli = PLEXA_CLI_PATH " batch --quiet --jobs 2 --set '" + pairs.set_file + "'";
    for (int i = 0; i < pair_count; ++i) {
        cli += " '" + pairs.lefts[i] + "' '" + pairs.rights[i] + "'";
    }

    double window_seconds = 0;
    double cli_seconds = 0;
    double window_processor = 0;
    double ui_processor = 0;
    double cli_processor = 0;
    qint64 longest_stall = 0;
    // The first run is also the first time the process touches memory for pictures of this
    // size, which this machine hands out slowly; its stall is shown apart.
    qint64 longest_later_stall = 0;
    qint64 idle_stall = 0;
    bool first_run = true;
    for (auto _ : state) {
        dialog.show();
        QCoreApplication::processEvents();
        QElapsedTimer since_tick;
        QTimer ticks;
        QElapsedTimer run_clock;
        run_clock.start();
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 gap = since_tick.restart();
            if (gap > 30 && std::getenv("PLEXA_BENCH_STALLS") != nullptr) {
                std::fprintf(stderr, "stall %lld ms ending at %lld ms\n",
                             static_cast<long long>(gap),
                             static_cast<long long>(run_clock.elapsed()));
            }
            longest_stall = std::max(longest_stall, gap);
            if (!first_run) {
                longest_later_stall = std::max(longest_later_stall, gap);
            }
        });
        ticks.start(1);
        since_tick.start();
        const double process_before = processor_seconds(RUSAGE_SELF);
        const double ui_before = thread_processor_seconds();
        const auto window_start = std::chrono::steady_clock::now();
        // The click returns at once; the run goes on while the loop turns, as for the user.
        session.click(dialog.findChild<QPushButton*>("process_button"));
        while (dialog.processing()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        window_seconds += seconds_since(window_start);
        ui_processor += thread_processor_seconds() - ui_before;
        window_processor += processor_seconds(RUSAGE_SELF) - process_before;
        ticks.stop();
        first_run = false;
        if (!session.boxes.first_text.empty()) {
            state.SkipWithError(("the run failed: " + session.boxes.first_text).c_str());
            return;
        }
        // Emptied as the user empties it, with the browser's Clear; its question is no failure.
        session.main_window().clear_batch_buttonClick();
        session.wait_until_idle(); // the question opens, and is answered, from the event loop
        session.boxes.first_text.clear();

        const double children_before = processor_seconds(RUSAGE_CHILDREN);
        const auto cli_start = std::chrono::steady_clock::now();
        QProcess child;
        child.start("/bin/sh", {"-c", QString::fromStdString(cli)});
        QTimer idle_ticks;
        QElapsedTimer since_idle_tick;
        QObject::connect(&idle_ticks, &QTimer::timeout, [&] {
            idle_stall = std::max(idle_stall, since_idle_tick.restart());
        });
        idle_ticks.start(1);
        since_idle_tick.start();
        while (child.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        idle_ticks.stop();
        const bool cli_ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        cli_seconds += seconds_since(cli_start);
        cli_processor += processor_seconds(RUSAGE_CHILDREN) - children_before;
        if (!cli_ok) {
            state.SkipWithError("plexa-cli batch failed");
            return;
        }
    }
    if (!session.boxes.first_text.empty()) {
        state.SkipWithError(("the run failed: " + session.boxes.first_text).c_str());
        return;
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["window_s"] = window_seconds / runs;
    state.counters["cli_jobs2_s"] = cli_seconds / runs;
    state.counters["ratio"] = window_seconds / cli_seconds;
    state.counters["window_cpu_s"] = window_processor / runs;
    state.counters["ui_thread_cpu_s"] = ui_processor / runs;
    state.counters["cli_cpu_s"] = cli_processor / runs;
    state.counters["cpu_ratio"] = window_processor / cli_processor;
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
    state.counters["later_runs_stall_ms"] = static_cast<double>(longest_later_stall);
    state.counters["idle_stall_ms"] = static_cast<double>(idle_stall);
}
BENCHMARK(window_batch_against_cli)
    ->ArgName("minimal_ram")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
} // namespace plexa
