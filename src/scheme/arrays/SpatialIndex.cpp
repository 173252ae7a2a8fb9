#include "scheme/arrays/SpatialIndex.h"

#include "platform/core/LargeBlocks.h"
#include "platform/core/Rounding.h"
#include "scheme/arrays/GonePositions.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemObjTypes.h"
#include "schemdefs/SchemServices.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <future>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

// Scheme units per grid cell. Objects are a few to a few hundred units across; a box of the
// snapping distance (1000 units) then covers a handful of cells.
constexpr double kCell = 256.0;
// A box meeting more than this share of a grid's filled cells is answered by one pass over
// every slot's rectangle.
constexpr double kScanShare = 16.0;
// An object spanning more cells than this (a long line) is kept in one list that every
// question looks at, instead of in each of its cells.
constexpr long long kMaxCellsPerObject = 64;
// Cell coordinates are held to this range, so that any float coordinate has a cell.
constexpr double kMaxCellCoord = 1.0e6;

long long CellOf(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<long long>(std::floor(std::clamp(v / kCell, -kMaxCellCoord, kMaxCellCoord)));
}

// The long arrays of the index: those of a large town's kinds take whole huge pages.
template <class T> using TLarge = std::vector<T, TLargeAllocator<T>>;

quint64 Key(long long cx, long long cy)
{
    return (quint64(quint32(qint32(cx))) << 32) | quint64(quint32(qint32(cy)));
}

// The cells of a grid and the slots filed in each. Most entries are filed at once, when the
// index is built or flattened (Fill): the cells are then an open-addressed table of cell to a
// run of one flat array of slots, a few bytes an entry rather than a list on the heap for each
// of the hundreds of thousands of cells of a large town. Entries filed afterwards, one object
// at a time, go to lists of their own (Added); entries taken out of a run are overwritten with
// kDropped. The owner flattens the grid again (Fill) once these changes grow.
class TCellGrid
{
public:
    static constexpr int kDropped = -1;

    // Files every entry anew: each(file) calls file(key, slot) for every entry, in the same
    // order each time it is called (twice: once to count, once to file).
    template <class Each> void Fill(Each each)
    {
        *this = TCellGrid {};
        std::size_t entries = 0;
        Reserve(1024);
        each([&](quint64 key, int) {
            if (4 * (fUsed + 1) > 3 * fCells.size())
                Reserve(2 * fCells.size());
            TCell& c = Find(key);
            if (c.Count++ == 0) {
                c.Key = key;
                ++fUsed;
            }
            ++entries;
        });
        // Sized again to the cells found, so that the table stays near two thirds full.
        if (2 * fUsed < fCells.size())
            Reserve(fUsed + fUsed / 2 + 1);
        // Each cell's run is filled from its end: Start ends at the run's first entry.
        quint32 end = 0;
        for (TCell& c : fCells) {
            end += c.Count;
            c.Start = end;
        }
        fRuns.resize(entries);
        each([&](quint64 key, int slot) { fRuns[--Find(key).Start] = slot; });
    }

    void Add(quint64 key, int slot)
    {
        fAdded[key].push_back(slot);
        ++fChanges;
    }

    void Drop(quint64 key, int slot)
    {
        if (!fCells.empty()) {
            const TCell& c = Find(key);
            int* run = fRuns.data() + c.Start;
            for (quint32 k = 0; k < c.Count; ++k) {
                if (run[k] == slot) {
                    run[k] = kDropped;
                    ++fChanges;
                    return;
                }
            }
        }
        auto it = fAdded.find(key);
        if (it == fAdded.end())
            return;
        std::vector<int>& cell = it->second;
        const auto kept = std::remove(cell.begin(), cell.end(), slot);
        fChanges -= std::size_t(cell.end() - kept);
        cell.erase(kept, cell.end());
        if (cell.empty())
            fAdded.erase(it);
    }

    // Calls visit(run, count) for the runs of the cell (kDropped entries included) while it
    // answers true; false once it answered false.
    template <class Visit> bool VisitCell(quint64 key, Visit visit) const
    {
        if (!fCells.empty()) {
            const TCell& c = Find(key);
            if (c.Count > 0 && !visit(fRuns.data() + c.Start, std::size_t(c.Count)))
                return false;
        }
        if (!fAdded.empty()) {
            auto it = fAdded.find(key);
            if (it != fAdded.end())
                return visit(it->second.data(), it->second.size());
        }
        return true;
    }

    // The same for every filled cell: visit(key, run, count); a cell may be visited twice.
    template <class Visit> void VisitAll(Visit visit) const
    {
        for (const TCell& c : fCells) {
            if (c.Count > 0 && !visit(c.Key, fRuns.data() + c.Start, std::size_t(c.Count)))
                return;
        }
        for (const auto& [key, cell] : fAdded) {
            if (!visit(key, cell.data(), cell.size()))
                return;
        }
    }

    std::size_t Cells() const { return fUsed + fAdded.size(); }
    // Entries filed one at a time since the last Fill and still filed, and entries taken out of
    // the runs.
    std::size_t Changes() const { return fChanges; }
    std::size_t FilledAtOnce() const { return fRuns.size(); }

private:
    struct TCell
    {
        quint64 Key = 0;
        quint32 Start = 0;
        quint32 Count = 0; // 0: an empty place of the table
    };

