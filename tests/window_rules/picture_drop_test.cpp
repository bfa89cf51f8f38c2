#include "platform/core/error.h"
#include "window_rules/picture_drop.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::native;

TEST(picture_drop, tells_the_left_view_by_its_mark_else_by_name) {
    struct order_case {
        const char* first;
        const char* second;
        bool first_is_left;
    };
    const std::vector<order_case> cases = {
        {"hall_R.jpg", "hall_L.jpg", false},
        {"b-left.png", "a-right.png", true},
        {"tree.right.bmp", "tree.left.bmp", false},
        {"IMG0012R.jpg", "IMG0012L.jpg", false},
        {"x_l.jpg", "a.jpg", true}, // one mark is enough
        {"a.jpg", "x_r.jpg", true},
        {"Right.jpg", "left.JPG", false},
        {"b.jpg", "a.jpg", false}, // no mark: the name that sorts first
        {"A.jpg", "b.jpg", true},
        {"img10.jpg", "img9.jpg", false},
        {"bear.jpg", "floor.jpg", true}, // "r" after a letter is no mark
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            is_left_of(native(std::string("/d/") + c.first), native(std::string("/d/") + c.second)),
            c.first_is_left)
            << c.first << " and " << c.second;
        EXPECT_EQ(is_left_of(c.second, c.first), !c.first_is_left)
            << c.second << " and " << c.first;
    }
}

TEST(picture_drop, the_main_window_takes_one_picture_on_a_preview_or_two_anywhere) {
    const std::string left = native("/p/hall_l.jpg");
    const std::string right = native("/p/hall_r.JPG");
    const std::string trip = native("/p/trip.MPO");
    struct drop_case {
        const char* what;
        std::vector<std::string> paths;
        drop_place place;
        dropped_pair loads;
        std::string refusal;
    };
    const std::vector<drop_case> cases = {
        {"one on the upper preview", {right}, drop_place::left_preview, {right, ""}, ""},
        {"one on the lower preview", {left}, drop_place::right_preview, {"", left}, ""},
        {"two anywhere", {right, left}, drop_place::elsewhere, {left, right}, ""},
        {"two on a preview", {left, right}, drop_place::right_preview, {left, right}, ""},
        {"one beside the previews", {left}, drop_place::elsewhere, {}, drop_messages::one_or_two},
        {"a stereo file anywhere", {trip}, drop_place::elsewhere, {trip, trip}, ""},
        {"a stereo file on a preview", {trip}, drop_place::right_preview, {trip, trip}, ""},
        {"three", {left, right, left}, drop_place::elsewhere, {}, drop_messages::one_or_two},
        {"no file", {""}, drop_place::left_preview, {}, drop_messages::not_a_file},
        {"nothing", {}, drop_place::left_preview, {}, drop_messages::not_a_file},
        {"not a picture",
         {left, native("/p/notes.txt")},
         drop_place::elsewhere,
         {},
         "notes.txt is not a picture Plexa can read"},
        {"no extension",
         {native("/p/README")},
         drop_place::left_preview,
         {},
         "README is not a picture Plexa can read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.refusal.empty()) {
            EXPECT_EQ(main_window_drop(c.paths, c.place), c.loads);
        } else {
            try {
                main_window_drop(c.paths, c.place);
                ADD_FAILURE() << "taken";
            } catch (const error& refused) {
                EXPECT_EQ(refused.what(), c.refusal);
            }
        }
    }
    const std::vector<std::string> three = {left, right, native("/q/a.bmp")};
    EXPECT_EQ(list_drop(three), three) << "a list takes any number, in order";
    EXPECT_THROW(list_drop({left, native("/q/a.gif")}), error);
}

} // namespace
} // namespace plexa
