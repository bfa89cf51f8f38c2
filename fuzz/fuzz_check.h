#pragma once

#include <cstdlib>

namespace plexa::fuzzing {

// A property every input must keep: a crash the fuzzer records, with the input that broke it.
inline void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace plexa::fuzzing
