/*
 * Checks how stored settings and a list of monitors turn into the main window's starting
 * rectangle, its monitor index, its maximised flag and its load folder. The tests that load
 * settings fill a stored_settings, build an environment around some monitors, call
 * load_window_settings and compare the result. A field left unset counts as missing, so the tables
 * show both what a stored value does and what takes its place. The last two tests call
 * keep_on_monitor and monitor_for_window directly, with no settings involved. Monitors and screen
 * size are plain data, so the expected numbers do not depend on the machine.
 */
#include "platform/core/native_path.h"
#include "window_rules/form_layout.h"
#include "window_rules/window_placement.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::native;

const monitor_info full_hd{{0, 0, 1920, 1080}, true};
// Its left edge touches full_hd's right edge at x = 1920: both lie in one coordinate system, and a
// window can straddle them.
const monitor_info second_full_hd{{1920, 0, 1920, 1080}, false};

// The main window as creation leaves it: single mode, 736 by 445 with a 27-pixel high frame.
placement_environment environment(std::vector<monitor_info> monitors) {
    placement_environment env;
    env.window = {107, 110, 736, 445};
    env.monitors = std::move(monitors);
    // Unlike any monitor in these tables, so a rectangle computed from the screen size is
    // recognisable: a 736 wide window centres at (1280 - 736) / 2 = 272, against 592 on full_hd.
    env.screen_width = 1280;
    env.screen_height = 1024;
    env.load_folder = native("C:\\plexa\\");
    // Applies the form's own resize rule. The difference of the last two numbers, 445 - 418 = 27,
    // is the frame that an outer height loses before it is judged: 147 leaves 120 and is taken,
    // 146 leaves 119 and is refused.
    env.size_accepted = [](std::int32_t width, std::int32_t height) {
        return form_can_resize(width, height, {false, false, 445, 418});
    };
    return env;
}

// A nullopt coordinate stays missing, which makes loading centre the window along that axis.
stored_settings stored_monitor_and_position(std::int32_t monitor, std::optional<std::int32_t> left,
                                            std::optional<std::int32_t> top) {
    stored_settings stored;
    stored.monitor = monitor;
    stored.left = left;
    stored.top = top;
    return stored;
}

