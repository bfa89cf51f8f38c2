#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "platform/core/native_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace plexa {
namespace {

TEST(atomic_file, replaces_the_target_only_on_commit) {
    testing::temporary_folder folder;
    const auto target = folder.file("picture.bmp");
    testing::write_whole_file(target, "old");
    {
        atomic_file file(target);
        file.write("new", 3);
        EXPECT_EQ(testing::read_whole_file(target), "old");
    }
    EXPECT_EQ(testing::read_whole_file(target), "old") << "no commit, no change";
    write_file_atomically(target, "new");
    EXPECT_EQ(testing::read_whole_file(target), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left behind";
}

TEST(atomic_file, unwritable_targets_fail_with_the_path) {
    testing::temporary_folder folder;
    try {
        write_file_atomically(folder.file("missing/out.bmp"), "x");
        ADD_FAILURE() << "a file in a missing folder was written";
    } catch (const error& failure) {
        EXPECT_NE(std::string(failure.what()).find("out.bmp"), std::string::npos);
    }
    EXPECT_THROW(write_file_atomically(to_utf8(folder.path()), "x"), error);
}

} // namespace
} // namespace plexa
