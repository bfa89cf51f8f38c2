#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "platform/core/file_io.h"
#include "platform/core/native_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace plexa {
namespace {

namespace fs = std::filesystem;

std::ptrdiff_t entries_in(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), {});
}

std::string failure_of(const std::string& path, const std::string& contents) {
    try {
        write_file_atomically(path, contents);
    } catch (const error& failure) {
        return failure.what();
    }
    return "<no error>";
}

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
    EXPECT_EQ(entries_in(folder.path()), 1) << "no temporary file is left behind";
}

TEST(atomic_file, unwritable_targets_fail_with_the_path) {
    testing::temporary_folder folder;
    EXPECT_EQ(failure_of(folder.file("missing/out.bmp"), "x"), "Cannot create file \"" +
                                                                   folder.file("missing/out.bmp") +
                                                                   "\". " + std::strerror(ENOENT));
    EXPECT_EQ(failure_of(to_utf8(folder.path()), "x"),
              "Cannot create file \"" + to_utf8(folder.path()) + "\". " + std::strerror(EISDIR));
}

TEST(atomic_file, names_of_any_legal_length_and_in_any_script_are_written) {
    testing::temporary_folder folder;
    const std::vector<std::string> names = {
        std::string(251, 'a') + ".bmp",
        std::string(120, 'b') + "\xC3\xBC" + std::string(129, 'c') + ".bmp", // 255 bytes
        "\xE5\x86\x99\xE7\x9C\x9F \xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.bmp",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.size());
        const std::string path = folder.file(name);
        EXPECT_EQ(failure_of(path, "picture"), "<no error>");
        EXPECT_EQ(testing::read_whole_file(path), "picture");
        EXPECT_EQ(failure_of(path, "again"), "<no error>") << "replacing it";
        EXPECT_EQ(testing::read_whole_file(path), "again");
        EXPECT_TRUE(remove_file(path));
    }
    EXPECT_EQ(entries_in(folder.path()), 0);
    EXPECT_FALSE(remove_file(folder.file("absent.bmp")));
}

#ifndef _WIN32

fs::perms mode_of(const std::string& path) {
    return fs::status(to_native_path(path)).permissions();
}

TEST(atomic_file, an_existing_target_keeps_its_permission_bits) {
    testing::temporary_folder folder;
    const auto target = folder.file("anaglyph.bmp");
    for (const fs::perms mode :
         {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0604), fs::perms(0200)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        testing::write_whole_file(target, "old");
        fs::permissions(to_native_path(target), mode);
        write_file_atomically(target, "new");
        EXPECT_EQ(mode_of(target), mode);
        fs::permissions(to_native_path(target), fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(testing::read_whole_file(target), "new");
        fs::remove(to_native_path(target));
    }
    // A new file gets what any program's new file gets.
    const auto made_here = folder.file("plain.bmp");
    testing::write_whole_file(made_here, "x");
    write_file_atomically(target, "new");
    EXPECT_EQ(mode_of(target), mode_of(made_here));
}

TEST(atomic_file, a_read_only_target_is_refused_and_left_as_it_was) {
    testing::temporary_folder folder;
    const auto target = folder.file("anaglyph.bmp");
    testing::write_whole_file(target, "old");
    fs::permissions(to_native_path(target), fs::perms(0444));
    EXPECT_EQ(failure_of(target, "new"),
              "Cannot create file \"" + target + "\". " + std::strerror(EACCES));
    EXPECT_EQ(testing::read_whole_file(target), "old");
    EXPECT_EQ(mode_of(target), fs::perms(0444));
    EXPECT_EQ(entries_in(folder.path()), 1);
}

TEST(atomic_file, a_symbolic_link_is_written_through_and_stays_a_link) {
    testing::temporary_folder folder;
    fs::create_directory(folder.path() / "real");
    const auto real = folder.file("real/anaglyph.bmp");
    testing::write_whole_file(real, "old");
    fs::permissions(to_native_path(real), fs::perms(0640));
    // A relative link, through a second link, and one whose file does not exist yet.
    const auto link = folder.file("link.bmp");
    const auto link_to_link = folder.file("link-to-link.bmp");
    const auto dangling = folder.file("dangling.bmp");
    fs::create_symlink(fs::path("real") / "anaglyph.bmp", to_native_path(link));
    fs::create_symlink("link.bmp", to_native_path(link_to_link));
    fs::create_symlink(fs::path("real") / "new.bmp", to_native_path(dangling));

    write_file_atomically(link, "new");
    EXPECT_TRUE(fs::is_symlink(to_native_path(link)));
    EXPECT_EQ(testing::read_whole_file(real), "new");
    EXPECT_EQ(mode_of(real), fs::perms(0640));

    write_file_atomically(link_to_link, "newer");
    EXPECT_TRUE(fs::is_symlink(to_native_path(link_to_link)));
    EXPECT_TRUE(fs::is_symlink(to_native_path(link)));
    EXPECT_EQ(testing::read_whole_file(real), "newer");

    write_file_atomically(dangling, "made");
    EXPECT_TRUE(fs::is_symlink(to_native_path(dangling)));
    EXPECT_EQ(testing::read_whole_file(folder.file("real/new.bmp")), "made");
    EXPECT_EQ(entries_in(folder.path()), 4);
    EXPECT_EQ(entries_in(folder.path() / "real"), 2);
}

#endif

#ifdef __linux__
// What a run killed while writing would leave behind: nothing but the old file.
TEST(atomic_file, the_new_content_has_no_name_until_commit) {
    testing::temporary_folder folder;
    const auto target = folder.file("anaglyph.bmp");
    testing::write_whole_file(target, "old");
    for (const bool target_exists : {true, false}) {
        SCOPED_TRACE(target_exists);
        atomic_file file(target);
        file.write(std::string(100000, 'x').data(), 100000);
        EXPECT_EQ(entries_in(folder.path()), target_exists ? 1 : 0);
        file.commit();
        EXPECT_EQ(entries_in(folder.path()), 1);
        EXPECT_EQ(testing::read_whole_file(target).size(), 100000u);
        fs::remove(to_native_path(target));
    }
}
#endif

} // namespace
} // namespace plexa
