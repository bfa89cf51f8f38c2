// How long the main window stops answering while it works on a camera JPEG pair: Left, Right,
// Align, Create, a quick run of nudges and Export, driven as a user drives them. A timer on the
// UI thread ticks every 5 ms; the longest gap between two ticks is the longest the event loop
// was held. Arguments: the pair's size in megapixels (24: 6000 x 4000, 48: 8000 x 6000).
// idle_block_ms is the same probe over a second of the window doing nothing: on a machine busy
// with other work, that is how late a tick comes anyway.
#include "app/program_windows.h"
#include "bench_pictures.h"
#include "main_window/anaglyph_form.h"
#include "picture/picture_file.h"
#include "window_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace plexa {
namespace {

using bench::folder;
using bench::window_session;

// A 48 MP view is the 24 MP one stretched: the scene stays one Align can line up.
Bitmap stretched(const Bitmap& picture, std::int32_t width, std::int32_t height) {
    Bitmap result(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* from = picture.scan_line(
            static_cast<std::int32_t>(std::int64_t{y} * picture.height() / height));
        std::uint8_t* to = result.scan_line(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int64_t source = std::int64_t{x} * picture.width() / width;
            std::copy_n(from + 3 * source, 3, to + 3 * x);
        }
    }
    return result;
}

std::string pair_file(int megapixels, const char* side) {
    return folder().file("jpeg_" + std::to_string(megapixels) + "_" + side + ".jpg");
}

void write_jpeg_pair(int megapixels) {
    if (std::filesystem::exists(pair_file(megapixels, "right"))) {
        return;
    }
    bench::camera_views views = bench::camera_scene_pair(0.0);
    if (megapixels == 48) {
        views.left = stretched(views.left, 8000, 6000);
        views.right = stretched(views.right, 8000, 6000);
    }
    write_picture_file(views.left, pair_file(megapixels, "left"));
    write_picture_file(views.right, pair_file(megapixels, "right"));
}

// The gaps between the ticks of a 5 ms timer, the longest kept under the name of the step the
// window was going through.
class loop_probe {
public:
    loop_probe() {
        ticks_.setInterval(5);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { tick(); });
    }

    void start(const std::string& step) {
        step_ = step;
        since_tick_.start();
        ticks_.start();
    }
    void stop() {
        tick();
        ticks_.stop();
    }

    const std::map<std::string, qint64>& longest() const { return longest_; }

private:
    void tick() {
        qint64& longest = longest_[step_];
        longest = std::max(longest, since_tick_.restart());
    }

    QTimer ticks_;
    QElapsedTimer since_tick_;
    std::string step_;
    std::map<std::string, qint64> longest_;
};

void window_commands_on_camera_pair(benchmark::State& state) {
    const int megapixels = static_cast<int>(state.range(0));
    write_jpeg_pair(megapixels);
    window_session session;
    Tanaglyph_form& window = session.main_window();
    loop_probe probe;
    const auto step = [&](const std::string& name, auto&& command) {
        probe.start(name);
        command();
        session.wait_until_idle();
        probe.stop();
    };
    const std::string exported = folder().file("exported.jpg");
    for (auto _ : state) {
        step("idle", [&] {
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 1000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            }
        });
        step("load", [&] {
            session.dialogs.next_picture = pair_file(megapixels, "left");
            QTest::mouseClick(session.child<QPushButton>("left_button"), Qt::LeftButton);
            session.dialogs.next_picture = pair_file(megapixels, "right");
            QTest::mouseClick(session.child<QPushButton>("right_button"), Qt::LeftButton);
        });
        step("align", [&] { QTest::keyClick(session.child<zoom_view>("main_image"), Qt::Key_A); });
        step("create", [&] {
            QTest::mouseClick(session.child<QPushButton>("create_button"), Qt::LeftButton);
        });
        // Ten clicks about as quick as a hand gives them, each while the last may be composing.
        step("nudges", [&] {
            for (int click = 0; click < 10; ++click) {
                QTest::mouseClick(click % 2 == 0
                                      ? session.child<QToolButton>("cyan_right_correction_button")
                                      : session.child<QToolButton>("cyan_left_correction_button"),
                                  Qt::LeftButton);
                QElapsedTimer pause;
                pause.start();
                while (pause.elapsed() < 60) {
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
                }
            }
        });
        std::filesystem::remove(exported);
        step("export", [&] {
            session.dialogs.next_save_name = exported;
            QTest::mouseClick(session.child<QPushButton>("save_button"), Qt::LeftButton);
        });
    }
    std::filesystem::remove(exported);
    if (!session.boxes.first_text.empty()) {
        state.SkipWithError(("a command failed: " + session.boxes.first_text).c_str());
        return;
    }
    if (window.result_work_image().width() < 5800) {
        state.SkipWithError("the pair did not compose");
        return;
    }
    qint64 longest = 0;
    for (const auto& [name, gap] : probe.longest()) {
        state.counters[name + "_block_ms"] = static_cast<double>(gap);
        if (name != "idle") {
            longest = std::max(longest, gap);
        }
    }
    state.counters["longest_block_ms"] = static_cast<double>(longest);
}
BENCHMARK(window_commands_on_camera_pair)
    ->ArgName("megapixels")
    ->Arg(24)
    ->Arg(48)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
} // namespace plexa
