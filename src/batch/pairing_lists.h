#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plexa {

// The pairing dialog's three lists as data: each path list holds the full paths of its list
// box's items in the same order, and each list has its own armed item, -1 or an existing index.
// Item i of the left and of the right list form pair i of a batch run.
enum class pairing_side { left, middle, right };

struct pairing_lists {
    std::int32_t left_selected = -1;
    std::int32_t right_selected = -1;
    std::int32_t middle_selected = -1;
    std::vector<std::string> left_paths;
    std::vector<std::string> right_paths;
    std::vector<std::string> middle_paths;

    std::vector<std::string>& paths(pairing_side side);
    std::int32_t& armed(pairing_side side);

    // Empties all three lists; nothing is armed.
    void clear_lists();
};

// The rule of a press with the left or right button on item `row` of a list: an item that is
// not armed is armed (after its preview), the armed one moves.
bool press_moves(pairing_lists& lists, pairing_side side, std::int32_t row);

// Where the armed item goes: in the middle list the button names the side; in a side list the
// button of its own side sends it back to the middle and the other one straight across.
pairing_side move_destination(pairing_side from, bool left_button);

// Moves item `row` of `from` to the end of `to`, whose armed item stays. The item that followed
// takes the moved one's place and stays armed; when none followed, `from` has nothing armed.
// Returns whether one followed.
bool move_item(pairing_lists& lists, pairing_side from, std::int32_t row, pairing_side to);

// Puts pictures chosen for pairing into the lists, in their order: a stereo file is a pair by
// itself, so it goes to the end of both the left and the right list (its left and its right
// view); every other picture goes to the middle list.
void add_chosen_pictures(pairing_lists& lists, const std::vector<std::string>& paths);

// Pairs the middle list's pictures by their names (pair_by_name): the pairs and stereo files go
// to the ends of the left and right lists, whose armed items stay; the rest stays in the middle
// in its order, with nothing armed there.
void pair_middle_by_name(pairing_lists& lists);

} // namespace plexa
