#pragma once

// TPixList: the vertex list of a scheme object. Nearly every object of a scheme has four
// vertices or fewer (a pipe two or three, a house four, a label two), so up to four are kept
// inside the list itself and only a longer list takes a block of the heap: a loaded town then
// carries no vertex block per object, and a repaint reads the vertices with the object. The
// list holds plain points and no pointer into itself, so its bytes may move with the object.
// Its interface is the part of QList's that the objects use; a list of four vertices or fewer
// is always kept inside, whatever it held before.

#include "schemdefs/SchemObjTypes.h"

#include <QList>

#include <initializer_list>
#include <span>

class TPixList
{
public:
    using value_type = TRealPoint;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = TRealPoint&;
    using const_reference = const TRealPoint&;
    using pointer = TRealPoint*;
    using const_pointer = const TRealPoint*;
    using iterator = TRealPoint*;
    using const_iterator = const TRealPoint*;

    // How many vertices the list holds without a block of its own.
    static constexpr qsizetype InlineCount = 4;

    TPixList() noexcept {}
    TPixList(std::initializer_list<TRealPoint> pts) { Assign(pts.begin(), qsizetype(pts.size())); }
    explicit TPixList(std::span<const TRealPoint> pts) { Assign(pts.data(), qsizetype(pts.size())); }
    // From the lists of the interfaces outside the objects (the clipboard, the shapes given).
    TPixList(const QList<TRealPoint>& pts) { Assign(pts.constData(), pts.size()); }
    TPixList(const TPixList& other) { Assign(other.data(), other.size()); }
    TPixList(TPixList&& other) noexcept { Take(other); }
    ~TPixList() { Release(); }

    TPixList& operator=(const TPixList& other);
    TPixList& operator=(TPixList&& other) noexcept;

    qsizetype size() const { return fSize; }
    qsizetype count() const { return fSize; }
    bool isEmpty() const { return fSize == 0; }
    bool empty() const { return fSize == 0; }
    // The room before the list needs a block (again): at least InlineCount.
    qsizetype capacity() const { return fCapacity; }
    // True while the vertices are in a heap block.
    bool IsOnHeap() const { return fCapacity > InlineCount; }

    TRealPoint* data() { return IsOnHeap() ? fHeap : fInline; }
    const TRealPoint* data() const { return IsOnHeap() ? fHeap : fInline; }
    const TRealPoint* constData() const { return data(); }

    iterator begin() { return data(); }
    iterator end() { return data() + fSize; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + fSize; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    TRealPoint& operator[](qsizetype i) { return data()[i]; }
    const TRealPoint& operator[](qsizetype i) const { return data()[i]; }
    const TRealPoint& at(qsizetype i) const { return data()[i]; }
    TRealPoint& first() { return data()[0]; }
    const TRealPoint& first() const { return data()[0]; }
    TRealPoint& last() { return data()[fSize - 1]; }
    const TRealPoint& last() const { return data()[fSize - 1]; }
    const TRealPoint& constFirst() const { return first(); }
    const TRealPoint& constLast() const { return last(); }
    TRealPoint& front() { return first(); }
    const TRealPoint& front() const { return first(); }
    TRealPoint& back() { return last(); }
    const TRealPoint& back() const { return last(); }

    void append(const TRealPoint& p) { insert(fSize, p); }
    void push_back(const TRealPoint& p) { insert(fSize, p); }
    void prepend(const TRealPoint& p) { insert(0, p); }
    // Before index i (0 .. size()).
    void insert(qsizetype i, const TRealPoint& p);
    void removeAt(qsizetype i);
    void removeFirst() { removeAt(0); }
    void removeLast() { removeAt(fSize - 1); }
    // New vertices are (0, 0); a negative size gives an empty list.
    void resize(qsizetype n);
    void clear() { resize(0); }
    void reserve(qsizetype n);

    // Up to len vertices from pos (all the rest for a negative len), as QList::mid.
    TPixList mid(qsizetype pos, qsizetype len = -1) const;

    QList<TRealPoint> toList() const { return QList<TRealPoint>(begin(), end()); }
    operator QList<TRealPoint>() const { return toList(); }

    // Vertex by vertex, coordinates compared as numbers.
    friend bool operator==(const TPixList& a, const TPixList& b);
    friend bool operator!=(const TPixList& a, const TPixList& b) { return !(a == b); }

private:
    void Assign(const TRealPoint* pts, qsizetype n);
    void Take(TPixList& other) noexcept;
    void Release() noexcept;
    // Room for n vertices; the vertices held stay.
    void Grow(qsizetype n);
    // A list of InlineCount vertices or fewer goes back inside.
    void ShrinkIfSmall() noexcept;

    union {
        TRealPoint fInline[InlineCount];
        TRealPoint* fHeap = nullptr;
    };
    quint32 fSize = 0;
    quint32 fCapacity = InlineCount;
};

static_assert(sizeof(TPixList) == 40, "four vertices inside, the size and the room beside them");
