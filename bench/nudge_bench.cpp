// One nudge on a loaded camera-sized pair, from the click on the arrow to the repainted preview:
// the composition, its copy into main_image and the scaling for display. Also on a pair that
// Align has turned (argument turned), which composes from the resampled pair the window keeps.
#include "app/program_windows.h"
#include "bench_pictures.h"
#include "main_window/anaglyph_form.h"
#include "main_window/zoom_view.h"
#include "picture/picture_file.h"
#include "platform/window/image_view.h"
#include "window_session.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace plexa {
namespace {

using bench::folder;
using bench::window_session;

// The scene pair with its right view turned, written beside the other pictures once a run.
void write_turned_pair() {
    if (std::filesystem::exists(folder().file("turned_right.bmp"))) {
        return;
    }
    const bench::camera_views views = bench::camera_scene_pair(0.8);
    write_bmp_file(views.left, folder().file("turned_left.bmp"));
    write_bmp_file(views.right, folder().file("turned_right.bmp"));
}

void nudge_camera_pair(benchmark::State& state) {
    window_session session;
    Tanaglyph_form& window = session.main_window();
    if (state.range(1) == 1) {
        write_turned_pair();
        session.load("left_button", "turned_left.bmp");
        session.load("right_button", "turned_right.bmp");
        window.align_command();
        session.wait_until_idle();
        if (window.resampling() == pair_resampling{}) {
            state.SkipWithError("Align did not turn the pair");
            return;
        }
    } else {
        session.load("left_button", "left.bmp");
        session.load("right_button", "right.bmp");
    }
    session.click("create_button");
    session.child<zoom_view>("main_image")->repaint();
    // A turned pair is cut to the part both views share.
    const std::int32_t width = window.result_work_image().width();
    if (!session.boxes.first_text.empty() || width < 5800) {
        state.SkipWithError(("the pair did not compose: " + session.boxes.first_text).c_str());
        return;
    }
    if (state.range(0) == 1) {
        session.child<zoom_view>("main_image")
            ->zoom_actual(session.child<zoom_view>("main_image")->rect().center());
        session.child<zoom_view>("main_image")->repaint();
    }

    // Right and left by turns, so the result keeps its size give or take one column. The cyan
    // layer moves: the aligned pair starts with it right of the red one, and a step right then
    // narrows the result as it does for the unaligned pair. The window composes into two
    // buffers by turns (one is on show while the other is made), so a third one is a new
    // allocation.
    std::set<const std::uint8_t*> buffers{window.result_work_image().data()};
    bool rightwards = true;
    std::int64_t missed = 0;
    for (auto _ : state) {
        session.click(rightwards ? session.child<QToolButton>("cyan_right_correction_button")
                                 : session.child<QToolButton>("cyan_left_correction_button"));
        session.child<zoom_view>("main_image")->repaint();
        missed += session.child<zoom_view>("main_image")->picture().width() !=
                  (rightwards ? width - 1 : width);
        rightwards = !rightwards;
        buffers.insert(window.result_work_image().data());
        buffers.insert(session.child<zoom_view>("main_image")->picture().data());
    }
    const auto reallocations = static_cast<std::int64_t>(buffers.size()) - 2;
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
    ->ArgNames({"actual_size", "turned"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);

} // namespace
} // namespace plexa
