#pragma once

#include <cstddef>

namespace plexa::test {

// While one of these lives, every operator new on this thread for `from_bytes` or more throws
// std::bad_alloc (a nothrow one returns nullptr), as on a machine out of memory. Smaller allocations go on working, so that the
// code under test gets as far as its large buffers.
class failing_allocations {
public:
    explicit failing_allocations(std::size_t from_bytes);
    ~failing_allocations();
    failing_allocations(const failing_allocations&) = delete;
    failing_allocations& operator=(const failing_allocations&) = delete;

    // How many allocations have been refused on this thread since this object was made.
    int refused() const;

private:
    std::size_t previous_;
    int refused_before_;
};

} // namespace plexa::test
