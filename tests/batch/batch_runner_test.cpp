/*
 * Runs small bitmap pairs through the batch runner and checks what it delivers and what it leaves
 * on disk. A pair_folder writes the source files and keeps their bitmaps, from which the expected
 * results are composed; a delivered object hooks into the options and gathers outcomes until the
 * test takes them. Each test attaches the callbacks, builds the runner, starts it, waits and then
 * reads. The runner is declared after the delivered object and so destroyed before it, which keeps
 * the callbacks' target alive as long as the runner.
 */
#include "batch/batch_runner.h"
#include "platform/core/native_path.h"
#include "picture/picture_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace plexa {
namespace {

using testing::temporary_folder;

// Bytes vary along and between rows, so that shifted or swapped pictures show up: with seed 100,
// byte 3 of row 2 is 100 + 21 + 26 = 147. Sums past 255 wrap, so 272 is stored as 16.
Bitmap picture(std::int32_t width, std::uint8_t seed) {
    Bitmap made(width, 5);
    for (std::int32_t y = 0; y < made.height(); ++y) {
        std::uint8_t* row = made.scan_line(y);
        for (std::size_t i = 0; i < made.row_bytes(); ++i) {
            row[i] = static_cast<std::uint8_t>(seed + 7 * i + 13 * static_cast<std::size_t>(y));
        }
    }
    return made;
}

bool exists(const std::string& path) {
    return std::filesystem::exists(to_native_path(path));
}

// Pair i has index i in all three vectors. Widths grow with i, 9 for pair 0 and 13 for pair 4, so
// a result made from another pair's pictures already differs in size; the seeds i and 100 + i tell
// left from right.
struct pair_folder {
    explicit pair_folder(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            pairs.push_back({folder.file("l" + n + ".bmp"), folder.file("r" + n + ".bmp"),
                             folder.file("l" + n + "-plexa.bmp")});
            lefts.push_back(picture(9 + i, static_cast<std::uint8_t>(i)));
            rights.push_back(picture(9 + i, static_cast<std::uint8_t>(100 + i)));
            write_bmp_file(lefts.back(), pairs.back().left);
            write_bmp_file(rights.back(), pairs.back().right);
        }
    }
    temporary_folder folder;
    std::vector<pair_files> pairs;
    std::vector<Bitmap> lefts;
    std::vector<Bitmap> rights;
};

// What a run delivered, waited for with a deadline far beyond what these small pairs need, so
// that a runner that hangs fails the test instead of holding it up.
class delivered {
public:
    // The callbacks hold this object's address and may run on the runner's threads, hence the lock
    // in both. Call it before the options go to the runner.
    void attach(batch_run_options& options) {
        options.deliver = [this](pair_outcome&& outcome) {
            std::lock_guard lock(mutex_);
            outcomes_.push_back(std::move(outcome));
            changed_.notify_all();
        };
        options.ended = [this] {
            std::lock_guard lock(mutex_);
            ended_ = true;
            changed_.notify_all();
        };
    }
    // False when they did not come in time.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before the first wait, so outcomes that came earlier count. More
        // than count is accepted, as the run may have gone on meanwhile.
        return changed_.wait_for(lock, deadline, [&] { return outcomes_.size() >= count; });
    }
    bool wait_for_end() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return ended_; });
    }
    // Moves the outcomes out under the lock and leaves outcomes_ empty, so a later wait_for counts
    // from zero.
    std::vector<pair_outcome> take() {
        std::lock_guard lock(mutex_);
        return std::move(outcomes_);
    }
    // The reference is used after the lock is gone, and a further delivery can move the outcomes
    // in memory, so call it while none is due. An index not delivered yet throws.
    const pair_outcome& at(std::size_t index) {
        std::lock_guard lock(mutex_);
        return outcomes_.at(index);
    }

private:
    static constexpr std::chrono::seconds deadline{30};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<pair_outcome> outcomes_;
    bool ended_ = false;
};

