#include "failing_allocations.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t never = std::numeric_limits<std::size_t>::max();
thread_local std::size_t refuse_from = never;
thread_local int refused_count = 0;

bool refused(std::size_t size) {
    if (size < refuse_from) {
        return false;
    }
    ++refused_count;
    return true;
}

void* allocate(std::size_t size) {
    if (refused(size)) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (refused(size)) {
        throw std::bad_alloc();
    }
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc takes only whole multiples of the alignment.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded)) {
        return memory;
    }
    throw std::bad_alloc();
}

template <typename Allocate> void* without_throwing(Allocate&& allocate_memory) noexcept {
    try {
        return allocate_memory();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// Every form of the program's allocations passes here in this test binary, so that whichever
// form a library picks (std::stable_sort's buffer is nothrow, over-aligned types are aligned)
// is paired with a release of the same family: a sanitizer sees malloc against free throughout.
void* operator new(std::size_t size) {
    return allocate(size);
}

void* operator new[](std::size_t size) {
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return without_throwing([size] { return allocate(size); });
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return without_throwing([size] { return allocate(size); });
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_aligned(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return without_throwing([=] { return allocate_aligned(size, alignment); });
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
    return without_throwing([=] { return allocate_aligned(size, alignment); });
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

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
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
