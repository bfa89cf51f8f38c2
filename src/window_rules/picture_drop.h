#pragma once

#include <string>
#include <vector>

namespace plexa {

// What may be dropped where, apart from any widget. A drop names files by path (a dropped item
// that is no local file comes as an empty path); any path that is not a picture the program
// reads refuses the whole drop with one of the messages below, and nothing changes.

// Where on the main window a drop landed.
enum class drop_place { left_preview, right_preview, elsewhere };

// The pictures a drop on the main window loads; an empty path leaves that side as it is.
struct dropped_pair {
    std::string left;
    std::string right;

    friend bool operator==(const dropped_pair&, const dropped_pair&) = default;
};

// One picture loads on the side of the small preview it was dropped on; two load as left and
// right wherever they were dropped, the left one found by left_of_two; a stereo file is both
// sides wherever it was dropped.
dropped_pair main_window_drop(const std::vector<std::string>& paths, drop_place place);

// Every dropped path, in order, for a list that takes any number of pictures.
std::vector<std::string> list_drop(const std::vector<std::string>& paths);

// Which of two pictures is the left view: a name marked as one view (hall_L.jpg, hall-left.png,
// hall.right.bmp, IMG12R.jpg) decides; otherwise the name that sorts first, ignoring case and
// taking runs of digits by their value (img9 before img10).
bool is_left_of(const std::string& first, const std::string& second);

namespace drop_messages {
inline constexpr const char* not_a_file = "Only picture files can be dropped here";
inline constexpr const char* not_a_picture = "%s is not a picture Plexa can read";
inline constexpr const char* one_or_two =
    "Drop one picture on the left or right preview, or two pictures or a stereo file anywhere on "
    "the window";
} // namespace drop_messages

} // namespace plexa
