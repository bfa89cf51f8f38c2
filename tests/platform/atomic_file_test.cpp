/*
 * Writes real files in a temporary folder and checks what a reader finds there before, during and
 * after a replacement: the old content until the commit, the new content afterwards, and no extra
 * directory entry. Most tests write through write_file_atomically() or failure_of(), which turns
 * the outcome into text, and then compare content, permission bits and the entry count of the
 * folder. The sync tests register a sync_log first, so that the order of syncing and naming can be
 * read from its events. Links, permissions, FIFOs and devices are tested outside Windows only, and
 * unnamed content on Linux only.
 */
#include "platform/core/atomic_file.h"
#include "platform/core/error.h"
#include "platform/core/file_io.h"
#include "platform/core/native_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace plexa {
namespace {

namespace fs = std::filesystem;

// Counts direct entries without descending; a symbolic link or a subfolder counts as one. The
// empty braces become a default directory_iterator, which is the end iterator.
std::ptrdiff_t entries_in(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), {});
}

// Success gives the marker "<no error>", so one EXPECT_EQ covers both outcomes and prints the real
// message on a mismatch. An exception of a type other than error passes through and fails the
// test.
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
        // The inner block destroys the object without commit() before the content is checked
        // again, so both the open and the abandoned state must leave "old" in place.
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
    // A missing parent folder gives ENOENT, and below, an existing folder as the target gives
    // EISDIR. The whole text is compared, so the path and the system's reason must both be right.
    EXPECT_EQ(failure_of(folder.file("missing/out.bmp"), "x"), "Cannot create file \"" +
                                                                   folder.file("missing/out.bmp") +
                                                                   "\". " + std::strerror(ENOENT));
    EXPECT_EQ(failure_of(to_utf8(folder.path()), "x"),
              "Cannot create file \"" + to_utf8(folder.path()) + "\". " + std::strerror(EISDIR));
}

#ifndef _WIN32
// Records every sync with what the target held at that moment.
class sync_log : public sync_watcher {
public:
    // Registers this object's own address, which is why copying is deleted. The destructor clears
    // the watcher without naming a log, so logs should live one after another, as the loop and the
    // block after it in the next test do.
    explicit sync_log(std::string target) : target_(std::move(target)) { watch_syncs(this); }
    ~sync_log() override { watch_syncs(nullptr); }
    sync_log(const sync_log&) = delete;
    sync_log& operator=(const sync_log&) = delete;

    void file_synced(std::FILE* stream) override {
        // The size comes from the open descriptor, not from a path, so it works while the new file
        // has no name yet. It counts only bytes that have left the stream's buffer, so a sync
        // before the flush would show up as too small a size.
        struct stat file;
        const auto size = ::fstat(::fileno(stream), &file) == 0 ? file.st_size : -1;
        events.push_back("file of " + std::to_string(size) + " bytes, target " + target_now());
    }
    void folder_synced(const std::string& folder) override {
        events.push_back("folder " + folder + ", target " + target_now());
    }

    // One line per sync, in the order they happen. The target's state is part of the text because
    // it must be captured during the callback; by the time a test looks, the target has its final
    // content.
    std::vector<std::string> events;

private:
    // An absent target reads as "missing" and an empty one as a pair of quotes, so the two can't
    // be confused. An error while looking also counts as missing.
    std::string target_now() const {
        std::error_code ignored;
        return fs::exists(to_native_path(target_), ignored)
                   ? "\"" + testing::read_whole_file(target_) + "\""
                   : "missing";
    }

    std::string target_;
};

