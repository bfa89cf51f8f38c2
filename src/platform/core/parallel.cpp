/*
 * Spreads indexed tasks over the calling thread and helper threads, which draw indexes from one
 * shared atomic counter.
 */
#include "platform/core/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace plexa {

unsigned processor_count() {
    return std::max(std::thread::hardware_concurrency(), 1U);
}

void run_in_parallel(std::size_t count, unsigned threads,
                     const std::function<void(std::size_t)>& task) {
    if (count == 0) {
        return;
    }
    // One slot per index lets threads record failures without a lock.
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t index = next++; index < count; index = next++) {
            try {
                task(index);
            } catch (...) {
                failures[index] = std::current_exception();
            }
        }
    };
    {
        // The caller is one worker: 8 threads for 3 tasks give 2 helpers.
        const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1U), count) - 1;
        // Leaving this block joins the helpers, so all failures are stored before the loop below
        // reads them.
        std::vector<std::jthread> helping;
        for (std::size_t started = 0; started < helpers; ++started) {
            helping.emplace_back(work);
        }
        work();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace plexa
