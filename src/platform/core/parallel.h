#pragma once

#include <cstddef>
#include <functional>

namespace plexa {

// The processor threads this machine runs at once (1 when it cannot tell).
unsigned processor_count();

// Runs task(0) .. task(count - 1), at most `threads` of them at a time, the calling thread being
// one of them, and returns once all have ended. When tasks fail, the exception of the first
// failed task in index order is rethrown, so that errors read as they would one after the other.
void run_in_parallel(std::size_t count, unsigned threads,
                     const std::function<void(std::size_t)>& task);

} // namespace plexa
