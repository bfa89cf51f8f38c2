#include "platform/core/error.h"
#include "window_rules/opened_files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::native;

TEST(opened_files, pictures_load_as_a_drop_would_and_one_plain_picture_as_left) {
    const std::string left = native("/p/hall_l.jpg");
    const std::string right = native("/p/hall_r.PNG");
    const std::string trip = native("/p/trip.MPO");
    const std::string side_by_side = native("/p/tree.jps");
    const std::string set = native("/p/trip.plexa");
    const std::string other_set = native("/q/run.plexa");
    struct open_case {
        const char* what;
        std::vector<std::string> paths;
        opened_files opens;
    };
    const std::vector<open_case> cases = {
        {"nothing", {}, {}},
        {"one picture", {right}, {{}, {right, ""}}},
        {"two pictures, the marks decide", {right, left}, {{}, {left, right}}},
        {"two unmarked pictures, the names decide",
         {native("/p/img10.bmp"), native("/p/img9.tif")},
         {{}, {native("/p/img9.tif"), native("/p/img10.bmp")}}},
        {"a stereo camera file", {trip}, {{}, {trip, trip}}},
        {"a side-by-side file", {side_by_side}, {{}, {side_by_side, side_by_side}}},
        {"a set file", {set}, {{set}, {}}},
        {"two set files, in order", {other_set, set}, {{other_set, set}, {}}},
    };
    for (const open_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(files_to_open(c.paths), c.opens);
    }
}

TEST(opened_files, anything_else_refuses_the_whole_request) {
    const std::string picture = native("/p/hall_l.jpg");
    struct refusal_case {
        const char* what;
        std::vector<std::string> paths;
        std::string message;
    };
    const std::vector<refusal_case> cases = {
        {"three pictures", {picture, picture, picture}, open_messages::one_or_two},
        {"not a picture", {native("/p/notes.txt")}, "notes.txt is not a picture Plexa can read"},
        {"a picture and something else",
         {picture, native("/p/notes")},
         "notes is not a picture Plexa can read"},
        {"a set file named in capitals is no set",
         {native("/p/TRIP.PLEXA")},
         "TRIP.PLEXA is not a picture Plexa can read"},
        {"a set with a picture", {native("/p/trip.plexa"), picture}, open_messages::sets_apart},
        {"an empty name", {""}, open_messages::empty_name},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            files_to_open(c.paths);
            ADD_FAILURE() << "accepted";
        } catch (const error& refusal) {
            EXPECT_EQ(refusal.what(), c.message);
        }
    }
}

} // namespace
} // namespace plexa
