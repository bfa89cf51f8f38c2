#include "window_rules/start_folders.h"

#include "platform/core/native_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace plexa {
namespace {

// Paths are written with '/' and turned into the platform's separator.
using testing::native;

TEST(start_folders, folder_part_ends_at_the_last_separator) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/opt/plexa/plexa", "/opt/plexa/"},
        {"/opt/plexa/", "/opt/plexa/"},
        {"/plexa", "/"},
        {"pictures/left.bmp", "pictures/"},
        {"left.bmp", ""},
        {"", ""},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(folder_part(native(each.path)), native(each.folder)) << each.path;
    }
}

TEST(start_folders, drive_colon_splits_only_on_windows) {
#ifdef _WIN32
    EXPECT_EQ(folder_part("D:left.bmp"), "D:");
#else
    EXPECT_EQ(folder_part("D:left.bmp"), "");
    EXPECT_EQ(folder_part("/media/D:/left.bmp"), "/media/D:/");
#endif
}

TEST(start_folders, load_folder_comes_from_the_first_argument_or_the_program) {
    const std::string program = native("/opt/plexa/");
    EXPECT_EQ(initial_load_folder(program, {}), program);
    EXPECT_EQ(initial_load_folder(program, {native("/home/ann/pairs/left.bmp"), native("/tmp/x")}),
              native("/home/ann/pairs/"));
    EXPECT_EQ(initial_load_folder(program, {"left.bmp"}), "");
    EXPECT_EQ(initial_load_folder(program, {""}), "");
}

TEST(start_folders, the_program_folder_gets_a_final_separator) {
    EXPECT_EQ(initial_load_folder(native("/opt/plexa"), {}), native("/opt/plexa/"));
}

} // namespace
} // namespace plexa
