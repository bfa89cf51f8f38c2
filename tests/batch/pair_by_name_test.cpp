#include "batch/pair_by_name.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace plexa {
namespace {

using testing::native;

struct pairing_case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> unpaired;
};

// Names are relative to one folder unless they name their own.
std::string in_folder(const std::string& name) {
    return native(name.find('\\') == std::string::npos ? "D:\\stereo\\" + name : name);
}

TEST(pair_by_name, pairs_marked_names_with_their_partners_in_name_order) {
    const std::vector<pairing_case> cases = {
        {"every kind of marker",
         {"g.right.bmp", "b_r.jpg", "b_l.jpg", "c-l.jpg", "c-r.jpg", "d.l.jpg", "d.r.jpg",
          "e_left.png", "e_right.png", "f-left.jpg", "f-right.jpg", "g.left.bmp", "IMG0012R.jpg",
          "IMG0012L.jpg", "u_l", "u_r"},
         {{"b_l.jpg", "b_r.jpg"},
          {"c-l.jpg", "c-r.jpg"},
          {"d.l.jpg", "d.r.jpg"},
          {"e_left.png", "e_right.png"},
          {"f-left.jpg", "f-right.jpg"},
          {"g.left.bmp", "g.right.bmp"},
          {"IMG0012L.jpg", "IMG0012R.jpg"},
          {"u_l", "u_r"}},
         {}},
        {"case does not matter, in the marker, the name or the extension",
         {"Hall_L.JPG", "hall_r.jpg", "TREE-RIGHT.png", "tree-Left.PNG", "dsc4r.jpg", "DSC4L.JPG"},
         {{"DSC4L.JPG", "dsc4r.jpg"},
          {"Hall_L.JPG", "hall_r.jpg"},
          {"tree-Left.PNG", "TREE-RIGHT.png"}},
         {}},
        {"numbers sort by their value and stereo files pair by themselves among the others",
         {"pic10_r.jpg", "pic10_l.jpg", "trip.mpo", "pic9_l.jpg", "Alps.JPS", "pic9_r.jpg"},
         {{"Alps.JPS", "Alps.JPS"},
          {"pic9_l.jpg", "pic9_r.jpg"},
          {"pic10_l.jpg", "pic10_r.jpg"},
          {"trip.mpo", "trip.mpo"}},
         {}},
        {"names that must not pair stay, in the order they came",
         {"hotel.jpg",        "tower.jpg",   "alone_l.jpg", "y_l.jpg",        "y-r.jpg",
          "z_l.jpg",          "z_right.jpg", "w_l.jpg",     "w_r.png",        "D:\\one\\v_l.jpg",
          "D:\\two\\v_r.jpg", "l.jpg",       "r.jpg",       "left.jpg",       "right.jpg",
          "ql.jpg",           "qr.jpg",      "k_l_2.jpg",   "k_r_2.jpg",      "m_l.x.jpg",
          "m_r.x.jpg",        "n_lft.jpg",   "n_rgt.jpg",   "D:\\s_l\\p.jpg", "D:\\s_r\\p.jpg"},
         {},
         {"hotel.jpg",        "tower.jpg",   "alone_l.jpg", "y_l.jpg",        "y-r.jpg",
          "z_l.jpg",          "z_right.jpg", "w_l.jpg",     "w_r.png",        "D:\\one\\v_l.jpg",
          "D:\\two\\v_r.jpg", "l.jpg",       "r.jpg",       "left.jpg",       "right.jpg",
          "ql.jpg",           "qr.jpg",      "k_l_2.jpg",   "k_r_2.jpg",      "m_l.x.jpg",
          "m_r.x.jpg",        "n_lft.jpg",   "n_rgt.jpg",   "D:\\s_l\\p.jpg", "D:\\s_r\\p.jpg"}},
        {"each picture pairs once: a second left for the same right stays unpaired",
         {"a_l.jpg", "x.jpg", "A_L.jpg", "a_r.jpg", "b_r.jpg", "b_r.jpg", "b_l.jpg"},
         {{"a_l.jpg", "a_r.jpg"}, {"b_l.jpg", "b_r.jpg"}},
         {"x.jpg", "A_L.jpg", "b_r.jpg"}},
        {"nothing to pair", {}, {}, {}},
    };
    for (const auto& each : cases) {
        std::vector<std::string> paths;
        for (const auto& name : each.names) {
            paths.push_back(in_folder(name));
        }
        name_pairing expected;
        for (const auto& [left, right] : each.pairs) {
            expected.left.push_back(in_folder(left));
            expected.right.push_back(in_folder(right));
        }
        for (const auto& name : each.unpaired) {
            expected.unpaired.push_back(in_folder(name));
        }
        const name_pairing result = pair_by_name(paths);
        EXPECT_EQ(result.left, expected.left) << each.what;
        EXPECT_EQ(result.right, expected.right) << each.what;
        EXPECT_EQ(result.unpaired, expected.unpaired) << each.what;
    }
}

} // namespace
} // namespace plexa