std::vector<std::size_t> indices_of(const std::vector<pair_outcome>& outcomes) {
    std::vector<std::size_t> indices;
    for (const pair_outcome& each : outcomes) {
        indices.push_back(each.index);
    }
    return indices;
}

// The list's first pair composes with the corrections as given, every later one with them
// rebased; a shard's pairs compose as their places in the whole list say.
TEST(batch_runner, makes_every_pair_as_single_steps_would_in_pair_order_or_as_they_finish) {
    const struct {
        const char* name;
        bool in_pair_order;
        unsigned jobs;
        std::vector<std::size_t> positions;
    } cases[] = {
        {"in pair order, two jobs", true, 2, {}},
        {"as they finish, three jobs", false, 3, {}},
        {"a shard without the list's first pair", true, 2, {1, 3, 5, 7, 9}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        pair_folder files(5);
        batch_run_options options;
        options.pair.corrections = {2, 0, 3, 0};
        options.jobs = each.jobs;
        options.in_pair_order = each.in_pair_order;
        options.positions = each.positions;
        delivered results;
        results.attach(options);
        batch_runner run(files.pairs, options);
        run.start();
        ASSERT_TRUE(results.wait_for_end());
        std::vector<pair_outcome> outcomes = results.take();
        ASSERT_EQ(outcomes.size(), files.pairs.size());
        if (each.in_pair_order) {
            EXPECT_EQ(indices_of(outcomes), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
        }
        // Pairs delivered as they finish come in no set order, so they are sorted before outcome i
        // is matched with files i.
        std::sort(outcomes.begin(), outcomes.end(),
                  [](const pair_outcome& a, const pair_outcome& b) { return a.index < b.index; });
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const pair_outcome& outcome = outcomes[i];
            EXPECT_EQ(outcome.index, i);
            ASSERT_FALSE(outcome.failed()) << i;
            EXPECT_TRUE(outcome.left_loaded && outcome.right_loaded && outcome.composed);
            EXPECT_TRUE(outcome.written);
            pair_options expected_options = options.pair;
            // Without positions, pair 0 takes {2, 0, 3, 0} as given and pairs 1 to 4 the rebased
            // corrections. In the shard pair 0 stands at 1, so none of the five is at 0 and all
            // are rebased.
            const std::size_t position = each.positions.empty() ? i : each.positions[i];
            if (position != 0) {
                expected_options.corrections = rebased_corrections(options.pair.corrections);
            }
            Bitmap expected;
            compose_pair(files.lefts[i], files.rights[i], expected_options, expected);
            EXPECT_EQ(outcome.pictures.result, expected) << i;
            EXPECT_EQ(outcome.corrections_after, expected_options.corrections) << i;
            EXPECT_EQ(read_picture_file(files.pairs[i].output), expected) << i;
            EXPECT_EQ(outcome.pictures.left, files.lefts[i]);
        }
    }
}

// Each failure names its step and file and keeps its cause. With stop_at_failure nothing after
// the failed pair is written or delivered, however far the other job had got; without it the
// other pairs go on.
TEST(batch_runner, a_failed_pair_says_where_and_why_and_ends_the_run_only_when_asked) {
    for (const bool stop_at_failure : {true, false}) {
        SCOPED_TRACE(stop_at_failure ? "stops at a failure" : "goes on");
        pair_folder files(5);
        // Two failures at different steps: pair 1 cannot load its right picture, and pair 3
        // composes but cannot write, as a directory already stands at its output path.
        std::filesystem::remove(to_native_path(files.pairs[1].right));
        std::filesystem::create_directory(to_native_path(files.pairs[3].output));
        batch_run_options options;
        options.stop_at_failure = stop_at_failure;
        delivered results;
        results.attach(options);
        batch_runner run(files.pairs, options);
        run.start();
        ASSERT_TRUE(results.wait_for_end());
        const std::vector<pair_outcome> outcomes = results.take();
        ASSERT_EQ(indices_of(outcomes), stop_at_failure
                                            ? (std::vector<std::size_t>{0, 1})
                                            : (std::vector<std::size_t>{0, 1, 2, 3, 4}));
        const pair_outcome& failed = outcomes[1];
        EXPECT_EQ(failed.failed_step, pair_step_kind::right_picture);
        EXPECT_EQ(failed.failed_file, files.pairs[1].right);
        EXPECT_TRUE(failed.cause);
        EXPECT_TRUE(failed.left_loaded);
        EXPECT_FALSE(failed.right_loaded || failed.composed || failed.written);
        EXPECT_EQ(failed.pictures.left, files.lefts[1]);
        // The files of pairs 2 and 4 show whether the run went on. Pair 3 is left out, since the
        // directory made above exists at its path either way.
        EXPECT_EQ(exists(files.pairs[2].output), !stop_at_failure);
        EXPECT_EQ(exists(files.pairs[4].output), !stop_at_failure);
        if (!stop_at_failure) {
            EXPECT_EQ(outcomes[3].failed_step, pair_step_kind::writing);
            EXPECT_EQ(outcomes[3].failed_file, files.pairs[3].output);
            EXPECT_TRUE(outcomes[3].composed);
            EXPECT_FALSE(outcomes[3].written);
        }
    }
}

// The window's way: each write waits for its release, which says whether to write; a Cancel
// lets the pairs released so far finish and stops the rest at their next step.
TEST(batch_runner, writes_wait_for_their_release_and_cancel_stops_the_unreleased) {
    pair_folder files(4);
    batch_run_options options;
    options.stop_at_failure = true;
    options.writes_wait_for_release = true;
    delivered results;
    results.attach(options);
    batch_runner run(files.pairs, options);
    run.start();

    // Comes right after start, perhaps before pair 0 is composed, and must count all the same.
    // False lets the pair be delivered without its file.
    run.release(0, false);
    ASSERT_TRUE(results.wait_for(1));
    EXPECT_TRUE(results.at(0).composed);
    EXPECT_FALSE(results.at(0).written);
    // The release has to come before the cancel: the other way round, pair 1 would itself be
    // unreleased and stopped with pairs 2 and 3.
    run.release(1, true);
    run.cancel_unreleased();
    ASSERT_TRUE(results.wait_for_end());

    const std::vector<pair_outcome> outcomes = results.take();
    // Pairs 2 and 3 are not delivered at all, not even as failures, yet the end is still reported.
    ASSERT_EQ(indices_of(outcomes), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(outcomes[1].written);
    EXPECT_FALSE(exists(files.pairs[0].output)) << "released without a write";
    EXPECT_TRUE(exists(files.pairs[1].output));
    EXPECT_FALSE(exists(files.pairs[2].output));
    EXPECT_FALSE(exists(files.pairs[3].output));
}

TEST(batch_runner, a_pair_up_to_date_is_skipped_and_an_empty_list_ends_at_once) {
    {
        pair_folder files(3);
        batch_run_options options;
        // Picks out pair 1 by its path. A skipped pair is still delivered, hence the three
        // outcomes expected below, but it has neither a file nor a failure.
        options.up_to_date = [&](const pair_files& pair) { return pair.left == files.pairs[1].left; };
        delivered results;
        results.attach(options);
        batch_runner run(files.pairs, options);
        run.start();
        ASSERT_TRUE(results.wait_for_end());
        const std::vector<pair_outcome> outcomes = results.take();
        ASSERT_EQ(outcomes.size(), 3u);
        EXPECT_TRUE(outcomes[1].skipped);
        EXPECT_FALSE(outcomes[1].written || outcomes[1].failed());
        EXPECT_FALSE(exists(files.pairs[1].output));
        EXPECT_TRUE(exists(files.pairs[2].output));
    }
    {
        batch_run_options options;
        delivered results;
        results.attach(options);
        // With no pairs nothing is delivered, but ended still has to be called; otherwise
        // wait_for_end gives up after 30 seconds and returns false.
        batch_runner run({}, options);
        run.start();
        EXPECT_TRUE(results.wait_for_end());
        EXPECT_TRUE(results.take().empty());
    }
}

} // namespace
} // namespace plexa
