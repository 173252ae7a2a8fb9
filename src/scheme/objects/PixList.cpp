/*
 * Holds the copying, growing and shrinking of a vertex list that switches between four slots
 * inside itself and a separate block. The capacity decides which of the two is in use, and the
 * slots share their bytes with the block pointer, so each step that switches must save one before
 * writing the other. Blocks of up to 16 vertices come from free lists shared by all threads under
 * a lock, larger ones straight from malloc. A block must go back with the capacity it was taken
 * with, since that number picks its way home.
 */
#include "scheme/objects/PixList.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

namespace {

// The blocks of lists of up to kKeptMost vertices are cut to their exact size from runs of
// memory kept for them, without the heap's header and rounding: a town holds hundreds of
// thousands of pipes of five to eight vertices. A freed block waits for the next list of its
// size; the runs are never given back. A load reads rows on several threads, hence the lock.
constexpr qsizetype kKeptMost = 16;
constexpr std::size_t kRunBytes = 64 * 1024;

class TVertexBlocks
{
public:
    TRealPoint* Take(qsizetype n)
    {
        const std::lock_guard lock(fLock);
        if (TFree* f = fFree[std::size_t(n)]) {
            fFree[std::size_t(n)] = f->Next;
            return reinterpret_cast<TRealPoint*>(f);
        }
        // Sizes are whole multiples of an 8-byte vertex, so every block cut from a run stays
        // aligned for the link a freed one carries.
        const std::size_t bytes = std::size_t(n) * sizeof(TRealPoint);
        if (fLeft < bytes) {
            fRun = static_cast<char*>(std::malloc(kRunBytes));
            if (!fRun) {
                fLeft = 0;
                throw std::bad_alloc();
            }
            fLeft = kRunBytes;
        }
        auto* block = reinterpret_cast<TRealPoint*>(fRun);
        fRun += bytes;
        fLeft -= bytes;
        return block;
    }
    void Give(TRealPoint* block, qsizetype n) noexcept
    {
        const std::lock_guard lock(fLock);
        auto* f = reinterpret_cast<TFree*>(block);
        f->Next = fFree[std::size_t(n)];
        fFree[std::size_t(n)] = f;
    }

private:
    // Lies over the first bytes of a freed block, so waiting blocks need no memory of their own;
    // the smallest block a list asks for, five vertices, has 40 bytes.
    struct TFree
    {
        TFree* Next;
    };
    std::mutex fLock;
    // Indexed by vertex count directly, hence one slot more than kKeptMost.
    std::array<TFree*, kKeptMost + 1> fFree {};
    char* fRun = nullptr;
    std::size_t fLeft = 0;
};

// Never destroyed: lists may still go while the program's statics are being destroyed.
TVertexBlocks& VertexBlocks()
{
    static auto* blocks = new TVertexBlocks();
    return *blocks;
}

TRealPoint* NewBlock(qsizetype n)
{
    if (n <= kKeptMost)
        return VertexBlocks().Take(n);
    auto* block = static_cast<TRealPoint*>(std::malloc(std::size_t(n) * sizeof(TRealPoint)));
    if (!block)
        throw std::bad_alloc();
    return block;
}

// A block of n vertices, as NewBlock(n) gave it.
void FreeBlock(TRealPoint* block, qsizetype n) noexcept
{
    if (n <= kKeptMost)
        VertexBlocks().Give(block, n);
    else
        std::free(block);
}

// Size and capacity are stored in 32 bits; a larger count would be cut off silently.
void CheckCount(qsizetype n)
{
    if (n > qsizetype(std::numeric_limits<quint32>::max()))
        throw std::length_error("vertex list too long");
}

} // namespace

TPixList& TPixList::operator=(const TPixList& other)
{
    if (this == &other)
        return *this;
    // The block is reused only for more than four vertices; a shorter source must end up inside
    // the list.
    if (IsOnHeap() && other.fSize > InlineCount && other.fSize <= fCapacity) {
        std::memcpy(fHeap, other.data(), std::size_t(other.fSize) * sizeof(TRealPoint));
        fSize = other.fSize;
        return *this;
    }
    // Copied before anything is released, so a failed allocation leaves this list as it was.
    TPixList copy(other);
    Release();
    Take(copy);
    return *this;
}

TPixList& TPixList::operator=(TPixList&& other) noexcept
{
    if (this != &other) {
        Release();
        Take(other);
    }
    return *this;
}

