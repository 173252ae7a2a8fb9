#include "platform/core/LargeBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace {

// Under the address sanitizer the blocks come from the heap, where its leak check looks for the
// pointers that objects kept in them hold.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFromHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kFromHeap = true;
#else
constexpr bool kFromHeap = false;
#endif
#else
constexpr bool kFromHeap = false;
#endif

std::atomic<std::size_t> gMappedBytes {0};

std::size_t Rounded(std::size_t bytes)
{
    return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

} // namespace

void* AllocLarge(std::size_t bytes)
{
    if (bytes < kHugePageBytes)
        return std::malloc(bytes);
    const std::size_t rounded = Rounded(bytes);
    if (kFromHeap) {
        void* p = std::aligned_alloc(kHugePageBytes, rounded);
        if (p)
            gMappedBytes += rounded;
        return p;
    }
    // A mapping a huge page longer, cut down to the aligned part.
    void* m = mmap(nullptr, rounded + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    if (aligned > start)
        munmap(m, aligned - start);
    if (const std::size_t tail = start + kHugePageBytes - aligned; tail > 0)
        munmap(reinterpret_cast<void*>(aligned + rounded), tail);
#ifdef MADV_HUGEPAGE
    // Only the huge pages the block fills: a last one partly used would be resident whole.
    if (const std::size_t whole = bytes & ~(kHugePageBytes - 1); whole > 0)
        madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
#endif
    gMappedBytes += rounded;
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* p, std::size_t bytes)
{
    if (!p)
        return;
    if (bytes < kHugePageBytes) {
        std::free(p);
        return;
    }
    if (kFromHeap)
        std::free(p);
    else
        munmap(p, Rounded(bytes));
    gMappedBytes -= Rounded(bytes);
}

std::size_t LargeBytesMapped()
{
    return gMappedBytes;
}
