#pragma once

// Large blocks of memory in whole huge pages where the system offers them. On a virtual
// machine the first touch of every small page new to the process costs far more than writing
// it (some 10 µs a page), and a town of a million objects or a grid of a million rows takes
// hundreds of megabytes that are new: a block of a huge page (2 MB) or more is mapped on its
// own, aligned to the huge page, its whole huge pages taken as such, and given back whole.
// Smaller blocks come from the heap. Any thread.

#include <cstddef>
#include <new>

inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// A block of bytes; nullptr when the system has no memory to give.
void* AllocLarge(std::size_t bytes);
// Gives back a block of AllocLarge of that many bytes.
void FreeLarge(void* p, std::size_t bytes);
// The bytes mapped by AllocLarge and not given back.
std::size_t LargeBytesMapped();

// For the containers whose buffers grow large.
template <typename T> struct TLargeAllocator
{
    using value_type = T;
    TLargeAllocator() = default;
    template <typename U> TLargeAllocator(const TLargeAllocator<U>&) {}
    T* allocate(std::size_t n)
    {
        if (void* p = AllocLarge(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) { FreeLarge(p, n * sizeof(T)); }
    bool operator==(const TLargeAllocator&) const { return true; }
};
