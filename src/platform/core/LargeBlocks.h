#pragma once

// Large blocks of memory in whole huge pages where the system offers them. On a virtual
// machine the first touch of every small page new to the process costs far more than writing
// it (some 10 µs a page), and a town of a million objects or a grid of a million rows takes
// hundreds of megabytes that are new: a block of a huge page (2 MB) or more is mapped on its
// own, aligned to the huge page, its whole huge pages taken as such, and given back whole.
// Smaller blocks come from the heap. Any thread.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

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

// An array of a trivial type in a block of AllocLarge, its elements not initialized, given back
// when it goes: for buffers written whole before they are read.
template <typename T> class TLargeArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    TLargeArray() = default;
    explicit TLargeArray(std::size_t n) : fData(static_cast<T*>(AllocLarge(n * sizeof(T)))), fSize(n)
    {
        if (!fData && n > 0)
            throw std::bad_alloc();
    }
    TLargeArray(TLargeArray&& o) noexcept : fData(std::exchange(o.fData, nullptr)), fSize(std::exchange(o.fSize, 0)) {}
    TLargeArray& operator=(TLargeArray&& o) noexcept
    {
        std::swap(fData, o.fData);
        std::swap(fSize, o.fSize);
        return *this;
    }
    ~TLargeArray() { FreeLarge(fData, fSize * sizeof(T)); }

    T* data() const { return fData; }
    std::size_t size() const { return fSize; }
    T& operator[](std::size_t i) const { return fData[i]; }
    T* begin() const { return fData; }
    T* end() const { return fData + fSize; }

private:
    T* fData = nullptr;
    std::size_t fSize = 0;
};