// A power cut must find either the old content or the new, never an empty file: the new file
// reaches the disk before its name does, and the name before commit() returns.
TEST(atomic_file, the_new_file_is_synced_before_it_takes_the_name_and_the_folder_after) {
    testing::temporary_folder folder;
    const auto target = folder.file("set.plexa");
    const std::string folder_name = to_utf8(folder.path());
    // The order matters: the first pass creates the target with "new", which the second pass then
    // expects to find as the old content. While the 5 bytes of "newer" are synced the target must
    // still hold "new", and at the folder sync it must already hold "newer".
    for (const bool target_exists : {false, true}) {
        SCOPED_TRACE(target_exists);
        sync_log syncs(target);
        write_file_atomically(target, target_exists ? "newer" : "new");
        const std::vector<std::string> expected =
            target_exists ? std::vector<std::string>{"file of 5 bytes, target \"new\"",
                                                     "folder " + folder_name + ", target \"newer\""}
                          : std::vector<std::string>{"file of 3 bytes, target missing",
                                                     "folder " + folder_name + ", target \"new\""};
        EXPECT_EQ(syncs.events, expected);
    }
    sync_log syncs(target);
    { atomic_file abandoned(target); }
    EXPECT_TRUE(syncs.events.empty()) << "nothing to sync without a commit";
}

// A batch's anaglyphs are synced together, when it asks, before the set file that lists them.
TEST(atomic_file, files_of_a_sync_group_are_synced_together_when_it_asks) {
    testing::temporary_folder folder;
    const auto first = folder.file("a-plexa.bmp");
    const auto second = folder.file("b-plexa.bmp");
    const std::string folder_name = to_utf8(folder.path());
    sync_log syncs(first);
    sync_group group;
    std::thread worker([&] {
        // Membership belongs to the thread that creates it, so it is made inside the worker; the
        // main thread's own write further down stays outside the group.
        const sync_group::member writing(group);
        write_file_atomically(first, "first");
        write_file_atomically(second, "second!");
    });
    worker.join();
    EXPECT_TRUE(syncs.events.empty()) << "nothing synced at commit";
    EXPECT_EQ(testing::read_whole_file(second), "second!");

    write_file_atomically(folder.file("other thread"), "synced at once");
    // The two events are the file and its folder, as for any write outside a group. They are
    // cleared so that the next check sees the group's syncs alone.
    EXPECT_EQ(syncs.events.size(), 2u) << "a thread outside the group syncs its own files";
    syncs.events.clear();

    group.sync_all();
    // The 7 bytes are "second!" and the 5 bytes "first", so the file written last is synced first.
    // The folder follows once for both files. Each line shows "first" because the log watches only
    // that target, which already had its name before the sync.
    EXPECT_EQ(syncs.events,
              (std::vector<std::string>{"file of 7 bytes, target \"first\"",
                                        "file of 5 bytes, target \"first\"",
                                        "folder " + folder_name + ", target \"first\""}));
    syncs.events.clear();
    group.sync_all();
    EXPECT_TRUE(syncs.events.empty()) << "each file is synced once";
}
#endif

TEST(atomic_file, names_of_any_legal_length_and_in_any_script_are_written) {
    testing::temporary_folder folder;
    // The first name is 251 + 4 = 255 bytes and the second 120 + 2 + 129 + 4 = 255, the usual
    // limit for one name, so a temporary name made by adding to them would not fit. In the second,
    // a two-byte letter takes bytes 120 and 121, so a cut after 121 bytes would split it.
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
    // Each name was removed in its own pass, so anything counted here would be a leftover of the
    // writes.
    EXPECT_EQ(entries_in(folder.path()), 0);
    EXPECT_FALSE(remove_file(folder.file("absent.bmp")));
}

#ifndef _WIN32

// Follows symbolic links, so a link's path gives the mode of the file it leads to.
fs::perms mode_of(const std::string& path) {
    return fs::status(to_native_path(path)).permissions();
}

