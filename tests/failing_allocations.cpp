#include "failing_allocations.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t never = std::numeric_limits<std::size_t>::max();
thread_local std::size_t refuse_from = never;
thread_local int refused_count = 0;

void* allocate(std::size_t size) {
    if (size >= refuse_from) {
        ++refused_count;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

// The program's allocations all pass here in this test binary; the aligned and nothrow forms
// keep the library's own versions.
void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace plexa::test {

failing_allocations::failing_allocations(std::size_t from_bytes)
    : previous_(refuse_from), refused_before_(refused_count) {
    refuse_from = from_bytes;
}

failing_allocations::~failing_allocations() {
    refuse_from = previous_;
}

int failing_allocations::refused() const {
    return refused_count - refused_before_;
}

} // namespace plexa::test
