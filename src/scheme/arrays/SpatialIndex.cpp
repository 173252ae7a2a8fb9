#include "scheme/arrays/SpatialIndex.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/model/SchemServices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {

// Scheme units per grid cell. Objects are a few to a few hundred units across; a box of the
// snapping distance (1000 units) then covers a handful of cells.
constexpr double kCell = 256.0;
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

quint64 Key(long long cx, long long cy)
{
    return (quint64(quint32(qint32(cx))) << 32) | quint64(quint32(qint32(cy)));
}

using TGrid = std::unordered_map<quint64, std::vector<int>>;

struct TKindIndex
{
    bool Built = false;
    quint64 Stamp = 0;
    quint64 Generation = 0;
    int Length = 0;
    std::vector<TSchemObject*> Objs;   // by array index at the last build
    std::vector<TIntRect> Rects;
    std::vector<TRealPoint> Origins;
    std::vector<int> Everywhere;       // rectangles too large for the grid, or unknown
    TGrid RectGrid;
    TGrid OriginGrid;
};

struct TIndexState
{
    bool Enabled = true;
    quint64 Generation = 1;
    std::array<TKindIndex, ObjTypeCount> Kinds;
};

TIndexState& State()
{
    static TIndexState state;
    return state;
}

void Build(TKindIndex& ix, const TSchemArrayAccess& arr)
{
    ix = TKindIndex{};
    const int n = arr.Length();
    ix.Length = n;
    ix.Objs.assign(std::size_t(n), nullptr);
    ix.Rects.assign(std::size_t(n), TIntRect{});
    ix.Origins.assign(std::size_t(n), TRealPoint{});
    for (int i = 0; i < n; ++i) {
        TSchemObject* o = arr.ObjectAt(i);
        if (!o)
            continue;
        ix.Objs[std::size_t(i)] = o;
        ix.Origins[std::size_t(i)] = TRealPoint{o->Xo(), o->Yo()};
        ix.OriginGrid[Key(CellOf(o->Xo()), CellOf(o->Yo()))].push_back(i);
        TIntRect r;
        try {
            r = o->GetRect();
        } catch (...) {
            ix.Everywhere.push_back(i);
            continue;
        }
        ix.Rects[std::size_t(i)] = r;
        const long long cx1 = CellOf(double(r.Left) - 1);
        const long long cx2 = CellOf(double(r.Right) + 1);
        const long long cy1 = CellOf(double(r.Top) - 1);
        const long long cy2 = CellOf(double(r.Bottom) + 1);
        if ((cx2 - cx1 + 1) * (cy2 - cy1 + 1) > kMaxCellsPerObject) {
            ix.Everywhere.push_back(i);
            continue;
        }
        for (long long cx = cx1; cx <= cx2; ++cx) {
            for (long long cy = cy1; cy <= cy2; ++cy)
                ix.RectGrid[Key(cx, cy)].push_back(i);
        }
    }
    ix.Built = true;
    ix.Stamp = SchemGeometryStamp();
    ix.Generation = State().Generation;
}

bool UpToDate(const TKindIndex& ix, const TSchemArrayAccess& arr)
{
    return ix.Built && ix.Generation == State().Generation && ix.Stamp == SchemGeometryStamp() &&
           ix.Length == arr.Length();
}

// The index of kind, current; nullptr when kind is not indexed.
const TSchemArrayAccess* IndexedArray(TObjType kind)
{
    TIndexState& st = State();
    if (!st.Enabled || !SchemArrayHitsInRect(kind))
        return nullptr;
    return RegisteredSchemArray(kind);
}

template <class Match>
void Collect(const TGrid& grid, double x1, double y1, double x2, double y2, Match match, std::vector<int>& out)
{
    const long long cx1 = CellOf(std::min(x1, x2));
    const long long cx2 = CellOf(std::max(x1, x2));
    const long long cy1 = CellOf(std::min(y1, y2));
    const long long cy2 = CellOf(std::max(y1, y2));
    if (double(cx2 - cx1 + 1) * double(cy2 - cy1 + 1) > double(grid.size())) {
        // A box wider than the filled cells: the cells themselves are fewer to visit.
        for (const auto& [key, cell] : grid) {
            const long long cx = qint32(quint32(key >> 32));
            const long long cy = qint32(quint32(key & 0xffffffffu));
            if (cx < cx1 || cx > cx2 || cy < cy1 || cy > cy2)
                continue;
            for (int i : cell) {
                if (match(i))
                    out.push_back(i);
            }
        }
        return;
    }
    for (long long cx = cx1; cx <= cx2; ++cx) {
        for (long long cy = cy1; cy <= cy2; ++cy) {
            auto it = grid.find(Key(cx, cy));
            if (it == grid.end())
                continue;
            for (int i : it->second) {
                if (match(i))
                    out.push_back(i);
            }
        }
    }
}

// Runs the question on the kind's index; when a candidate's slot no longer holds the object
// the index knew (the array was reordered behind its back), rebuilds once and asks again.
template <class Ask>
bool Answer(TObjType kind, std::vector<int>& out, Ask ask)
{
    out.clear();
    const TSchemArrayAccess* arr = IndexedArray(kind);
    if (!arr)
        return false;
    TKindIndex& ix = State().Kinds[kind];
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 || !UpToDate(ix, *arr))
            Build(ix, *arr);
        out.clear();
        ask(ix, out);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        const bool intact = std::all_of(out.begin(), out.end(), [&](int i) { return arr->ObjectAt(i) == ix.Objs[std::size_t(i)]; });
        if (intact)
            return true;
    }
    // Still inconsistent (an object reordered during the question itself): scan instead.
    out.clear();
    return false;
}

} // namespace

void InvalidateSpatialIndex()
{
    ++State().Generation;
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
    const double l = std::min(x1, x2);
    const double r = std::max(x1, x2);
    const double t = std::min(y1, y2);
    const double b = std::max(y1, y2);
    return Answer(kind, out, [&](const TKindIndex& ix, std::vector<int>& found) {
        auto meets = [&](int i) {
            const TIntRect& rc = ix.Rects[std::size_t(i)];
            return rc.Left - 1.0 <= r && rc.Right + 1.0 >= l && rc.Top - 1.0 <= b && rc.Bottom + 1.0 >= t;
        };
        Collect(ix.RectGrid, l - 1, t - 1, r + 1, b + 1, meets, found);
        found.insert(found.end(), ix.Everywhere.begin(), ix.Everywhere.end());
    });
}

bool SpatialOriginCandidates(TObjType kind, double x1, double y1, double x2, double y2, std::vector<int>& out)
{
    const double l = std::min(x1, x2);
    const double r = std::max(x1, x2);
    const double t = std::min(y1, y2);
    const double b = std::max(y1, y2);
    return Answer(kind, out, [&](const TKindIndex& ix, std::vector<int>& found) {
        auto inside = [&](int i) {
            const TRealPoint& p = ix.Origins[std::size_t(i)];
            return p.X >= l && p.X <= r && p.Y >= t && p.Y <= b;
        };
        Collect(ix.OriginGrid, l, t, r, b, inside, found);
    });
}