    std::size_t Home(quint64 key) const
    {
        const quint64 h = (key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull;
        return std::size_t((static_cast<unsigned __int128>(h) * fCells.size()) >> 64);
    }

    // The cell of key, or the empty place where it would go.
    TCell& Find(quint64 key) { return const_cast<TCell&>(std::as_const(*this).Find(key)); }
    const TCell& Find(quint64 key) const
    {
        std::size_t at = Home(key);
        for (;;) {
            const TCell& c = fCells[at];
            if (c.Count == 0 || c.Key == key)
                return c;
            if (++at == fCells.size())
                at = 0;
        }
    }

    // Moves the filled cells (while counting: Count is their number of entries) to a table of
    // size places.
    void Reserve(std::size_t size)
    {
        TLarge<TCell> old(std::max<std::size_t>(size, 1));
        old.swap(fCells);
        for (const TCell& c : old) {
            if (c.Count > 0)
                Find(c.Key) = c;
        }
    }

    TLarge<TCell> fCells;
    std::size_t fUsed = 0;
    TLarge<int> fRuns;
    std::unordered_map<quint64, std::vector<int>> fAdded;
    std::size_t fChanges = 0;
};

using TGrid = TCellGrid;

// A slot's rectangle in 8 bytes: its edges less a base taken from the slot's filed point,
// when they all fit in 16 bits (an object a few hundred units across, its point on or near
// it); else Left is kWide and the others hold the rectangle's place in the kind's WideRects.
struct TSlotRect
{
    static constexpr qint16 kWide = std::numeric_limits<qint16>::min();
    qint16 Left = 0;
    qint16 Top = 0;
    qint16 Right = 0;
    qint16 Bottom = 0;
};

struct TKindIndex
{
    bool Built = false;
    // Objects hit inside their rectangle are filed by rectangle and by origin; those hit beside
    // their origin only by origin; those hit on their captions by rectangle (for painting) and
    // by their captions' anchors, kept in place of the origins. A point found through the grid
    // of rectangles is not filed again in the grid of origins (OriginInRectGrid).
    bool FilesRects = true;
    bool FilesAnchors = false;
    quint64 Stamp = 0;
    quint64 Generation = 0;
    quint64 Reorders = 0;
    std::size_t TakenOut = 0;
    int Length = 0; // the array's length when last current
    // The grids hold slots: a slot is the array index an object had when filed, less nothing
    // for the elements taken out since, which are listed in Gone (ascending) instead of
    // renumbering every cell; Compact renumbers once Gone grows.
    std::vector<int> Gone;
    TLarge<TSchemObject*> Objs; // by slot, as the index last saw them
    TLarge<TSlotRect> Rects; // read and written through RectOf and SetRect
    std::vector<TIntRect> WideRects;
    TLarge<TRealPoint> Origins; // or the captions' anchors
    std::vector<char> Far; // in Everywhere rather than in the rectangle grid
    std::vector<int> Everywhere; // rectangles too large for the grid, or unknown
    // A box holding every rectangle filed since the last build (it grows only); unknown once
    // an object had no rectangle.
    TIntRect Bounds {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
        std::numeric_limits<int>::min()};
    bool BoundsKnown = true;
    TGrid RectGrid;
    TGrid OriginGrid;
};

struct TIndexState
{
    bool Enabled = true;
    quint64 Generation = 1;
    std::array<TKindIndex, ObjTypeCount> Kinds;
    std::vector<TSchemGeometryNote> Notes; // reused between questions
};

TIndexState& State()
{
    static TIndexState state;
    return state;
}

struct TCellRange
{
    long long X1, Y1, X2, Y2;
};

TCellRange RectCells(const TIntRect& r)
{
    return {CellOf(double(r.Left) - 1), CellOf(double(r.Top) - 1), CellOf(double(r.Right) + 1),
        CellOf(double(r.Bottom) + 1)};
}

// The point an object is filed by in the grid of origins: its origin, or its caption's anchor
// (one not a number stands at 0, where the caption's hit test, rounding it, puts it).
TRealPoint FiledPoint(const TKindIndex& ix, TSchemObject& o)
{
    if (ix.FilesAnchors) {
        if (const auto* cap = dynamic_cast<const ICapObject*>(&o)) {
            const double x = double(o.Xo()) + cap->GetxCap();
            const double y = double(o.Yo()) + cap->GetyCap();
            return TRealPoint {std::isnan(x) ? 0.0f : float(x), std::isnan(y) ? 0.0f : float(y)};
        }
    }
    return TRealPoint {o.Xo(), o.Yo()};
}

// The base the slot's rectangle is kept from: its filed point's whole part, 0 for a point
// too far out (or not a number) to be one.
std::array<long long, 2> RectBase(const TKindIndex& ix, std::size_t s)
{
    // Every question reads the bases of hundreds of slots: the floor from the truncation, and
    // the one comparison false for infinities and values not a number as well.
    auto base = [](float v) {
        if (!(std::fabs(v) < 1.0e9f))
            return 0LL;
        const auto t = static_cast<long long>(v);
        return static_cast<float>(t) > v ? t - 1 : t;
    };
    return {base(ix.Origins[s].X), base(ix.Origins[s].Y)};
}

// Keeps r as the rectangle of slot s, whose filed point is set.
void SetRect(TKindIndex& ix, std::size_t s, const TIntRect& r)
{
    const auto [bx, by] = RectBase(ix, s);
    const long long d[4] = {r.Left - bx, r.Top - by, r.Right - bx, r.Bottom - by};
    TSlotRect& k = ix.Rects[s];
    if (std::all_of(std::begin(d), std::end(d),
            [](long long v) { return v > TSlotRect::kWide && v <= std::numeric_limits<qint16>::max(); })) {
        k = TSlotRect {qint16(d[0]), qint16(d[1]), qint16(d[2]), qint16(d[3])};
        return;
    }
    const auto at = quint32(ix.WideRects.size());
    ix.WideRects.push_back(r);
    k = TSlotRect {TSlotRect::kWide, 0, qint16(quint16(at >> 16)), qint16(quint16(at & 0xffffu))};
}

std::size_t WideAt(const TSlotRect& k)
{
    return (std::size_t(quint16(k.Right)) << 16) | quint16(k.Bottom);
}

TIntRect RectOf(const TKindIndex& ix, std::size_t s)
{
    const TSlotRect& k = ix.Rects[s];
    if (k.Left == TSlotRect::kWide)
        return ix.WideRects[WideAt(k)];
    const auto [bx, by] = RectBase(ix, s);
    return TIntRect {int(bx + k.Left), int(by + k.Top), int(bx + k.Right), int(by + k.Bottom)};
}

// Whether the slot's filed point is found through the grid of rectangles: it is filed there
// in every cell its rectangle meets, the point's cell among them. Such a point is not filed
// again in the grid of origins; the questions about points look in both grids.
bool OriginInRectGrid(const TKindIndex& ix, std::size_t s)
{
    if (!ix.FilesRects || ix.Far[s])
        return false;
    const TCellRange c = RectCells(RectOf(ix, s));
    const long long cx = CellOf(ix.Origins[s].X);
    const long long cy = CellOf(ix.Origins[s].Y);
    return cx >= c.X1 && cx <= c.X2 && cy >= c.Y1 && cy <= c.Y2;
}

// Files the object at array index i into the slot arrays and, unless the grids are to be
// filled at once from them afterwards (Flatten), into the grids, as it stands now.
void Insert(TKindIndex& ix, int i, TSchemObject* o, bool grids = true)
{
    const std::size_t s = std::size_t(i);
    ix.Objs[s] = o;
    ix.Far[s] = 0;
    ix.Rects[s] = TSlotRect {};
    if (!o)
        return;
    const TRealPoint p = FiledPoint(ix, *o);
    ix.Origins[s] = p;
    auto fileOrigin = [&] {
        if (grids && !OriginInRectGrid(ix, s))
            ix.OriginGrid.Add(Key(CellOf(p.X), CellOf(p.Y)), i);
    };
    TIntRect r;
    try {
        r = o->GetRect();
    } catch (...) {
        ix.Far[s] = 1;
        ix.Everywhere.push_back(i);
        ix.BoundsKnown = false;
        fileOrigin();
        return;
    }
    SetRect(ix, s, r);
    ix.Bounds.Left = std::min(ix.Bounds.Left, r.Left);
    ix.Bounds.Top = std::min(ix.Bounds.Top, r.Top);
    ix.Bounds.Right = std::max(ix.Bounds.Right, r.Right);
    ix.Bounds.Bottom = std::max(ix.Bounds.Bottom, r.Bottom);
    if (!ix.FilesRects) {
        fileOrigin();
        return;
    }
    const TCellRange c = RectCells(r);
    if ((c.X2 - c.X1 + 1) * (c.Y2 - c.Y1 + 1) > kMaxCellsPerObject) {
        ix.Far[s] = 1;
        ix.Everywhere.push_back(i);
        fileOrigin();
        return;
    }
    fileOrigin();
    if (!grids)
        return;
    for (long long cx = c.X1; cx <= c.X2; ++cx) {
        for (long long cy = c.Y1; cy <= c.Y2; ++cy)
            ix.RectGrid.Add(Key(cx, cy), i);
    }
}

// Files every slot in the grids at once, from the slot arrays: what Insert would have filed.
void Flatten(TKindIndex& ix)
{
    const std::size_t n = ix.Objs.size();
    // The wide rectangles of slots filed anew or gone since are dropped on the way.
    if (!ix.WideRects.empty()) {
        std::vector<TIntRect> wide;
        wide.swap(ix.WideRects);
        for (std::size_t s = 0; s < n; ++s) {
            TSlotRect& k = ix.Rects[s];
            if (k.Left != TSlotRect::kWide)
                continue;
            const TIntRect r = wide[WideAt(k)];
            k = TSlotRect {};
            if (ix.Objs[s])
                SetRect(ix, s, r);
        }
    }
    ix.OriginGrid.Fill([&ix, n](auto file) {
        for (std::size_t s = 0; s < n; ++s) {
            if (ix.Objs[s] && !OriginInRectGrid(ix, s))
                file(Key(CellOf(ix.Origins[s].X), CellOf(ix.Origins[s].Y)), int(s));
        }
    });
    if (!ix.FilesRects)
        return;
    ix.RectGrid.Fill([&ix, n](auto file) {
        for (std::size_t s = 0; s < n; ++s) {
            if (!ix.Objs[s] || ix.Far[s])
                continue;
            const TCellRange c = RectCells(RectOf(ix, s));
            for (long long cx = c.X1; cx <= c.X2; ++cx) {
                for (long long cy = c.Y1; cy <= c.Y2; ++cy)
                    file(Key(cx, cy), int(s));
            }
        }
    });
}

// The grids flattened again once the entries filed or taken out one at a time since grow to
// a share of those filed at once: the lists of the added ones cost more than the runs.
void FlattenIfChanged(TKindIndex& ix)
{
    auto due = [](const TGrid& g) { return g.Changes() > std::max<std::size_t>(64, g.FilledAtOnce() / 8); };
    if (due(ix.OriginGrid) || due(ix.RectGrid))
        Flatten(ix);
}

// Takes the entries of array index i out of the grids, as they were filed.
void Remove(TKindIndex& ix, int i)
{
    const std::size_t s = std::size_t(i);
    if (!ix.Objs[s])
        return;
    const TRealPoint& p = ix.Origins[s];
    if (!OriginInRectGrid(ix, s))
        ix.OriginGrid.Drop(Key(CellOf(p.X), CellOf(p.Y)), i);
    if (ix.Far[s]) {
        ix.Everywhere.erase(std::remove(ix.Everywhere.begin(), ix.Everywhere.end(), i), ix.Everywhere.end());
        return;
    }
    if (!ix.FilesRects)
        return;
    const TCellRange c = RectCells(RectOf(ix, s));
    for (long long cx = c.X1; cx <= c.X2; ++cx) {
        for (long long cy = c.Y1; cy <= c.Y2; ++cy)
            ix.RectGrid.Drop(Key(cx, cy), i);
    }
}

void Resize(TKindIndex& ix, int n)
{
    ix.Objs.resize(std::size_t(n), nullptr);
    ix.Rects.resize(std::size_t(n), TSlotRect {});
    ix.Origins.resize(std::size_t(n), TRealPoint {});
    ix.Far.resize(std::size_t(n), 0);
}

// Gone slots gathered before the slots are renumbered: renumbering files every slot in the
// grids again, so it waits for a share of the array's length (the lookups through Gone are
// binary searches).
std::size_t MaxGone(const TKindIndex& ix)
{
    return std::max<std::size_t>(64, ix.Objs.size() / 16);
}

// The array index of a slot that is not gone.
int IndexOfSlot(const TKindIndex& ix, int slot)
{
    return slot - int(std::lower_bound(ix.Gone.begin(), ix.Gone.end(), slot) - ix.Gone.begin());
}

// The slot of an array index below the length when last current.
int SlotOfIndex(const TKindIndex& ix, int index)
{
    return PositionBeforeErases(ix.Gone, index);
}

// Renumbers the slots to the array indexes, forgets the gone ones and fills the grids anew.
void Compact(TKindIndex& ix)
{
    if (ix.Gone.empty())
        return;
    for (int& k : ix.Everywhere)
        k = IndexOfSlot(ix, k);
    auto squeeze = [&ix](auto& v) {
        std::size_t to = 0;
        std::size_t g = 0;
        for (std::size_t from = 0; from < v.size(); ++from) {
            if (g < ix.Gone.size() && std::size_t(ix.Gone[g]) == from) {
                ++g;
                continue;
            }
            v[to++] = v[from];
        }
        v.resize(to);
    };
    squeeze(ix.Objs);
    squeeze(ix.Rects);
    squeeze(ix.Origins);
    squeeze(ix.Far);
    ix.Gone.clear();
    Flatten(ix);
}

// The element at array index i taken out: its slot is emptied and listed as gone, so that
// the slots after it stand for one index lower.
void TakeOut(TKindIndex& ix, int i)
{
    const int slot = SlotOfIndex(ix, i);
    Remove(ix, slot);
    ix.Objs[std::size_t(slot)] = nullptr;
    ix.Gone.insert(std::upper_bound(ix.Gone.begin(), ix.Gone.end(), slot), slot);
    --ix.Length;
    if (ix.Gone.size() > MaxGone(ix))
        Compact(ix);
}

// The object at i stands where the index filed it (a change of look only): nothing to move.
bool Unchanged(const TKindIndex& ix, int i, TSchemObject& o)
{
    const std::size_t s = std::size_t(i);
    if (ix.Objs[s] != &o || ix.Far[s])
        return false;
    const TRealPoint p = FiledPoint(ix, o);
    if (ix.Origins[s].X != p.X || ix.Origins[s].Y != p.Y)
        return false;
    try {
        const TIntRect r = o.GetRect();
        const TIntRect was = RectOf(ix, s);
        return r.Left == was.Left && r.Top == was.Top && r.Right == was.Right && r.Bottom == was.Bottom;
    } catch (...) {
        return false;
    }
}

void MarkCurrent(TKindIndex& ix, const TSchemArrayAccess& arr)
{
    ix.Built = true;
    ix.Stamp = SchemGeometryStamp();
    ix.Generation = State().Generation;
    ix.Reorders = arr.Reorders ? arr.Reorders() : 0;
    ix.TakenOut = arr.TakenOut ? arr.TakenOut().size() : 0;
}

quint64 gBuilds = 0;

// An empty index with a slot for every element of the array.
void Clear(TKindIndex& ix, const TSchemArrayAccess& arr, TObjType kind)
{
    ix = TKindIndex {};
    ix.FilesAnchors = SchemArrayHitsOnCaption(kind);
    ix.FilesRects = SchemArrayHitsInRect(kind) || ix.FilesAnchors;
    ix.Length = arr.Length();
    Resize(ix, ix.Length);
}

// Files every object of the array in the cleared index; reads the array and its objects only,
// so that several kinds can be filed side by side (BuildSpatialIndexes).
void FileAll(TKindIndex& ix, const TSchemArrayAccess& arr)
{
    for (int i = 0; i < ix.Length; ++i)
        Insert(ix, i, arr.ObjectAt(i), false);
    Flatten(ix);
}

void Build(TKindIndex& ix, const TSchemArrayAccess& arr, TObjType kind)
{
    ++gBuilds;
    Clear(ix, arr, kind);
    FileAll(ix, arr);
    MarkCurrent(ix, arr);
}

// Brings the index up to date with the changes since it was last current, one object at a
// time: elements taken out, appended, and the objects noted as changed. False when that is
// not possible (the array reordered, the notes lost): the caller rebuilds.
bool Follow(TKindIndex& ix, const TSchemArrayAccess& arr)
{
    if (!ix.Built || ix.Generation != State().Generation || !arr.Reorders || !arr.TakenOut)
        return false;
    if (arr.Reorders() != ix.Reorders)
        return false;
    std::vector<TSchemGeometryNote>& notes = State().Notes;
    if (!SchemGeometryNotesSince(ix.Stamp, notes))
        return false;
    const std::vector<int>& taken = arr.TakenOut();
    if (taken.size() < ix.TakenOut)
        return false;
    for (std::size_t k = ix.TakenOut; k < taken.size(); ++k) {
        if (taken[k] < 0 || taken[k] >= ix.Length)
            return false;
        TakeOut(ix, taken[k]);
    }
    const int n = arr.Length();
    if (n < ix.Length)
        return false;
    const int old = ix.Length;
    const int gone = int(ix.Gone.size());
    Resize(ix, n + gone);
    ix.Length = n;
    for (int i = old; i < n; ++i)
        Insert(ix, i + gone, arr.ObjectAt(i));
    // A noted object is looked for at the place it had when noted, or where the elements
    // taken out since have moved it; one not found there is not in this array (or was taken
    // out) and is left alone.
    const int shift = int(taken.size() - ix.TakenOut);
    for (const TSchemGeometryNote& note : notes) {
        for (int d = 0; d <= shift; ++d) {
            const int i = note.ArrayIndex - d;
            if (i < 0 || i >= old)
                continue;
            TSchemObject* o = arr.ObjectAt(i);
            if (static_cast<const void*>(o) != note.Obj)
                continue;
            const int slot = SlotOfIndex(ix, i);
            if (!Unchanged(ix, slot, *o)) {
                Remove(ix, slot);
                Insert(ix, slot, o);
            }
            break;
        }
    }
    FlattenIfChanged(ix);
    MarkCurrent(ix, arr);
    return true;
}

bool UpToDate(const TKindIndex& ix, const TSchemArrayAccess& arr)
{
    return ix.Built && ix.Generation == State().Generation && ix.Stamp == SchemGeometryStamp() &&
        ix.Length == arr.Length() && (!arr.Reorders || arr.Reorders() == ix.Reorders) &&
        (!arr.TakenOut || arr.TakenOut().size() == ix.TakenOut);
}

enum class TQuestion { Rect, Origin, Anchor };

// The array of kind when the index answers the question for it; nullptr when kind is not
// indexed so.
const TSchemArrayAccess* IndexedArray(TObjType kind, TQuestion q)
{
    TIndexState& st = State();
    if (!st.Enabled)
        return nullptr;
    const bool inRect = SchemArrayHitsInRect(kind);
    const bool onCaption = SchemArrayHitsOnCaption(kind);
    bool answered = false;
    switch (q) {
    case TQuestion::Rect:
        answered = inRect || onCaption;
        break;
    case TQuestion::Origin:
        answered = inRect || SchemArrayHitsBesideOrigin(kind);
        break;
    case TQuestion::Anchor:
        answered = onCaption;
        break;
    }
    return answered ? RegisteredSchemArray(kind) : nullptr;
}

// The slots listed by the question being answered, a bit each, so that an object filed in
// several cells is listed, and counted against a limit, once. All clear between questions:
// SortUniqueSlots clears what was listed.
std::vector<quint64>& SlotMarks()
{
    static std::vector<quint64> marks;
    return marks;
}

// Lists slot unless the question listed it already.
void ListOnce(int slot, std::vector<int>& out)
{
    quint64& word = SlotMarks()[std::size_t(slot) / 64];
    const quint64 bit = quint64(1) << (unsigned(slot) % 64);
    if (word & bit)
        return;
    word |= bit;
    out.push_back(slot);
}

// Appends the entries of the cells meeting the box that match accepts, each slot once; stops
// at the end of the cell's run or list where more than limit distinct slots are listed. Where
// inner (a box no larger than the first) is given, the entries of a cell lying wholly inside
// it are taken without asking match: the caller's match accepts every object filed there.
template <class Match>
void Collect(const TGrid& grid, double x1, double y1, double x2, double y2, Match match, std::vector<int>& out,
    std::size_t limit = std::numeric_limits<std::size_t>::max(), const double* inner = nullptr)
{
    const long long cx1 = CellOf(std::min(x1, x2));
    const long long cx2 = CellOf(std::max(x1, x2));
    const long long cy1 = CellOf(std::min(y1, y2));
    const long long cy2 = CellOf(std::max(y1, y2));
    auto take = [&](const int* run, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            const int i = run[k];
            if (i != TGrid::kDropped && match(i))
                ListOnce(i, out);
        }
        return out.size() <= limit;
    };
    auto takeAll = [&](const int* run, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            const int i = run[k];
            if (i != TGrid::kDropped)
                ListOnce(i, out);
        }
        return out.size() <= limit;
    };
    // Cells clamped at the edge of the cell range hold objects from beyond it: never inside.
    auto inside = [&](long long cx, long long cy) {
        return inner && std::abs(cx) < kMaxCellCoord - 1 && std::abs(cy) < kMaxCellCoord - 1 &&
            double(cx) * kCell >= inner[0] && double(cx + 1) * kCell <= inner[2] && double(cy) * kCell >= inner[1] &&
            double(cy + 1) * kCell <= inner[3];
    };
    if (double(cx2 - cx1 + 1) * double(cy2 - cy1 + 1) > double(grid.Cells())) {
        // A box wider than the filled cells: the cells themselves are fewer to visit.
        grid.VisitAll([&](quint64 key, const int* run, std::size_t count) {
            const long long cx = qint32(quint32(key >> 32));
            const long long cy = qint32(quint32(key & 0xffffffffu));
            if (cx < cx1 || cx > cx2 || cy < cy1 || cy > cy2)
                return true;
            return inside(cx, cy) ? takeAll(run, count) : take(run, count);
        });
        return;
    }
    for (long long cx = cx1; cx <= cx2; ++cx) {
        for (long long cy = cy1; cy <= cy2; ++cy) {
            if (!(inside(cx, cy) ? grid.VisitCell(Key(cx, cy), takeAll) : grid.VisitCell(Key(cx, cy), take)))
                return;
        }
    }
}

