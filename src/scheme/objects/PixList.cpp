#include "scheme/objects/PixList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

TRealPoint* NewBlock(qsizetype n)
{
    auto* block = static_cast<TRealPoint*>(std::malloc(std::size_t(n) * sizeof(TRealPoint)));
    if (!block)
        throw std::bad_alloc();
    return block;
}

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
    if (IsOnHeap() && other.fSize > InlineCount && other.fSize <= fCapacity) {
        std::memcpy(fHeap, other.data(), std::size_t(other.fSize) * sizeof(TRealPoint));
        fSize = other.fSize;
        return *this;
    }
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
        fCapacity = quint32(n);
    }
    if (n > 0)
        std::memcpy(data(), pts, std::size_t(n) * sizeof(TRealPoint));
    fSize = quint32(n);
}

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
        std::free(fHeap);
    fHeap = nullptr;
    fSize = 0;
    fCapacity = InlineCount;
}

void TPixList::Grow(qsizetype n)
{
    if (n <= fCapacity)
        return;
    CheckCount(n);
    const qsizetype cap =
        std::min<qsizetype>(std::max<qsizetype>(n, 2 * qsizetype(fCapacity)), std::numeric_limits<quint32>::max());
    TRealPoint* block = NewBlock(cap);
    if (fSize > 0)
        std::memcpy(block, data(), std::size_t(fSize) * sizeof(TRealPoint));
    if (IsOnHeap())
        std::free(fHeap);
    fHeap = block;
    fCapacity = quint32(cap);
}

void TPixList::ShrinkIfSmall() noexcept
{
    if (!IsOnHeap() || fSize > InlineCount)
        return;
    TRealPoint* block = fHeap;
    std::memcpy(fInline, block, std::size_t(fSize) * sizeof(TRealPoint));
    std::free(block);
    fCapacity = InlineCount;
}

void TPixList::reserve(qsizetype n)
{
    Grow(n);
}

void TPixList::insert(qsizetype i, const TRealPoint& p)
{
    const TRealPoint v = p; // p may lie in the list itself
    Grow(qsizetype(fSize) + 1);
    TRealPoint* d = data();
    std::memmove(d + i + 1, d + i, std::size_t(fSize - i) * sizeof(TRealPoint));
    d[i] = v;
    ++fSize;
}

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
    fSize = quint32(n);
    ShrinkIfSmall();
}

TPixList TPixList::mid(qsizetype pos, qsizetype len) const
{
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