void TPixList::Assign(const TRealPoint* pts, qsizetype n)
{
    CheckCount(n);
    if (n > InlineCount) {
        fHeap = NewBlock(n);
        // Must be set before data() is called, which chooses block or slots by it.
        fCapacity = quint32(n);
    }
    if (n > 0)
        std::memcpy(data(), pts, std::size_t(n) * sizeof(TRealPoint));
    fSize = quint32(n);
}

// Expects this list to hold no block. The other list is left empty and inside, so its destructor
// frees nothing.
void TPixList::Take(TPixList& other) noexcept
{
    if (other.IsOnHeap())
        fHeap = other.fHeap;
    else
        std::memcpy(fInline, other.fInline, sizeof fInline);
    fSize = other.fSize;
    fCapacity = other.fCapacity;
    other.fHeap = nullptr;
    other.fSize = 0;
    other.fCapacity = InlineCount;
}

void TPixList::Release() noexcept
{
    if (IsOnHeap())
        FreeBlock(fHeap, fCapacity);
    fHeap = nullptr;
    fSize = 0;
    fCapacity = InlineCount;
}

void TPixList::Grow(qsizetype n)
{
    if (n <= fCapacity)
        return;
    CheckCount(n);
    // Doubling keeps repeated appends cheap: a fifth vertex takes room for 8, a ninth 16, a
    // seventeenth 32, which is then a malloc block.
    const qsizetype cap =
        std::min<qsizetype>(std::max<qsizetype>(n, 2 * qsizetype(fCapacity)), std::numeric_limits<quint32>::max());
    TRealPoint* block = NewBlock(cap);
    if (fSize > 0)
        std::memcpy(block, data(), std::size_t(fSize) * sizeof(TRealPoint));
    if (IsOnHeap())
        FreeBlock(fHeap, fCapacity);
    // Only now may the pointer be written: it overlays the inside slots, which were still the
    // source of the copy.
    fHeap = block;
    fCapacity = quint32(cap);
}

void TPixList::ShrinkIfSmall() noexcept
{
    if (!IsOnHeap() || fSize > InlineCount)
        return;
    // Pointer kept aside because the copy into the slots overwrites it.
    TRealPoint* block = fHeap;
    const qsizetype room = fCapacity;
    std::memcpy(fInline, block, std::size_t(fSize) * sizeof(TRealPoint));
    FreeBlock(block, room);
    fCapacity = InlineCount;
}

void TPixList::reserve(qsizetype n)
{
    Grow(n);
}

// Needs i within 0 to size, unchecked. data() is read after Grow, which may move the vertices.
void TPixList::insert(qsizetype i, const TRealPoint& p)
{
    const TRealPoint v = p; // p may lie in the list itself
    Grow(qsizetype(fSize) + 1);
    TRealPoint* d = data();
    std::memmove(d + i + 1, d + i, std::size_t(fSize - i) * sizeof(TRealPoint));
    d[i] = v;
    ++fSize;
}

// Needs an existing index, so the list must not be empty.
void TPixList::removeAt(qsizetype i)
{
    TRealPoint* d = data();
    std::memmove(d + i, d + i + 1, std::size_t(fSize - i - 1) * sizeof(TRealPoint));
    --fSize;
    ShrinkIfSmall();
}

void TPixList::resize(qsizetype n)
{
    n = std::max<qsizetype>(n, 0);
    Grow(n);
    TRealPoint* d = data();
    for (qsizetype i = fSize; i < n; ++i)
        d[i] = TRealPoint {};
    // Set before shrinking, which judges by the new size; clear() thus also gives the block back.
    fSize = quint32(n);
    ShrinkIfSmall();
}

TPixList TPixList::mid(qsizetype pos, qsizetype len) const
{
    // With five vertices, mid(3, 10) has a rest of 2 and returns the last two; a position past the
    // end gives an empty list.
    pos = std::clamp<qsizetype>(pos, 0, fSize);
    const qsizetype rest = fSize - pos;
    len = len < 0 ? rest : std::min(len, rest);
    return TPixList(std::span<const TRealPoint>(data() + pos, std::size_t(len)));
}

bool operator==(const TPixList& a, const TPixList& b)
{
    return a.size() == b.size() &&
        std::equal(a.begin(), a.end(), b.begin(),
            [](const TRealPoint& p, const TRealPoint& q) { return p.X == q.X && p.Y == q.Y; });
}