// Sorts the slots listed (each once) ascending and clears their marks. A repaint's strip lists
// thousands of slots: read back from the marks in order, they cost a pass instead of a sort.
// Short lists are sorted.
void SortUniqueSlots(std::vector<int>& list)
{
    std::vector<quint64>& marks = SlotMarks();
    if (list.size() < 2048) {
        for (int slot : list)
            marks[std::size_t(slot) / 64] = 0;
        std::sort(list.begin(), list.end());
        return;
    }
    std::size_t first = marks.size();
    std::size_t last = 0;
    for (int slot : list) {
        const std::size_t word = std::size_t(slot) / 64;
        first = std::min(first, word);
        last = std::max(last, word);
    }
    list.clear();
    for (std::size_t word = first; word <= last; ++word) {
        quint64 bits = marks[word];
        marks[word] = 0;
        while (bits) {
            list.push_back(int(word * 64 + unsigned(std::countr_zero(bits))));
            bits &= bits - 1;
        }
    }
}

// A question over this many slots or more is answered in pieces on several threads: at a small
// zoom a repaint lists most of a town's pipes and houses, and reading half a million slots
// one after another holds up the bands that wait for the list.
constexpr std::size_t kPiecesFrom = 65536;
constexpr std::size_t kMostPieces = 64;
std::size_t gPiecesFrom = kPiecesFrom;

