#include "batch/output_naming.h"
#include "platform/core/native_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace plexa {
namespace {

// Cases are written with "\"; they run with the platform's own separator.
using testing::native;

constexpr char other_separator = path_separator == '/' ? '\\' : '/';

TEST(output_naming, splits_paths_and_names_the_output) {
    struct naming_case {
        const char* path;
        const char* folder;
        const char* name;
        const char* output;
    };
    const naming_case cases[] = {
        {"D:\\pics\\left.bmp", "D:\\pics\\", "left.bmp", "left-plexa.bmp"},
        {"D:\\pics\\left", "D:\\pics\\", "left", "left-plexa"},
        {"D:\\pics\\.bmp", "D:\\pics\\", ".bmp", "-plexa.bmp"},
        {"D:\\pics\\a.b.bmp", "D:\\pics\\", "a.b.bmp", "a-plexa.b.bmp"},
        {"D:\\pics.old\\tree", "D:\\pics.old\\", "tree", "tree-plexa"},
        {"pic.bmp", "", "pic.bmp", "pic-plexa.bmp"},
        {"D:pic.bmp", "", "D:pic.bmp", "D:pic-plexa.bmp"},
        {"D:\\pics\\trip.mpo", "D:\\pics\\", "trip.mpo", "trip-plexa.jpg"},
        {"D:\\pics\\a.b.JPS", "D:\\pics\\", "a.b.JPS", "a-plexa.b.jpg"},
        {"D:\\pics\\.mpo", "D:\\pics\\", ".mpo", "-plexa.jpg"},
        {"D:\\pics\\trip.mpo.bmp", "D:\\pics\\", "trip.mpo.bmp", "trip-plexa.mpo.bmp"},
        {"D:\\pics\\", "D:\\pics\\", "noname.nil", "noname-plexa.nil"},
        {"\\", "\\", "noname.nil", "noname-plexa.nil"},
        {"", "", "noname.nil", "noname-plexa.nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto parts = split_path(native(c.path));
        EXPECT_EQ(parts.folder, native(c.folder));
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(output_name(parts.name), c.output);
    }
}

TEST(output_naming, only_the_platform_separator_splits) {
    const std::string path = std::string("pics") + other_separator + "left.bmp";
    const auto parts = split_path(native("D:\\") + path);
    EXPECT_EQ(parts.folder, native("D:\\"));
    EXPECT_EQ(parts.name, path);
}

TEST(output_naming, the_output_goes_beside_the_left_picture) {
    const auto names =
        make_record_names(native("D:\\left\\tree.l.bmp"), native("E:\\right\\tree.r.bmp"));
    EXPECT_EQ(names.left_folder, native("D:\\left\\"));
    EXPECT_EQ(names.left_name, "tree.l.bmp");
    EXPECT_EQ(names.right_folder, native("E:\\right\\"));
    EXPECT_EQ(names.right_name, "tree.r.bmp");
    EXPECT_EQ(names.output_folder, native("D:\\left\\"));
    EXPECT_EQ(names.output_name, "tree-plexa.l.bmp");
}

TEST(output_naming, a_wiggle_is_named_as_an_animation_every_other_layout_as_today) {
    const std::vector<std::pair<std::string, std::string>> wiggles = {
        {"left.bmp", "left-plexa.gif"},   {"a.b.jpg", "a-plexa.b.gif"},
        {"left", "left-plexa.gif"},       {".png", "-plexa.gif"},
        {"trip.mpo", "trip-plexa.gif"},   {"shot.webp", "shot-plexa.webp"},
        {"shot.WEBP", "shot-plexa.WEBP"},
    };
    for (const auto& [left, wiggle] : wiggles) {
        EXPECT_EQ(output_name(left, viewing_layout::wiggle), wiggle) << left;
        for (const viewing_layout layout :
             {viewing_layout::side_by_side, viewing_layout::cross_eyed,
              viewing_layout::over_under}) {
            EXPECT_EQ(output_name(left, layout), output_name(left)) << left;
        }
    }
    EXPECT_EQ(
        make_record_names(native("D:\\l\\x.jpg"), native("D:\\r\\y.jpg"), viewing_layout::wiggle)
            .output_name,
        "x-plexa.gif");
}

} // namespace
} // namespace plexa
