#include "platform/core/native_path.h"
#include "window_rules/folder_prompt.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace plexa {
namespace {

// Cases are written with "\"; they run with the platform's own separator.
using testing::native;

TEST(folder_prompt, splits_the_box_into_folder_and_file_name) {
    const std::string program_folder = native("C:\\plexa\\");
    struct prompt_case {
        const char* text;
        const char* default_file_name;
        const char* folder;
        const char* file_name;
    };
    const prompt_case cases[] = {
        {"", "*.bmp", "C:\\plexa\\", "*.bmp"},
        {"D:\\stereo\\", "*.bmp", "D:\\stereo\\", "*.bmp"},
        {"D:\\stereo\\", "*.plexa", "D:\\stereo\\", "*.plexa"},
        {"D:\\stereo\\*.jpg", "*.bmp", "D:\\stereo\\", "*.jpg"},
        {"D:\\stereo\\*.jpg", "*.plexa", "D:\\stereo\\", "*.jpg"},
        {"D:\\stereo", "*.bmp", "D:\\", "stereo"},
        {"stereo", "*.bmp", "C:\\plexa\\", "stereo"},
        {"\\", "*.bmp", "\\", "*.bmp"},
        {"D:\\a\\b\\c\\pic?.bmp", "*.bmp", "D:\\a\\b\\c\\", "pic?.bmp"},
        // Masks in the folder part: the dialogs open in the folder above the first of them.
        {"D:\\st*\\x\\*.jpg", "*.bmp", "D:\\", "*.jpg"},
        {"D:\\stereo\\day?\\", "*.bmp", "D:\\stereo\\", "*.bmp"},
        {"*\\left.bmp", "*.bmp", "C:\\plexa\\", "left.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto prompt =
            process_filename(true, native(c.text), c.default_file_name, program_folder);
        EXPECT_EQ(prompt.folder, native(c.folder));
        EXPECT_EQ(prompt.file_name, c.file_name);
    }
}

TEST(folder_prompt, the_folder_always_ends_in_a_separator) {
    const auto without_separator = process_filename(true, "stereo", "*.bmp", native("C:\\plexa"));
    EXPECT_EQ(without_separator.folder, native("C:\\plexa\\"));
    const auto no_program_folder = process_filename(true, "", "*.bmp", "");
    EXPECT_EQ(no_program_folder.folder, native("\\"));
}

TEST(folder_prompt, outside_batch_mode_nothing_is_handed_out) {
    const auto prompt =
        process_filename(false, native("D:\\stereo\\*.jpg"), "*.bmp", native("C:\\plexa\\"));
    EXPECT_EQ(prompt.folder, "");
    EXPECT_EQ(prompt.file_name, "");
}

} // namespace
} // namespace plexa