QThreadPool& PiecesPool()
{
    struct TPool : QThreadPool
    {
        TPool() { setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1)); }
    };
    static TPool pool;
    return pool;
}

// Runs piece(from, to, p) over [0, n) cut into pieces of whole 64-slot words (so that pieces
// never share a word of the slot marks), the first piece on this thread, the others on the
// pool; returns how many pieces ran. One piece only below gPiecesFrom.
template <class Piece> std::size_t InPieces(std::size_t n, Piece piece)
{
    const std::size_t most = std::size_t(PiecesPool().maxThreadCount()) + 1;
    const std::size_t count =
        n < gPiecesFrom ? 1 : std::min({most, std::max<std::size_t>(1, n / (gPiecesFrom / 4 + 1)), kMostPieces});
    auto bound = [&](std::size_t p) { return p >= count ? n : std::min(n, (n * p / count) / 64 * 64); };
    QSemaphore done;
    for (std::size_t p = 1; p < count; ++p)
        PiecesPool().start([&, p] {
            piece(bound(p), bound(p + 1), p);
            done.release();
        });
    piece(bound(0), bound(1), 0);
    done.acquire(int(count) - 1);
    return count;
}

// Runs the question on the kind's index; when a candidate's slot no longer holds the object
// the index knew (the array was reordered behind its back), rebuilds once and asks again.
// listed(ix, slot, k) is told of each slot listed, k its place in out, before its slot becomes
// an array index.
struct TNoListed
{
    void operator()(const TKindIndex&, int, std::size_t) const {}
};

