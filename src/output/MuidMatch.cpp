/*
 * Candidates come from a hash grid of reference points, are put back into list order, and are then
 * judged by exact squared distances; the winners are written into the elements, from which the
 * UPDATE statements are built. Elements are matched independently, so several may receive the same
 * identifier. A match is only ever set, never cleared, so the elements should arrive unmatched.
 */
#include "output/MuidMatch.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// References by grid cell of one of their points; a cell as wide as the threshold, so that
// every reference within it lies in the 3 x 3 cells around a point.
class TRefGrid
{
public:
    // Cells hold indices into refs, so the same vector must be used to resolve what Near returns.
    TRefGrid(const std::vector<TMuidRef>& refs, double cell, bool byB) : fCell(cell)
    {
        for (int i = 0; i < int(refs.size()); ++i)
            fCells[Key(byB ? refs[std::size_t(i)].Bx : refs[std::size_t(i)].Ax,
                       byB ? refs[std::size_t(i)].By : refs[std::size_t(i)].Ay)]
                .push_back(i);
    }
    // Appends without clearing, which lets two grids fill one list. Candidates may lie beyond the
    // threshold and callers must measure them: with cell 50, x = 120 falls in cell 2 and the scan
    // covers 50 to 200.
    void Near(double x, double y, std::vector<int>& out) const
    {
        const qint64 cx = Coord(x);
        const qint64 cy = Coord(y);
        for (qint64 dx = -1; dx <= 1; ++dx)
            for (qint64 dy = -1; dy <= 1; ++dy) {
                const auto it = fCells.constFind(Pack(cx + dx, cy + dy));
                if (it != fCells.constEnd())
                    out.insert(out.end(), it->begin(), it->end());
            }
    }

private:
    // Rounding down keeps cells equally wide across zero: with cell 50, -10 goes to cell -1 and 10
    // to cell 0.
    qint64 Coord(double v) const { return qint64(std::floor(v / fCell)); }
    // The cast to 32 bits stops a negative cy from spilling its sign into the half that holds cx.
    // Cells that happened to share a key would only add candidates, which the distance tests
    // reject.
    static quint64 Pack(qint64 cx, qint64 cy) { return (quint64(cx) << 32) ^ quint64(quint32(cy)); }
    quint64 Key(double x, double y) const { return Pack(Coord(x), Coord(y)); }

    double fCell;
    QHash<quint64, std::vector<int>> fCells;
};

double Sq(double ax, double ay, double bx, double by)
{
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

double CellFor(qint64 squaredThreshold)
{
    // The root turns the squared threshold back into a width, 2500 into 50; the floor of 1 avoids
    // dividing by zero for threshold 0.
    return std::max(1.0, std::sqrt(double(squaredThreshold)));
}

void SortUnique(std::vector<int>& v)
{
    // Ascending indices restore list order, on which the choice between candidates depends; cell
    // order would otherwise decide.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

} // namespace

void MatchChambers(std::vector<TTKEl>& els, const std::vector<TMuidRef>& refs, qint64 squaredThreshold)
{
    const TRefGrid grid(refs, CellFor(squaredThreshold), false);
    const double limit = double(squaredThreshold);
    std::vector<int> near;
    for (TTKEl& e : els) {
        near.clear();
        grid.Near(e.Xo, e.Yo, near);
        SortUnique(near);
        double best = 1.79e308;
        int c = -1;
        for (int j : near) {
            const TMuidRef& r = refs[std::size_t(j)];
            const double d = Sq(e.Xo, e.Yo, r.Ax, r.Ay);
            // The limit is inclusive: with 2500, a reference exactly 50 away still counts.
            if (d <= limit && d < best) {
                best = d;
                c = j;
            }
        }
        if (c >= 0) {
            e.Matched = true;
            e.Muid = refs[std::size_t(c)].Muid;
        }
    }
}

void MatchSections(std::vector<TTKEl>& els, const std::vector<TMuidRef>& refs, qint64 squaredThreshold)
{
    const double cell = CellFor(squaredThreshold);
    const TRefGrid byA(refs, cell, false);
    const TRefGrid byB(refs, cell, true);
    const double limit = double(squaredThreshold);
    std::vector<int> near;
    for (TTKEl& e : els) {
        near.clear();
        byA.Near(e.Xo, e.Yo, near); // straight: the start near A
        byB.Near(e.Xo, e.Yo, near); // reversed: the start near B
        // A reference with both ends near the start comes from both grids, hence the removal of
        // duplicates.
        SortUnique(near);
        double bestS = 1.79e308;
        double bestE = 1.79e308;
        int v = -1;
        for (int j : near) {
            const TMuidRef& r = refs[std::size_t(j)];
            const double sa = Sq(e.Xo, e.Yo, r.Ax, r.Ay);
            const double eb = Sq(e.Xe, e.Ye, r.Bx, r.By);
            const double sb = Sq(e.Xo, e.Yo, r.Bx, r.By);
            const double ea = Sq(e.Xe, e.Ye, r.Ax, r.Ay);
            // Both directions compete against the same best pair. After squared distances 100 and
            // 400, a reference with 25 and 900 is refused although its start is nearer, while 25
            // and 300 replaces it.
            if (sa <= limit && eb <= limit && sa < bestS && eb < bestE) {
                bestS = sa;
                bestE = eb;
                v = j;
            } else if (sb <= limit && ea <= limit && sb < bestS && ea < bestE) {
                bestS = sb;
                bestE = ea;
                v = j;
            }
        }
        if (v >= 0) {
            e.Matched = true;
            e.Muid = refs[std::size_t(v)].Muid;
        }
    }
}

TSqlBatch MuidUpdateBatch(const std::vector<TTKEl>& els, int model)
{
    TSqlBatch b;
    for (const TTKEl& e : els) {
        // An empty identifier is skipped so that it does not overwrite the one stored on the
        // server.
        if (!e.Matched || e.Muid.isEmpty())
            continue;
        if (const std::optional<QString> q = SqlText(e.Muid))
            b.Add(QStringLiteral("UPDATE Schem SET Muid=") + *q + QStringLiteral(" WHERE IdObject=") + SqlInt(model) +
                QStringLiteral(" AND Id=") + SqlInt(e.Id));
    }
    return b;
}
