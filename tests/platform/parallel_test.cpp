/*
 * Checks run_in_parallel through what its tasks record: how often each index ran, how many tasks
 * overlapped, on which threads they ran, and which exception comes out of the call. Tasks overlap,
 * so the shared counters are atomics and the set of thread ids is kept under a mutex. The checks
 * read them after the call is over.
 */
#include "platform/core/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace plexa {
namespace {

TEST(parallel, every_task_runs_once_on_at_most_the_threads_given) {
    for (const unsigned threads : {0U, 1U, 2U, 7U}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(50);
        std::atomic<int> running{0};
        std::atomic<int> most_running{0};
        std::mutex mutex;
        std::set<std::thread::id> thread_ids;
        run_in_parallel(runs.size(), threads, [&](std::size_t index) {
            const int now = ++running;
            int seen = most_running.load();
            // A failed exchange reloads seen with the current maximum, so the loop ends once this
            // count is stored or one at least as high is there.
            while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard lock(mutex);
                thread_ids.insert(std::this_thread::get_id());
            }
            ++runs[index];
            --running;
        });
        for (const std::atomic<int>& count : runs) {
            EXPECT_EQ(count.load(), 1);
        }
        // A thread count of 0 is held to the same bound as 1.
        EXPECT_LE(most_running.load(), static_cast<int>(std::max(threads, 1U)));
        EXPECT_LE(thread_ids.size(), std::max(threads, 1U));
    }
    bool ran = false;
    run_in_parallel(0, 4, [&](std::size_t) { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(parallel, the_first_failed_task_in_order_is_reported_whatever_failed_first) {
    // Task 0 fails only after task 1 has, on another thread: task 0's error is still the one.
    std::atomic<bool> second_failed{false};
    std::atomic<int> finished{0};
    std::string reported;
    try {
        run_in_parallel(4, 2, [&](std::size_t index) {
            if (index == 0) {
                while (!second_failed) {
                    std::this_thread::yield();
                }
                throw std::runtime_error("first");
            }
            if (index == 1) {
                second_failed = true;
                throw std::runtime_error("second");
            }
            ++finished;
        });
    } catch (const std::runtime_error& failure) {
        reported = failure.what();
    }
    EXPECT_EQ(reported, "first");
    // Tasks 0 and 1 throw, tasks 2 and 3 count themselves: a failure does not keep later tasks
    // from running.
    EXPECT_EQ(finished.load(), 2) << "the tasks that did not fail all ran";
}

} // namespace
} // namespace plexa
