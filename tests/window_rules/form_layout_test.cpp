#include "platform/core/error.h"
#include "window_rules/form_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace plexa {
namespace {

constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

TEST(form_layout, lays_out_the_worked_sizes) {
    struct layout_case {
        std::int32_t client_width;
        std::int32_t client_height;
        bool batch;
        std::int32_t main_width;     // M
        std::int32_t column_width;   // L
        std::int32_t preview_height; // H
        std::int32_t small_width;
        std::int32_t small_height;
        std::int32_t right_image_top;
        std::int32_t main_image_width;
        std::int32_t main_image_height;
        std::optional<file_panel_layout> file_panel;
    };
    const layout_case cases[] = {
        {723, 120, false, 506, 217, 63, 209, 23, 35, 498, 55, std::nullopt},
        {728, 418, false, 509, 219, 361, 211, 172, 184, 501, 353, std::nullopt},
        {921, 418, true, 509, 219, 361, 211, 172, 184, 501, 353,
         file_panel_layout{728, 353, 321, 728, 353}},
        {1000, 600, false, 699, 301, 543, 293, 263, 275, 691, 535, std::nullopt},
        {1193, 600, true, 699, 301, 543, 293, 263, 275, 691, 535,
         file_panel_layout{1000, 535, 503, 1000, 535}},
        // Too small for the fixed parts: nothing is clamped, and halving truncates toward 0.
        {100, 50, false, 69, 31, -7, 23, -11, 1, 61, -15, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.client_width) + " x " + std::to_string(c.client_height) +
                     (c.batch ? " batch" : " single"));
        const auto layout = lay_out_form(c.client_width, c.client_height, c.batch);
        EXPECT_EQ(layout.control_panel_top, c.preview_height);
        EXPECT_EQ(layout.left_right_images_panel,
                  (layout_rect{0, 0, c.column_width, c.preview_height}));
        EXPECT_EQ(layout.left_image, (layout_rect{4, 4, c.small_width, c.small_height}));
        EXPECT_EQ(layout.right_image,
                  (layout_rect{4, c.right_image_top, c.small_width, c.small_height}));
        EXPECT_EQ(layout.main_image_panel,
                  (layout_rect{c.column_width, 0, c.main_width, c.preview_height}));
        EXPECT_EQ(layout.main_image, (layout_rect{4, 4, c.main_image_width, c.main_image_height}));
        EXPECT_EQ(layout.file_panel, c.file_panel);
    }
}

TEST(form_layout, the_list_box_keeps_its_distance_to_the_panel_bottom) {
    // Heights as a previous pass left them: the fixed part is measured afresh every time.
    fixed_sizes after_pass;
    after_pass.file_panel_height = 535;
    after_pass.file_listbox_height = 503;
    EXPECT_EQ(lay_out_form(921, 418, true, after_pass).file_panel->file_listbox_height, 321);

    fixed_sizes gap_below_list;
    gap_below_list.file_listbox_height = 300;
    const auto panel = *lay_out_form(921, 418, true, gap_below_list).file_panel;
    EXPECT_EQ(panel.file_panel_height - panel.file_listbox_height, 353 - 300);
}

TEST(form_layout, overflow_is_reported_not_wrapped) {
    struct overflow_case {
        std::int32_t client_width;
        std::int32_t client_height;
        bool batch;
    };
    const overflow_case cases[] = {
        {1000, int32_min + 10, false}, // preview height
        {int32_min + 100, 600, true},  // width beside the file panel
        {1000, int32_min + 60, false}, // small preview height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.client_width) + " x " + std::to_string(c.client_height));
        try {
            lay_out_form(c.client_width, c.client_height, c.batch);
            ADD_FAILURE() << "no overflow reported";
        } catch (const error& failure) {
            EXPECT_STREQ(failure.what(), "Integer overflow");
        }
    }
    EXPECT_NO_THROW(lay_out_form(int32_max, int32_max, true));
}

TEST(form_layout, accepts_sizes_from_the_limits_up) {
    // A frame 27 pixels high: the outer height 146 leaves a client height of 119.
    struct acceptance_case {
        bool resizing;
        bool batch;
        std::int32_t width;
        std::int32_t height;
        bool accepted;
    };
    const acceptance_case cases[] = {
        {false, false, 730, 445, false}, {false, false, 731, 445, true},
        {false, true, 923, 445, false},  {false, true, 924, 445, true},
        {false, false, 736, 146, false}, {false, false, 736, 147, true},
        {false, true, 929, 146, false},  {false, true, 929, 147, true},
        {true, false, 1000, 600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                     (c.batch ? " batch" : " single") + (c.resizing ? " resizing" : ""));
        const resize_state state{c.resizing, c.batch, 445, 418};
        EXPECT_EQ(form_can_resize(c.width, c.height, state), c.accepted);
    }
}

TEST(form_layout, switches_mode_in_order) {
    using enum mode_action;
    struct mode_case {
        const char* name;
        bool batch;
        bool maximised;
        std::int32_t width;
        std::int32_t left;
        std::vector<mode_step> steps;
    };
    const mode_case cases[] = {
        {"into batch",
         true,
         false,
         736,
         107,
         {{enable_file_panel},
          {set_width, 929},
          {set_left, 11},
          {show_file_panel},
          {show_progress_panel}}},
        {"back to single",
         false,
         false,
         929,
         11,
         {{hide_file_panel},
          {hide_progress_panel},
          {disable_file_panel},
          {set_left, 107},
          {set_width, 736}}},
        {"closing in batch mode",
         false,
         false,
         1122,
         300,
         {{hide_file_panel},
          {hide_progress_panel},
          {disable_file_panel},
          {set_left, 396},
          {set_width, 929}}},
        {"maximised into batch",
         true,
         true,
         1920,
         0,
         {{enable_file_panel}, {lay_out}, {show_file_panel}, {show_progress_panel}}},
        {"maximised back to single",
         false,
         true,
         1920,
         0,
         {{hide_file_panel}, {hide_progress_panel}, {disable_file_panel}, {lay_out}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(set_mode_steps(c.batch, c.maximised, c.width, c.left), c.steps);
    }
}

TEST(form_layout, a_mode_switch_never_meets_a_refusal) {
    // batch_mode is switched before the width changes, so every width accepted in one mode
    // gives a width accepted in the other.
    for (const std::int32_t width : {731, 736, 1000, 1920}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(form_can_resize(width, 445, {false, false, 445, 418}));
        const auto widened = set_mode_steps(true, false, width, 100)[1];
        ASSERT_EQ(widened.action, mode_action::set_width);
        EXPECT_TRUE(form_can_resize(widened.value, 445, {false, true, 445, 418}));
        const auto narrowed = set_mode_steps(false, false, widened.value, 4)[4];
        ASSERT_EQ(narrowed.action, mode_action::set_width);
        EXPECT_EQ(narrowed.value, width);
        EXPECT_TRUE(form_can_resize(narrowed.value, 445, {false, false, 445, 418}));
    }
}

} // namespace
} // namespace plexa