template <class Ask, class Listed = TNoListed>
bool Answer(TObjType kind, TQuestion q, std::vector<int>& out, Ask ask, Listed listed = {})
{
    out.clear();
    const TSchemArrayAccess* arr = IndexedArray(kind, q);
    if (!arr)
        return false;
    TKindIndex& ix = State().Kinds[kind];
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 || (!UpToDate(ix, *arr) && !Follow(ix, *arr)))
            Build(ix, *arr, kind);
        out.clear();
        std::vector<quint64>& marks = SlotMarks();
        marks.resize(std::max(marks.size(), (ix.Objs.size() + 63) / 64));
        ask(ix, out);
        SortUniqueSlots(out);
        auto visit = [&](std::size_t from, std::size_t to) {
            bool intact = true;
            for (std::size_t k = from; k < to; ++k) {
                int& i = out[k];
                listed(std::as_const(ix), i, k);
                const TSchemObject* filed = ix.Objs[std::size_t(i)];
                i = IndexOfSlot(ix, i);
                intact = intact && arr->ObjectAt(i) == filed;
            }
            return intact;
        };
        // The first alone: a listener sizes its lists at it.
        bool intact = visit(0, std::min<std::size_t>(1, out.size()));
        if (out.size() > 1) {
            std::array<char, kMostPieces> pieces {};
            pieces.fill(1);
            const std::size_t rest = out.size() - 1;
            InPieces(
                rest, [&](std::size_t from, std::size_t to, std::size_t p) { pieces[p] = visit(from + 1, to + 1); });
            intact = intact && std::all_of(pieces.begin(), pieces.end(), [](char c) { return c != 0; });
        }
        if (intact)
            return true;
    }
    // Still inconsistent (an object reordered during the question itself): scan instead.
    out.clear();
    return false;
}

} // namespace

