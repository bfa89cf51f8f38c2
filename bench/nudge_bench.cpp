// One nudge on a loaded camera-sized pair, from the click on the arrow to the repainted preview:
// the composition, its copy into main_image and the scaling for display. Also on a pair that
// Align has turned (argument turned), which composes from the resampled pair the window keeps.
#include "main_window/anaglyph_form.h"
#include "main_window/zoom_view.h"
#include "app/program_windows.h"
#include "platform/window/image_view.h"
#include "window_session.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace plexa {
namespace {

using bench::folder;
using bench::window_session;

void nudge_camera_pair(benchmark::State& state) {
    window_session session;
    Tanaglyph_form& window = *anaglyph_form;
    session.load(window.left_button, "left.bmp");
    session.load(window.right_button, "right.bmp");
    if (state.range(1) == 1) {
        window.correction.rotation_degrees = 0.8;
    }
    session.click(window.create_button);
    window.main_image->repaint();
    // A turned pair is cut to the part both views share.
    const std::int32_t width = window.result_work_image.width();
    if (!session.boxes.first_text.empty() || width < 5800) {
        state.SkipWithError(("the pair did not compose: " + session.boxes.first_text).c_str());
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
        missed += window.main_image->picture().width() != (rightwards ? width - 1 : width);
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
    ->ArgNames({"actual_size", "turned"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);

} // namespace
} // namespace plexa
