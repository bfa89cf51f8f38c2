/*
 * Table-driven checks of the path helpers, which work on plain strings. Input and expected value
 * both go through native, so one table serves either separator.
 */
#include "platform/core/paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace plexa {
namespace {

// Cases are written with "\"; they run with the platform's own separator.
using testing::native;

TEST(paths, final_separators) {
    const struct {
        const char* folder;
        const char* final;    // with_final_separator
        const char* appended; // with_separator_appended
    } cases[] = {
        {"\\opt\\plexa", "\\opt\\plexa\\", "\\opt\\plexa\\"},
        {"\\opt\\plexa\\", "\\opt\\plexa\\", "\\opt\\plexa\\"},
        {"plexa", "plexa\\", "plexa\\"},
        {"", "", "\\"},
    };
    for (const auto& each : cases) {
        // The two functions part ways only on the empty path: this one leaves it empty, the other
        // makes it a lone separator.
        EXPECT_EQ(with_final_separator(native(each.folder)), native(each.final)) << each.folder;
        EXPECT_EQ(with_separator_appended(native(each.folder)), native(each.appended))
            << each.folder;
    }
}

TEST(paths, splits_at_the_last_separator_only) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"D:\\pics\\left.bmp", "D:\\pics\\", "left.bmp"},
        {"D:\\pics\\", "D:\\pics\\", ""},
        {"\\left.bmp", "\\", "left.bmp"},
        {"D:left.bmp", "", "D:left.bmp"},
        {"", "", ""},
    };
    for (const auto& each : cases) {
        // The separator stays with the folder, so folder and name joined give the path back. A
        // drive colon does not split: "D:left.bmp" is all name.
        const path_parts parts = split_at_last_separator(native(each.path));
        EXPECT_EQ(parts.folder, native(each.folder)) << each.path;
        EXPECT_EQ(parts.name, native(each.name)) << each.path;
        EXPECT_EQ(bare_name(native(each.path)), native(each.name)) << each.path;
    }
    constexpr char other_separator = path_separator == '/' ? '\\' : '/';
    const std::string other = std::string("pics") + other_separator + "left.bmp";
    EXPECT_EQ(bare_name(other), other) << "the other slash is an ordinary character";
}

TEST(paths, ascii_lower_case_leaves_other_bytes_alone) {
    // In ASCII, @ and [ lie just outside A to Z, and ` and { just outside a to z, so a range one
    // too wide would show here.
    EXPECT_EQ(ascii_lower("Left.BMP @[`{"), "left.bmp @[`{");
    EXPECT_EQ(ascii_lower("\xC3\x84PFEL.Jpg"), "\xC3\x84pfel.jpg");
    EXPECT_EQ(ascii_lower(""), "");
}

} // namespace
} // namespace plexa
