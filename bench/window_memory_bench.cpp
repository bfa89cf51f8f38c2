// The memory a 6000 x 4000 pair takes in the main window once loaded and composed: the process's
// resident set then, and how much the pair added to it. Run on its own (the other window
// benchmarks keep their pictures in memory), e.g. --benchmark_filter=memory.
#include "app/program_windows.h"
#include "bench_pictures.h"
#include "main_window/anaglyph_form.h"
#include "platform/window/image_view.h"
#include "window_session.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <unistd.h>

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
        Tanaglyph_form& window = *anaglyph_form;
        session.load(window.left_button, "left.bmp");
        session.load(window.right_button, "right.bmp");
        session.click(window.create_button);
        for (image_view* view :
             {window.left_image, window.right_image, static_cast<image_view*>(window.main_image)}) {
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

} // namespace
} // namespace plexa
