/*
 * Checks how paths move between three lists by presses, by kind of file and by name. A first press
 * on a row arms it; a press on the armed row moves the item, and the button picks which of the
 * other two lists receives it. The lists and their armed rows are the state that each call changes
 * and the expectations read back.
 */
#include "batch/pairing_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plexa {
namespace {

using names = std::vector<std::string>;
constexpr auto left = pairing_side::left;
constexpr auto middle = pairing_side::middle;
constexpr auto right = pairing_side::right;

// A press as the dialog makes it, minus the list boxes and the preview.
void press(pairing_lists& lists, pairing_side side, std::int32_t row, bool left_button) {
    // This is asked before the row is armed; the other way round, a single press would arm and
    // move at once.
    if (!press_moves(lists, side, row)) {
        lists.armed(side) = row;
        return;
    }
    move_item(lists, side, row, move_destination(side, left_button));
}

TEST(pairing_lists, the_button_on_the_armed_item_decides_where_it_goes) {
    const struct {
        pairing_side from;
        bool left_button;
        pairing_side to;
    } cases[] = {
        {left, true, middle},   {left, false, right}, {middle, true, left},
        {middle, false, right}, {right, true, left},  {right, false, middle},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(move_destination(each.from, each.left_button), each.to)
            << static_cast<int>(each.from) << " " << each.left_button;

        pairing_lists lists;
        lists.paths(each.from) = {"a", "b"};
        lists.paths(each.to).push_back("z");
        // Row 0 here is z. A moved item is appended, so 0 must still name z afterwards.
        lists.armed(each.to) = 0;
        press(lists, each.from, 0, each.left_button);
        EXPECT_EQ(lists.paths(each.from), (names{"a", "b"})) << "the first press only arms";
        EXPECT_EQ(lists.armed(each.from), 0);
        press(lists, each.from, 0, each.left_button);
        EXPECT_EQ(lists.paths(each.from), names{"b"});
        EXPECT_EQ(lists.paths(each.to), (names{"z", "a"})) << "appended at the end";
        EXPECT_EQ(lists.armed(each.from), 0) << "the item that followed stays armed";
        EXPECT_EQ(lists.armed(each.to), 0) << "the destination's armed item stays";
    }
}

// The presses build on one another, so a changed or inserted row alters what the following rows
// must expect. For example, moving a out of middle row 0 leaves b there, still armed, and the next
// press on row 0 moves b without arming it first.
TEST(pairing_lists, a_sequence_of_presses_keeps_the_lists_and_their_armed_items) {
    const struct {
        pairing_side side;
        std::int32_t row;
        bool left_button;
        names left_paths;
        names middle_paths;
        names right_paths;
        std::int32_t left_armed;
        std::int32_t middle_armed;
        std::int32_t right_armed;
    } steps[] = {
        // Arm c, then send it right: nothing followed it, so nothing stays armed.
        {middle, 2, false, {}, {"a", "b", "c"}, {}, -1, 2, -1},
        {middle, 2, false, {}, {"a", "b"}, {"c"}, -1, -1, -1},
        // Arming another item of the same list does not move anything.
        {middle, 1, true, {}, {"a", "b"}, {"c"}, -1, 1, -1},
        {middle, 0, true, {}, {"a", "b"}, {"c"}, -1, 0, -1},
        {middle, 0, true, {"a"}, {"b"}, {"c"}, -1, 0, -1},
        {middle, 0, true, {"a", "b"}, {}, {"c"}, -1, -1, -1},
        // Each list has its own armed item.
        {right, 0, true, {"a", "b"}, {}, {"c"}, -1, -1, 0},
        {left, 1, true, {"a", "b"}, {}, {"c"}, 1, -1, 0},
        {right, 0, false, {"a", "b"}, {"c"}, {}, 1, -1, -1},
        {left, 1, false, {"a"}, {"c"}, {"b"}, -1, -1, -1},
    };
    pairing_lists lists;
    lists.middle_paths = {"a", "b", "c"};
    int number = 0;
    for (const auto& step : steps) {
        // Counts from 1, so a failure names the step by its place in the table.
        SCOPED_TRACE(++number);
        press(lists, step.side, step.row, step.left_button);
        EXPECT_EQ(lists.left_paths, step.left_paths);
        EXPECT_EQ(lists.middle_paths, step.middle_paths);
        EXPECT_EQ(lists.right_paths, step.right_paths);
        EXPECT_EQ(lists.left_selected, step.left_armed);
        EXPECT_EQ(lists.middle_selected, step.middle_armed);
        EXPECT_EQ(lists.right_selected, step.right_armed);
    }

    lists.clear_lists();
    EXPECT_TRUE(lists.left_paths.empty() && lists.middle_paths.empty() &&
                lists.right_paths.empty());
    EXPECT_EQ(lists.left_selected, -1);
}

TEST(pairing_lists, chosen_stereo_files_stand_in_both_side_lists_and_the_rest_in_the_middle) {
    pairing_lists lists;
    lists.left_paths = {"l0"};
    lists.right_paths = {"r0"};
    // The MPO ending counts in capitals too, and b_l.bmp goes to the middle although its name
    // carries a side mark.
    add_chosen_pictures(lists, {"a.jpg", "trip.MPO", "b_l.bmp", "wide.jps", "c.png"});
    EXPECT_EQ(lists.left_paths, (names{"l0", "trip.MPO", "wide.jps"}));
    EXPECT_EQ(lists.right_paths, (names{"r0", "trip.MPO", "wide.jps"}));
    EXPECT_EQ(lists.middle_paths, (names{"a.jpg", "b_l.bmp", "c.png"}));
}

TEST(pairing_lists, pairing_by_name_appends_the_pairs_and_leaves_the_rest_in_the_middle) {
    pairing_lists lists;
    lists.left_paths = {"x_l.jpg"};
    lists.right_paths = {"x_r.jpg"};
    lists.left_selected = 0;
    // hall mixes the case of its side letters and IMG2 has no underscore, yet both pair up.
    // lone_l.jpg has no partner and notes.png no side mark, while sea.mpo goes to both sides by
    // itself.
    lists.middle_paths = {"IMG2R.jpg", "lone_l.jpg", "sea.mpo",   "hall_r.jpg",
                          "notes.png", "IMG2L.jpg",  "hall_L.jpg"};
    lists.middle_selected = 4;
    pair_middle_by_name(lists);
    // hall comes before IMG2 although IMG2R stands first in the middle, so the pairs do not keep
    // that list's order.
    EXPECT_EQ(lists.left_paths, (names{"x_l.jpg", "hall_L.jpg", "IMG2L.jpg", "sea.mpo"}));
    EXPECT_EQ(lists.right_paths, (names{"x_r.jpg", "hall_r.jpg", "IMG2R.jpg", "sea.mpo"}));
    EXPECT_EQ(lists.middle_paths, (names{"lone_l.jpg", "notes.png"}));
    EXPECT_EQ(lists.left_selected, 0);
    // Row 4 was notes.png, which is now at row 1; the armed row is dropped rather than moved along
    // with it.
    EXPECT_EQ(lists.middle_selected, -1);
}

} // namespace
} // namespace plexa