void SetSpatialPiecesFrom(std::size_t n)
{
    gPiecesFrom = n > 0 ? n : kPiecesFrom;
}

void ForKindsOnThreads(const std::vector<std::pair<TObjType, const TSchemArrayAccess*>>& kinds,
    const std::function<void(TObjType, const TSchemArrayAccess&)>& work, const std::function<void()>& meanwhile)
{
    constexpr int kOwnThreadFrom = 8192;
    std::vector<std::future<void>> done;
    for (const auto& [kind, arr] : kinds)
        if (arr->Length() >= kOwnThreadFrom)
            done.push_back(std::async(std::launch::async, [&work, kind = kind, arr = arr] { work(kind, *arr); }));
    // Should meanwhile or a short kind fail, the futures of std::async still wait for their
    // threads as they go.
    if (meanwhile)
        meanwhile();
    for (const auto& [kind, arr] : kinds)
        if (arr->Length() < kOwnThreadFrom)
            work(kind, *arr);
    for (std::future<void>& d : done)
        d.wait();
    for (std::future<void>& d : done)
        d.get();
}

void BuildSpatialIndexes()
{
    TIndexState& st = State();
    if (!st.Enabled)
        return;
    std::vector<std::pair<TObjType, const TSchemArrayAccess*>> kinds;
    for (int k = 0; k < ObjTypeCount; ++k) {
        const auto kind = TObjType(k);
        // The kinds a paint asks for by rectangle; those found only beside their origins (a
        // press) are built at their first question.
        const TSchemArrayAccess* arr = IndexedArray(kind, TQuestion::Rect);
        if (arr && !UpToDate(st.Kinds[kind], *arr))
            kinds.emplace_back(kind, arr);
    }
    // Every thread is done before this returns, so that nothing else reads the arrays meanwhile.
    ForKindsOnThreads(kinds, [&st](TObjType kind, const TSchemArrayAccess& arr) {
        Clear(st.Kinds[kind], arr, kind);
        FileAll(st.Kinds[kind], arr);
    });
    for (const auto& [kind, arr] : kinds) {
        ++gBuilds;
        MarkCurrent(st.Kinds[kind], *arr);
    }
}