TEST(window_placement, places_the_window_from_its_settings) {
    struct placement_case {
        const char* name;
        stored_settings stored;
        std::vector<monitor_info> monitors;
        screen_rect window;
        std::int32_t monitor_index;
    };
    stored_settings width_700;
    width_700.width = 700;
    stored_settings larger;
    larger.width = 1000;
    larger.height = 600;
    stored_settings height_146;
    height_146.height = 146; // client height 119
    stored_settings height_147;
    height_147.height = 147;
    stored_settings left_3000;
    left_3000.left = 3000;

    // Centring rounds down: on full_hd left is (1920 - 736) / 2 = 592 and top (1080 - 445) / 2 =
    // 317. The window must then lie on the chosen monitor, so left becomes 1920 on the second one
    // and -736, the right edge at 0, on the one to the left. Centring uses the size finally taken:
    // height 147 gives (1080 - 147) / 2 = 466. Without a primary monitor the screen size serves
    // instead, (1024 - 445) / 2 = 289, and left 5000 is not pulled back.
    const placement_case cases[] = {
        {"no settings file", {}, {full_hd}, {592, 317, 736, 445}, 0},
        {"stored monitor out of range, position kept on the primary one",
         stored_monitor_and_position(2, 100, -20),
         {full_hd},
         {100, 0, 736, 445},
         0},
        {"second monitor without a position",
         stored_monitor_and_position(1, std::nullopt, std::nullopt),
         {full_hd, second_full_hd},
         {1920, 317, 736, 445},
         1},
        {"monitor left of the primary one",
         stored_monitor_and_position(0, std::nullopt, std::nullopt),
         {{{-1920, 0, 1920, 1080}, false}, full_hd},
         {-736, 317, 736, 445},
         0},
        {"left 3000 on one monitor", left_3000, {full_hd}, {1184, 317, 736, 445}, 0},
        {"width 700 refused", width_700, {full_hd}, {592, 317, 736, 445}, 0},
        {"client height 119 refused", height_146, {full_hd}, {592, 317, 736, 445}, 0},
        {"client height 120 taken", height_147, {full_hd}, {592, 466, 736, 147}, 0},
        {"stored size centred", larger, {full_hd}, {460, 240, 1000, 600}, 0},
        {"primary monitor later in the list",
         {},
         {{{-1920, 0, 1920, 1080}, false}, {{0, 0, 2560, 1440}, true}},
         {912, 497, 736, 445},
         1},
        {"no primary monitor: screen size, not moved, index kept",
         stored_monitor_and_position(7, 5000, std::nullopt),
         {{{0, 0, 1920, 1080}, false}},
         {5000, 289, 736, 445},
         7},
        {"no monitor at all", {}, {}, {272, 289, 736, 445}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto settings = load_window_settings(c.stored, environment(c.monitors));
        EXPECT_EQ(settings.window, c.window);
        EXPECT_EQ(settings.monitor_index, c.monitor_index);
        EXPECT_FALSE(settings.maximised);
    }
}

// Reading the settings never fails: a stored value that the window's arithmetic cannot take
// (its far edge, its size less the frame) counts as missing, and the others still apply.
TEST(window_placement, a_value_whose_arithmetic_would_overflow_counts_as_missing) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
    // Wide enough for the row with width 2000, which centres at (2560 - 2000) / 2 = 280. On
    // full_hd that width would be cut to 1920, and the row would no longer show the overflow
    // alone.
    const monitor_info large{{0, 0, 2560, 1440}, true};
    struct overflow_case {
        const char* name;
        std::optional<std::int32_t> width, height, left, top;
        screen_rect window;
    };
    // 2147483647 + 736 does not fit, so left is dropped and centred while top 50 stays. The far
    // edge is taken with the stored size: most - 500 + 600 overflows, though most - 500 + 445
    // would fit. The smallest height less the 27 pixel frame does not fit either, so 445 remains.
    // In the last row the width is dropped but the height of 500 beside it is kept.
    const overflow_case cases[] = {
        {"left at the largest integer", {}, {}, most, 50, {592, 50, 736, 445}},
        {"top at the largest integer", {}, {}, 100, most, {100, 317, 736, 445}},
        {"left plus the stored width", 2000, {}, 2147483000, 60, {280, 60, 2000, 445}},
        {"top plus the stored height", {}, 600, 70, most - 500, {70, 240, 736, 600}},
        {"height at the smallest integer", {}, least, 100, 50, {100, 50, 736, 445}},
        {"width at the smallest integer", least, 500, 100, 50, {100, 50, 736, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stored_settings stored;
        stored.monitor = 0;
        stored.width = c.width;
        stored.height = c.height;
        stored.left = c.left;
        stored.top = c.top;
        stored.load_path = native("D:\\stereo\\");
        // Declared outside the macro, which wraps its statement in a block of its own. A throw
        // ends the whole test there, so the rows after it do not run.
        window_settings settings;
        ASSERT_NO_THROW(settings = load_window_settings(
                            stored, environment({c.width == 2000 ? large : full_hd})));
        EXPECT_EQ(settings.window, c.window);
        EXPECT_EQ(settings.monitor_index, 0);
        EXPECT_EQ(settings.load_folder, native("D:\\stereo\\"));
    }
}

// A stored size larger than the monitor's work area is cut to it, so that the window fits and
// is kept on the monitor with its title bar on it, at every start alike.
TEST(window_placement, a_stored_size_larger_than_the_work_area_is_cut_to_it) {
    const monitor_info small{{0, 0, 1600, 1000}, true};
    // The third rectangle is the work area, here 40 pixels shorter than the monitor. Monitors
    // given without one are expected to offer their full rectangle.
    const monitor_info docked{{0, 0, 1920, 1080}, true, {0, 0, 1920, 1040}};
    const monitor_info tiny{{0, 0, 700, 500}, true};
    const monitor_info second_small{{1920, 0, 1600, 1000}, false};
    struct cut_case {
        const char* name;
        std::int32_t width, height;
        std::optional<std::int32_t> left, top;
        std::vector<monitor_info> monitors;
        // Both the stored index and the expected one, as cutting the size must not change the
        // monitor.
        std::int32_t monitor;
        screen_rect window;
    };
    // -900 and -400 are 1600 - 2500 and 1000 - 1400, which line up the far edges of the uncut
    // window with the monitor's; after the cut the window has to sit at 0, 0. On the second
    // monitor a width of 1600 from 3000 would end at 4600, past 3520, so left goes back to 1920.
    // On the tiny monitor a width of 700 is refused, but a height of 500 is taken.
    const cut_case cases[] = {
        {"100000 square", 100000, 100000, {}, {}, {full_hd}, 0, {0, 0, 1920, 1080}},
        {"2500 x 1400 at 0, 0", 2500, 1400, 0, 0, {small}, 0, {0, 0, 1600, 1000}},
        {"2500 x 1400 where the last start left it",
         2500,
         1400,
         -900,
         -400,
         {small},
         0,
         {0, 0, 1600, 1000}},
        {"on a second monitor",
         2500,
         1400,
         3000,
         500,
         {full_hd, second_small},
         1,
         {1920, 0, 1600, 1000}},
        {"a task bar takes the bottom", 1920, 1080, 0, 0, {docked}, 0, {0, 0, 1920, 1040}},
        {"fits already", 1600, 1000, 0, 0, {small}, 0, {0, 0, 1600, 1000}},
        // The work area is below the smallest width taken: the window keeps its width, its
        // left edge on the monitor.
        {"smaller than the window can be", 100000, 100000, 50, 50, {tiny}, 0, {0, 0, 736, 500}},
        {"no monitor: the screen's size", 100000, 100000, 0, 0, {}, -1, {0, 0, 1280, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stored_settings stored;
        stored.monitor = c.monitor;
        stored.width = c.width;
        stored.height = c.height;
        stored.left = c.left;
        stored.top = c.top;
        const auto settings = load_window_settings(stored, environment(c.monitors));
        EXPECT_EQ(settings.window, c.window);
        EXPECT_EQ(settings.monitor_index, c.monitor);
    }
}

// The position is corrected even though the window starts maximised: left 3000 becomes 1920 - 736
// = 1184, so the normal rectangle already lies on the monitor.
TEST(window_placement, a_maximised_window_keeps_its_normal_rectangle) {
    stored_settings stored = stored_monitor_and_position(0, 3000, 50);
    stored.maximised = true;
    const auto settings = load_window_settings(stored, environment({full_hd}));
    EXPECT_TRUE(settings.maximised);
    EXPECT_EQ(settings.window, (screen_rect{1184, 50, 736, 445}));
}

TEST(window_placement, the_load_path_gets_its_separator_in_the_box_only) {
    struct load_path_case {
        std::optional<std::string> stored;
        std::string command_line_folder;
        std::string load_folder;
        std::string path_edit_text;
    };
    // A missing path falls back to the environment's folder. A stored path stays as it is in
    // load_folder and gains a trailing separator only in path_edit_text; one that already ends in
    // a separator gets no second.
    const load_path_case cases[] = {
        {std::nullopt, native("C:\\plexa\\"), native("C:\\plexa\\"), native("C:\\plexa\\")},
        {native("D:\\stereo"), native("C:\\plexa\\"), native("D:\\stereo"), native("D:\\stereo\\")},
        {native("D:\\stereo\\"), native("C:\\plexa\\"), native("D:\\stereo\\"),
         native("D:\\stereo\\")},
        {std::string(), native("C:\\plexa\\"), "", ""},
        {std::nullopt, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(missing)"));
        stored_settings stored;
        stored.load_path = c.stored;
        auto env = environment({full_hd});
        env.load_folder = c.command_line_folder;
        const auto settings = load_window_settings(stored, env);
        EXPECT_EQ(settings.load_folder, c.load_folder);
        EXPECT_EQ(settings.path_edit_text, c.path_edit_text);
    }
}

TEST(window_placement, keeps_a_window_on_its_monitor) {
    struct keep_case {
        const char* name;
        screen_rect window;
        screen_rect kept;
    };
    // The near edge has the last word: lining up the right edge of a 2000 wide window would put
    // left at 1920 - 2000 = -80, but 0 is expected. A window that fits stops at the far edge
    // instead, at 1920 - 736 = 1184 or 1080 - 445 = 635. The size comes back unchanged, as cutting
    // belongs to load_window_settings.
    const keep_case cases[] = {
        {"inside", {100, 100, 736, 445}, {100, 100, 736, 445}},
        {"past the right edge", {1500, 100, 736, 445}, {1184, 100, 736, 445}},
        {"past the bottom", {100, 900, 736, 445}, {100, 635, 736, 445}},
        {"wider than the monitor: the left edge wins", {100, 100, 2000, 445}, {0, 100, 2000, 445}},
        {"higher than the monitor", {100, 300, 736, 1200}, {100, 0, 736, 1200}},
        {"wider and left of it: the left edge wins", {-10, 100, 2000, 445}, {0, 100, 2000, 445}},
        {"higher and above it: the top edge wins", {100, -5, 736, 1200}, {100, 0, 736, 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keep_on_monitor(c.window, full_hd.rect), c.kept);
    }
}

TEST(window_placement, finds_the_monitor_a_window_is_on) {
    struct monitor_case {
        const char* name;
        screen_rect window;
        std::int32_t monitor;
    };
    // The larger share decides: at 1800 the window has 120 pixels on the first monitor and 616 on
    // the second. At 1552 it has 368 on each, and the lower index wins the tie. Without any
    // overlap the nearest monitor is taken rather than none.
    const monitor_case cases[] = {
        {"mostly on the second", {1800, 0, 736, 445}, 1},
        {"half on each: the first", {1552, 0, 736, 445}, 0},
        {"right of both: the nearest", {5000, 0, 736, 445}, 1},
        {"below the first: the nearest", {100, 2000, 736, 445}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitor_for_window(c.window, {full_hd, second_full_hd}), c.monitor);
    }
    // -1 stands for having no monitors, the same index the settings carry when loaded with an
    // empty list.
    EXPECT_EQ(monitor_for_window({0, 0, 736, 445}, {}), -1);
}

} // namespace
} // namespace plexa
