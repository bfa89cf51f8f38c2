/*
 * Keeps three path lists and their armed indices in step while pictures are added, paired, moved
 * and cleared. One press is answered in three steps: press_moves tells arming from moving,
 * move_destination picks the target list, and move_item carries the path over. New paths go to the
 * ends of lists, so an index armed there still names the same item; only removing items or
 * replacing a list calls for its index to be revised.
 */
#include "batch/pairing_lists.h"

#include "batch/pair_by_name.h"
#include "platform/core/error.h"
#include "picture/picture_file.h"

namespace plexa {

std::vector<std::string>& pairing_lists::paths(pairing_side side) {
    switch (side) {
    case pairing_side::left:
        return left_paths;
    case pairing_side::right:
        return right_paths;
    case pairing_side::middle:
        break;
    }
    return middle_paths;
}

std::int32_t& pairing_lists::armed(pairing_side side) {
    switch (side) {
    case pairing_side::left:
        return left_selected;
    case pairing_side::right:
        return right_selected;
    case pairing_side::middle:
        break;
    }
    return middle_selected;
}

void pairing_lists::clear_lists() {
    for (pairing_side side : {pairing_side::left, pairing_side::right, pairing_side::middle}) {
        paths(side).clear();
        armed(side) = -1;
    }
}

bool press_moves(pairing_lists& lists, pairing_side side, std::int32_t row) {
    return row == lists.armed(side);
}

pairing_side move_destination(pairing_side from, bool left_button) {
    if (from == pairing_side::middle) {
        return left_button ? pairing_side::left : pairing_side::right;
    }
    // Equal on both sides means the button of the list's own side: the right list with the right
    // button gives false == false, so the middle.
    if ((from == pairing_side::left) == left_button) {
        return pairing_side::middle;
    }
    return from == pairing_side::left ? pairing_side::right : pairing_side::left;
}

bool move_item(pairing_lists& lists, pairing_side from, std::int32_t row, pairing_side to) {
    std::vector<std::string>& source = lists.paths(from);
    if (row < 0 || static_cast<std::size_t>(row) >= source.size()) {
        throw error(messages::range_check);
    }
    // This iterator outlives the push below only because `to` is another list than `from`;
    // move_destination never returns the list it was given.
    const auto at = source.begin() + row;
    lists.paths(to).push_back(*at);
    source.erase(at);
    // With the item erased, `row` names its follower, if any: moving row 1 of 3 leaves 2 items and
    // 1 < 2, while moving row 2 leaves the index past the end.
    const bool followed = static_cast<std::size_t>(row) < source.size();
    if (!followed) {
        lists.armed(from) = -1;
    }
    return followed;
}

void add_chosen_pictures(pairing_lists& lists, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (is_stereo_file(path)) {
            lists.left_paths.push_back(path);
            lists.right_paths.push_back(path);
        } else {
            lists.middle_paths.push_back(path);
        }
    }
}

void pair_middle_by_name(pairing_lists& lists) {
    name_pairing pairing = pair_by_name(lists.middle_paths);
    lists.left_paths.insert(lists.left_paths.end(), pairing.left.begin(), pairing.left.end());
    lists.right_paths.insert(lists.right_paths.end(), pairing.right.begin(), pairing.right.end());
    lists.middle_paths = std::move(pairing.unpaired);
    // The list was replaced as a whole, so the old index could name another picture or none.
    lists.middle_selected = -1;
}

} // namespace plexa
