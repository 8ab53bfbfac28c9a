#include "text/large_pages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace vor {

void AskForLargePages(void* data, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    if (data == nullptr || size < kLargePageBytes) return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void MakePagesPresent(void* data, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
    if (data == nullptr || size < kPresentInOneCallBytes) return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only the whole pages inside the range: the bytes around it may belong
    // to other allocations.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

std::size_t LargePageRounded(std::size_t bytes) { return (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1); }

void* MapLargePages(std::size_t length) {
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (reinterpret_cast<std::uintptr_t>(p) % kLargePageBytes != 0) {
        // Not on a boundary (the system places a mapping of whole large pages
        // on one where it can): a mapping one large page longer holds an
        // aligned run of `length`, and the ends around it go again.
        munmap(p, length);
        const std::size_t wider = length + kLargePageBytes;
        p = mmap(nullptr, wider, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t aligned = (start + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
        if (aligned > start) munmap(p, aligned - start);
        const std::size_t after = start + wider - (aligned + length);
        if (after > 0) munmap(reinterpret_cast<void*>(aligned + length), after);
        p = reinterpret_cast<void*>(aligned);
    }
    AskForLargePages(p, length);
    return p;
}

}  // namespace vor
