#include "batch/set_listing.h"
#include "platform/core/native_path.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace plexa {
namespace {

using testing::temporary_folder;

set_entry entry_of(int pair) {
    const std::string n = std::to_string(pair);
    return {"l" + n + "-plexa.bmp", "l" + n + ".bmp", "r" + n + ".bmp"};
}

std::vector<set_entry> listed_in(const std::string& path) {
    return read_set_file(path, "/program/").entries;
}

const std::string earlier_set =
    "[main]\npath=/old/\ncount=3\n[image1]\nmain=o1-plexa.bmp\nleft=o1.bmp\nright=q1.bmp\n"
    "[image2]\nmain=o2-plexa.bmp\nleft=o2.bmp\nright=q2.bmp\n"
    "[image3]\nmain=o3-plexa.bmp\nleft=o3.bmp\nright=q3.bmp\n";

// Pairs finish in any order on several jobs; each is in the file once the listing's writes have
// caught up, so a run killed then loses none, and the finished set lists them in the run's order.
TEST(set_listing, lists_each_pair_as_it_finishes_and_in_pair_order_at_the_end) {
    temporary_folder folder;
    const std::string path = folder.file("last-set.plexa");
    testing::write_whole_file(path, earlier_set);
    set_listing listing(path);

    listing.add(2, "/pictures/", entry_of(3));
    listing.flush();
    EXPECT_EQ(listed_in(path), (std::vector<set_entry>{entry_of(3)}));
    listing.add(0, "/elsewhere/", entry_of(1));
    listing.flush();
    EXPECT_EQ(listed_in(path), (std::vector<set_entry>{entry_of(3), entry_of(1)}));
    listing.add(1, "/elsewhere/", entry_of(2));
    listing.finish();

    EXPECT_TRUE(listing.failure().empty());
    const set_contents set = read_set_file(path, "/program/");
    EXPECT_EQ(set.folder, "/pictures/") << "the folder of the first pair listed";
    EXPECT_EQ(set.entries, (std::vector<set_entry>{entry_of(1), entry_of(2), entry_of(3)}));
}

// A window finishes the set without waiting for the disk: the file is complete, in pair order,
// by the time it is told so.
TEST(set_listing, finishes_on_its_own_thread_and_then_says_so) {
    temporary_folder folder;
    const std::string path = folder.file("last-set.plexa");
    set_listing listing(path);
    listing.add(1, "/pictures/", entry_of(2));
    listing.add(0, "/pictures/", entry_of(1));
    std::promise<void> finished;
    listing.finish_then([&] { finished.set_value(); });
    ASSERT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    EXPECT_TRUE(listing.failure().empty());
    EXPECT_EQ(listed_in(path), (std::vector<set_entry>{entry_of(1), entry_of(2)}));
    EXPECT_EQ(ini_file(path).read_integer("main", "count", -1), 2);
}

TEST(set_listing, a_run_that_lists_nothing_leaves_an_earlier_file_as_it_was) {
    temporary_folder folder;
    const std::string path = folder.file("last-set.plexa");
    testing::write_whole_file(path, earlier_set);
    {
        set_listing listing(path);
        listing.finish();
        EXPECT_EQ(listing.pairs_listed(), 0u);
    }
    EXPECT_EQ(testing::read_whole_file(path), earlier_set);

    // Where there was no set, the run leaves an empty one.
    const std::string fresh = folder.file("fresh.plexa");
    set_listing empty_run(fresh);
    empty_run.finish();
    EXPECT_TRUE(empty_run.failure().empty());
    const set_contents set = read_set_file(fresh, "/program/");
    EXPECT_TRUE(set.entries.empty());
    EXPECT_EQ(ini_file(fresh).read_integer("main", "count", -1), 0);
}

TEST(set_listing, a_file_that_cannot_be_written_is_told_once_and_left_alone) {
    temporary_folder folder;
    const std::string path = folder.file(std::string("missing") + path_separator + "set.plexa");
    set_listing listing(path);
    listing.add(0, "/pictures/", entry_of(1));
    listing.flush();
    EXPECT_EQ(listing.failure(), "Unable to write to " + path);
    listing.add(1, "/pictures/", entry_of(2));
    listing.finish();
    EXPECT_EQ(listing.failure(), "Unable to write to " + path);
}

} // namespace
} // namespace plexa