void InvalidateSpatialIndex()
{
    ++State().Generation;
}

quint64 SpatialIndexBuilds()
{
    return gBuilds;
}

void SetSpatialIndexEnabled(bool on)
{
    State().Enabled = on;
}

bool SpatialIndexEnabled()
{
    return State().Enabled;
}

bool SpatialRectCandidates(TObjType kind, double x1, double y1, double x2, double y2, std::vector<int>& out)
{
    bool over = false;
    return SpatialRectCandidatesUpTo(kind, x1, y1, x2, y2, std::numeric_limits<std::size_t>::max(), out, over);
}

namespace {

// The least whole scheme coordinate whose screen coordinate (scaled, shifted, rounded as
// ScreenRectMeets rounds it) reaches edge: rounding keeps the order, so a search finds it.
long long LeastReaching(double s, int shift, int edge)
{
    auto screen = [&](long long c) { return RoundHalfEven(double(c) * s - shift); };
    const double at = (double(edge) + shift) / s;
    const double limit = 4.0e9;
    long long lo = (long long)std::floor(std::clamp(at - 2 / s - 2, -limit, limit));
    long long hi = (long long)std::ceil(std::clamp(at + 2 / s + 2, -limit, limit));
    if (screen(lo) >= edge)
        return lo;
    if (screen(hi) < edge)
        return hi + 1;
    // screen(lo) < edge <= screen(hi)
    while (hi - lo > 1) {
        const long long mid = lo + (hi - lo) / 2;
        (screen(mid) >= edge ? hi : lo) = mid;
    }
    return hi;
}

// The view test of a rectangle as bounds on its edges: it passes when Right >= RightMin, Left
// <= LeftMax, Bottom >= BottomMin and Top <= TopMax.
struct TEdgeBounds
{
    long long RightMin, LeftMax, BottomMin, TopMax;
};

TEdgeBounds EdgeBounds(const TScreenView& v)
{
    const double s = v.Scale;
    if (!(s > 0))
        return {std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min(),
            std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()};
    return {LeastReaching(s, v.HorzPos, v.Clip.Left), LeastReaching(s, v.HorzPos, v.Clip.Right + 1) - 1,
        LeastReaching(s, v.VertPos, v.Clip.Top), LeastReaching(s, v.VertPos, v.Clip.Bottom + 1) - 1};
}

} // namespace

bool SpatialRectCandidatesUpTo(
    TObjType kind, double x1, double y1, double x2, double y2, std::size_t limit, std::vector<int>& out, bool& over)
{
    return SpatialViewCandidatesUpTo(kind, x1, y1, x2, y2, limit, out, over, nullptr, nullptr);
}