TEST(atomic_file, an_existing_target_keeps_its_permission_bits) {
    testing::temporary_folder folder;
    const auto target = folder.file("anaglyph.bmp");
    // None of these is 0644, which a plain new file gets under a umask of 022, so a replacement
    // that took default bits would be noticed there.
    for (const fs::perms mode :
         {fs::perms(0600), fs::perms(0640), fs::perms(0755), fs::perms(0604), fs::perms(0200)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        testing::write_whole_file(target, "old");
        fs::permissions(to_native_path(target), mode);
        write_file_atomically(target, "new");
        EXPECT_EQ(mode_of(target), mode);
        // Mode 0200 lets the owner write but not read, so read permission is added before the
        // content is checked, and only after the mode has been compared.
        fs::permissions(to_native_path(target), fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(testing::read_whole_file(target), "new");
        // Gives the next pass a fresh file, and after the last pass leaves no target, so the write
        // below the loop creates one.
        fs::remove(to_native_path(target));
    }
    // A new file gets what any program's new file gets.
    const auto made_here = folder.file("plain.bmp");
    testing::write_whole_file(made_here, "x");
    write_file_atomically(target, "new");
    // Compared with a file made the plain way rather than with a fixed mode, since the result
    // depends on the umask of the run.
    EXPECT_EQ(mode_of(target), mode_of(made_here));
}

TEST(atomic_file, a_read_only_target_is_refused_and_left_as_it_was) {
    testing::temporary_folder folder;
    const auto target = folder.file("anaglyph.bmp");
    testing::write_whole_file(target, "old");
    fs::permissions(to_native_path(target), fs::perms(0444));
    // Renaming over a file needs write permission on the folder, not on the file, so a rename
    // alone would succeed here. The refusal has to come from the target's own mode.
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
    // Relative link targets are resolved from the folder that holds the link, not from the working
    // directory.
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
    // The four are the folder "real" and the three links. Inside "real" are anaglyph.bmp and the
    // new.bmp made through the dangling link.
    EXPECT_EQ(entries_in(folder.path()), 4);
    EXPECT_EQ(entries_in(folder.path() / "real"), 2);
}

#endif

#ifndef _WIN32
// A device or a FIFO named as the target is written into and stays what it was: replacing it
// would put a regular file where /dev/null was.
TEST(atomic_file, a_special_file_as_target_is_written_into_and_never_replaced) {
    testing::temporary_folder folder;
    const auto fifo = folder.file("pipe");
    const auto link = folder.file("link-to-pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("pipe", link);
    for (const std::string& target : {fifo, link}) {
        SCOPED_TRACE(target);
        std::string received;
        // Opening a FIFO for reading normally blocks until a writer opens it, so the reader needs
        // its own thread. The join comes before the checks because that thread fills received.
        std::thread reader([&] { received = testing::read_whole_file(fifo); });
        std::string written = failure_of(target, "through the pipe");
        reader.join();
        EXPECT_EQ(written, "<no error>");
        EXPECT_EQ(received, "through the pipe");
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_TRUE(fs::is_symlink(link));
    }

    // Copies of /dev/null and /dev/full, made here: the machine's own are never a test's target.
    const auto null_device = folder.file("null");
    const auto full_device = folder.file("full");
    // Making device nodes usually needs privileges, and a mount may forbid opening them even when
    // mknod() succeeds, hence the trial open. The skip ends the test here, but the FIFO checks
    // above have already run.
    if (::mknod(null_device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0 ||
        ::mknod(full_device.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0 ||
        !std::ifstream(null_device)) {
        GTEST_SKIP() << "no device nodes can be made or opened here: " << std::strerror(errno);
    }
    EXPECT_EQ(failure_of(null_device, "nothing"), "<no error>");
    // Opening this device works and writing to it fails with ENOSPC, so the message says "write"
    // where the refused targets in other tests say "create".
    EXPECT_EQ(failure_of(full_device, "too much"),
              "Cannot write file \"" + full_device + "\". " + std::strerror(ENOSPC));
    EXPECT_TRUE(fs::is_character_file(null_device));
    EXPECT_TRUE(fs::is_character_file(full_device));
    EXPECT_EQ(entries_in(folder.path()), 4) << "no temporary file is left behind";
}
#endif

#ifdef __linux__
// What a run killed while writing would leave behind: nothing but the old file.
TEST(atomic_file, the_new_content_has_no_name_until_commit) {
    testing::temporary_folder folder;
    const auto target = folder.file("anaglyph.bmp");
    testing::write_whole_file(target, "old");
    // The existing target comes first; the removal at the end of that pass makes it absent for the
    // second. Before commit() the count is therefore 1 and then 0, and afterwards 1 both times.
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
