/*
 * Replaces the global operator new and delete with malloc and free, and keeps the largest size
 * asked of the throwing forms in one atomic. A test resets it, runs the code in question and then
 * reads it.
 */
#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> largest{0};

void* allocate(std::size_t size) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop also ends once another thread has stored a size
    // at least as large; the maximum cannot be overwritten by a smaller one.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, but operator new must not, so zero asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
// The no-throw forms too (std::stable_sort uses them), so every block is freed the way it came.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Reports failure by returning null, and leaves the recorded maximum alone.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace tessivane::test {

void resetLargestAllocation() {
    largest.store(0);
}
std::size_t largestAllocation() {
    return largest.load();
}

}  // namespace tessivane::test
