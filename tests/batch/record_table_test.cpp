/*
 * Checks how a table of image records grows, is emptied and gives up memory. A record is made in
 * two steps: start_record prepares an entry that is not yet visible, and count_started makes it
 * part of the table; add_names_only yields a counted entry in one call. Indices are valid only
 * below the count, and a generation number tells records apart across a clear. Pictures are shared
 * pointers, so the table can drop its own hold while another holder keeps the bitmap.
 */
#include "batch/record_table.h"
#include "platform/core/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace plexa {
namespace {

using testing::native;

TEST(image_record_table, an_entry_counts_only_once_its_creation_has_run_to_its_end) {
    record_table table;
    EXPECT_EQ(table.add_names_only(native("D:\\pics\\a.l.bmp"), native("E:\\r\\a.r.bmp")), 0);

    image_record& started = table.start_record(native("D:\\pics\\b.bmp"), native("b.bmp"));
    // Leaves a trace in the abandoned entry, so that the check after the next start_record shows
    // whether the entry was really reset.
    started.left_picture = std::make_shared<Bitmap>(2, 2);
    EXPECT_EQ(table.count(), 1) << "an entry is not counted while it is made";
    EXPECT_THROW(table.at(1), error);
    // An error before counting: the next creation takes the same entry, fresh.
    image_record& again = table.start_record(native("D:\\pics\\c.bmp"), native("c.bmp"));
    EXPECT_FALSE(again.left_picture);
    EXPECT_EQ(table.count_started(), 1);

    // An assertion rather than an expectation, because the lines below read records 0 and 1.
    ASSERT_EQ(table.count(), 2);
    EXPECT_THROW(table.count_started(), error) << "nothing is started";
    EXPECT_EQ(table.count(), 2);
    const image_record& first = table.at(0);
    EXPECT_EQ(first.left_folder, native("D:\\pics\\"));
    EXPECT_EQ(first.right_folder, native("E:\\r\\"));
    EXPECT_EQ(first.output_folder, native("D:\\pics\\"));
    // The suffix goes before the first dot of a.l.bmp, not before the last one. The output folder
    // is taken from the left picture, not the right.
    EXPECT_EQ(first.output_name, "a-plexa.l.bmp");
    EXPECT_FALSE(first.left_picture || first.right_picture || first.result_picture)
        << "names only: no picture is opened";
    EXPECT_EQ(table.at(1).left_name, "c.bmp");

    // A set entry whose names are missing still gets its record.
    const image_record& nameless = table.at(table.add_names_only(native("D:\\pics\\"), ""));
    EXPECT_EQ(nameless.left_folder, native("D:\\pics\\"));
    EXPECT_EQ(nameless.left_name, "noname.nil");
    EXPECT_EQ(nameless.right_folder, "");
    EXPECT_EQ(nameless.right_name, "noname.nil");
    EXPECT_EQ(nameless.output_name, "noname-plexa.nil");
}

TEST(image_record_table, indices_outside_the_table_and_emptied_tables_are_told_apart) {
    record_table table;
    table.add_names_only("a.bmp", "b.bmp");
    table.start_record("c.bmp", "d.bmp"); // made but not counted
    // With one counted record, -1 lies below the range, 1 is the entry made but not counted, and 2
    // is past both.
    for (const std::int32_t index : {-1, 1, 2}) {
        EXPECT_THROW(
            {
                try {
                    table.at(index);
                } catch (const error& failure) {
                    EXPECT_STREQ(failure.what(), "Range check error");
                    // The inner catch checks the message; without the rethrow EXPECT_THROW would
                    // see no exception and fail.
                    throw;
                }
            },
            error)
            << index;
    }

    const std::uint64_t generation = table.generation();
    EXPECT_TRUE(table.holds(0, generation));
    EXPECT_FALSE(table.holds(1, generation));
    // The temporary shared pointer ends with this statement, so the record is the sole owner and
    // the weak pointer expires as soon as the record lets go.
    const std::weak_ptr<Bitmap> counted = table.at(0).left_picture = std::make_shared<Bitmap>(2, 2);
    const std::weak_ptr<Bitmap> started = table.start_record("e.bmp", "f.bmp").left_picture =
        std::make_shared<Bitmap>(2, 2);
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_THROW(table.at(0), error);
    EXPECT_THROW(table.count_started(), error) << "the entry started before is gone";
    EXPECT_TRUE(counted.expired() && started.expired()) << "the pictures go with the table";
    table.add_names_only("a.bmp", "b.bmp");
    // The index is in range again, so only the generation can show that a caller's old index is
    // stale.
    EXPECT_FALSE(table.holds(0, generation)) << "index 0 is another record now";
    EXPECT_TRUE(table.holds(0, table.generation()));
}

TEST(image_record_table, a_full_table_refuses_another_entry) {
    // Capacity 0 covers a table that refuses its very first entry; 2 covers one that fills up
    // first.
    for (const std::int32_t capacity : {0, 2}) {
        SCOPED_TRACE(capacity);
        record_table table(capacity);
        for (std::int32_t i = 0; i < capacity; ++i) {
            table.add_names_only("a" + std::to_string(i) + ".bmp", "b.bmp");
        }
        EXPECT_THROW(
            {
                try {
                    table.start_record("c.bmp", "d.bmp");
                } catch (const error& failure) {
                    EXPECT_STREQ(failure.what(), "Integer overflow");
                    throw;
                }
            },
            error);
        EXPECT_THROW(table.count_started(), error) << "nothing is made before the count can take it";
        EXPECT_EQ(table.count(), capacity);
        if (capacity > 0) {
            EXPECT_EQ(table.at(capacity - 1).left_name, "a" + std::to_string(capacity - 1) + ".bmp");
        }
    }
}

// Four records of three 10 x 10 pictures (300 bytes each); the oldest let theirs go until the
// rest fit, except a result that is not written anywhere.
TEST(image_record_table, past_the_budget_the_oldest_records_let_their_pictures_go) {
    // All four records hold 3600 bytes, and a total equal to the budget fits. With 2000, dropping
    // two records leaves 1800. If the second result is unwritten, only 600 of its 900 bytes go,
    // leaving 2100, so the third record must go too. With 1500 reserved only 500 remain for
    // pictures, less than one record, so even the newest is emptied.
    const struct {
        const char* name;
        std::uint64_t budget;
        std::uint64_t reserved;
        bool second_result_written;
        std::vector<std::uint64_t> held_after; // each record's bytes
    } cases[] = {
        {"within the budget", 3600, 0, true, {900, 900, 900, 900}},
        {"past it", 2000, 0, true, {0, 0, 900, 900}},
        {"an unwritten result stays", 2000, 0, false, {0, 300, 0, 900}},
        {"memory beside the records counts", 2000, 1500, true, {0, 0, 0, 0}},
        {"a budget below what is reserved", 100, 1500, false, {0, 300, 0, 0}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        record_table table;
        table.set_picture_budget(each.budget);
        for (int i = 0; i < 4; ++i) {
            image_record& record = table.start_record("l.bmp", "r.bmp");
            record.left_picture = std::make_shared<Bitmap>(10, 10);
            record.right_picture = std::make_shared<Bitmap>(10, 10);
            record.result_picture = std::make_shared<Bitmap>(10, 10);
            // Only record 1 can be unwritten, and only in the cases that ask for it.
            record.result_written = i != 1 || each.second_result_written;
            // Each record must be counted before the next start_record, which would otherwise take
            // the same entry again.
            table.count_started();
        }
        // A second owner of the oldest record's picture, which is the first to be dropped when the
        // budget is exceeded.
        const std::shared_ptr<Bitmap> shown = table.at(0).left_picture;
        table.keep_within_budget(each.reserved);
        std::vector<std::uint64_t> held;
        for (int i = 0; i < 4; ++i) {
            const image_record& record = table.at(i);
            held.push_back((record.left_picture ? 300u : 0u) + (record.right_picture ? 300u : 0u) +
                           (record.result_picture ? 300u : 0u));
        }
        EXPECT_EQ(held, each.held_after);
        // The table's own figure covers the records' pictures alone; the reserved bytes are not
        // part of it.
        EXPECT_EQ(table.held_picture_bytes(), std::accumulate(held.begin(), held.end(), std::uint64_t{0}));
        EXPECT_EQ(shown->width(), 10) << "a picture on show elsewhere is only let go, not changed";
    }
}

} // namespace
} // namespace plexa