bool SpatialViewCandidatesUpTo(TObjType kind, double x1, double y1, double x2, double y2, std::size_t limit,
    std::vector<int>& out, bool& over, const TScreenView* view, std::vector<char>* inView,
    std::vector<TFiledRows>* rows)
{
    const double l = std::min(x1, x2);
    const double r = std::max(x1, x2);
    const double t = std::min(y1, y2);
    const double b = std::max(y1, y2);
    over = false;
    auto ask = [&](const TKindIndex& ix, std::vector<int>& found) {
        auto meetsRect = [&](const TIntRect& rc) {
            return rc.Left - 1.0 <= r && rc.Right + 1.0 >= l && rc.Top - 1.0 <= b && rc.Bottom + 1.0 >= t;
        };
        const long long cellsAcross = CellOf(r + 1) - CellOf(l - 1) + 1;
        const long long cellsDown = CellOf(b + 1) - CellOf(t - 1) + 1;
        if (double(cellsAcross) * double(cellsDown) * kScanShare >= double(ix.RectGrid.Cells())) {
            // A box over a good share of the filled cells (a small zoom): the slots' rectangles,
            // kept side by side, are read in one pass instead of cell by cell, where an object
            // filed in several cells would be met once in each.
            // The box's test on whole units: Left - 1 <= r is Left <= floor(r) + 1, and so on.
            const bool nan = std::isnan(l) || std::isnan(r) || std::isnan(t) || std::isnan(b);
            auto whole = [nan](double v) { return nan ? 0LL : (long long)std::clamp(v, -4.0e18, 4.0e18); };
            const long long leftMax = whole(std::floor(r)) + 1;
            const long long rightMin = whole(std::ceil(l)) - 1;
            const long long topMax = whole(std::floor(b)) + 1;
            const long long bottomMin = whole(std::ceil(t)) - 1;
            const std::size_t n = nan ? 0 : ix.Objs.size();
            std::array<std::vector<int>, kMostPieces> lists;
            std::vector<quint64>& marks = SlotMarks();
            const std::size_t pieces = InPieces(n, [&](std::size_t from, std::size_t to, std::size_t p) {
                std::vector<int>& list = p == 0 ? found : lists[p];
                for (std::size_t s = from; s < to; ++s) {
                    const TSlotRect& k = ix.Rects[s];
                    bool meets;
                    if (k.Left != TSlotRect::kWide) {
                        const auto [bx, by] = RectBase(ix, s);
                        meets = (bx + k.Left <= leftMax) & (bx + k.Right >= rightMin) & (by + k.Top <= topMax) &
                            (by + k.Bottom >= bottomMin);
                    } else {
                        meets = meetsRect(RectOf(ix, s));
                    }
                    // Each slot is met once here: marked for the list of those filed everywhere.
                    if (meets && ix.Objs[s] && !ix.Far[s]) {
                        marks[s / 64] |= quint64(1) << (s % 64);
                        list.push_back(int(s));
                    }
                }
            });
            for (std::size_t p = 1; p < pieces; ++p)
                found.insert(found.end(), lists[p].begin(), lists[p].end());
        } else {
            // An object is filed in the cells its rectangle widened by one unit meets: filed in
            // a cell within the box, it meets the box.
            const double inner[4] = {l, t, r, b};
            Collect(
                ix.RectGrid, l - 1, t - 1, r + 1, b + 1, [&](int i) { return meetsRect(RectOf(ix, std::size_t(i))); },
                found, limit, inner);
        }
        for (int slot : ix.Everywhere)
            ListOnce(slot, found);
        // Distinct objects count, each once however many cells hold it.
        over = found.size() > limit;
    };
    bool indexed = false;
    if (view && inView) {
        // An object's view test with its rectangle as filed: a rectangle too large for the
        // grid, or unknown, is left to the object.
        const TEdgeBounds e = EdgeBounds(*view);
        indexed = Answer(kind, TQuestion::Rect, out, ask, [&](const TKindIndex& ix, int slot, std::size_t k) {
            if (k == 0) {
                inView->assign(out.size(), 0);
                if (rows)
                    rows->resize(out.size());
            }
            const std::size_t s = std::size_t(slot);
            const TIntRect rc = RectOf(ix, s);
            (*inView)[k] = !ix.Far[s] && rc.Right >= e.RightMin && rc.Left <= e.LeftMax && rc.Bottom >= e.BottomMin &&
                rc.Top <= e.TopMax;
            if (rows)
                (*rows)[k] = {rc.Top, rc.Bottom};
        });
        if (!indexed || out.empty())
            inView->clear();
        if (rows && inView->empty())
            rows->clear();
    } else {
        indexed = Answer(kind, TQuestion::Rect, out, ask);
    }
    if (over) {
        out.clear();
        if (inView)
            inView->clear();
        if (rows)
            rows->clear();
    }
    return indexed;
}

namespace {

// The objects whose filed point (origin or caption anchor) lies in the box.
bool PointCandidates(TObjType kind, TQuestion q, double x1, double y1, double x2, double y2, std::vector<int>& out)
{
    const double l = std::min(x1, x2);
    const double r = std::max(x1, x2);
    const double t = std::min(y1, y2);
    const double b = std::max(y1, y2);
    return Answer(kind, q, out, [&](const TKindIndex& ix, std::vector<int>& found) {
        auto inside = [&](int i) {
            const TRealPoint& p = ix.Origins[std::size_t(i)];
            return p.X >= l && p.X <= r && p.Y >= t && p.Y <= b;
        };
        Collect(ix.OriginGrid, l, t, r, b, inside, found);
        if (ix.FilesRects)
            Collect(ix.RectGrid, l, t, r, b, inside, found);
    });
}

} // namespace

bool SpatialOriginCandidates(TObjType kind, double x1, double y1, double x2, double y2, std::vector<int>& out)
{
    return PointCandidates(kind, TQuestion::Origin, x1, y1, x2, y2, out);
}

bool SpatialAnchorCandidates(TObjType kind, double x1, double y1, double x2, double y2, std::vector<int>& out)
{
    return PointCandidates(kind, TQuestion::Anchor, x1, y1, x2, y2, out);
}

bool SpatialRectBounds(TObjType kind, TIntRect& bounds)
{
    bool known = false;
    std::vector<int> none;
    const bool indexed = Answer(kind, TQuestion::Rect, none, [&](const TKindIndex& ix, std::vector<int>&) {
        known = ix.BoundsKnown;
        bounds = ix.Bounds;
    });
    return indexed && known;
}
