/*
 * Replaces the global operator new and delete so that allocations through them update three
 * process-wide atomic counters. A MemoryMeasure notes the live bytes and resident mark at its
 * start, and its result is the rise above them. The peak is shared, so starting another
 * measurement resets it for one still running.
 */
#include "tests/support/allocation_probe.h"

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> largest{0};

void* allocate(std::size_t size) {
    // Noted before malloc runs, so a request that fails still counts. A failed exchange reloads
    // `biggest`, ending the loop once another thread has stored a larger size.
    std::size_t biggest = largest.load(std::memory_order_relaxed);
    while (size > biggest &&
           !largest.compare_exchange_weak(biggest, size, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, which would pass for exhausted memory.
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr) return nullptr;
    // fetch_add returns the old total: with 1000 live and 24 usable bytes, `now` is 1024.
    const std::size_t now = live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    // The size must be read before free, and matches what allocate added.
    live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

std::size_t residentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB.
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

namespace tessivane::test {

void resetLargestAllocation() {
    largest.store(0);
}
std::size_t largestAllocation() {
    return largest.load();
}

MemoryMeasure::MemoryMeasure() : liveAtStart_(live.load()), residentAtStart_(residentBytes()) {
    peak.store(liveAtStart_);
}

MemoryUse MemoryMeasure::result() const {
    const std::size_t top = peak.load();
    const std::size_t resident = residentBytes();
    // The subtraction is unsigned, so a top below the start gives 0 instead of wrapping.
    return {top > liveAtStart_ ? top - liveAtStart_ : 0,
            resident > residentAtStart_ ? resident - residentAtStart_ : 0};
}

}  // namespace tessivane::test
