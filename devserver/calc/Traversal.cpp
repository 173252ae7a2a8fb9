#include "Traversal.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace calc {

namespace {

// Ids numbered 0, 1, … in the order first seen. Ids no larger than a few times their count
// index a table; others (a town's ids far apart) go through a hash.
class TIdNumbers
{
public:
    explicit TIdNumbers(int maxId, qsizetype count)
    {
        if (maxId >= 0 && qint64(maxId) <= 4 * qint64(count) + 4096)
            fTable.assign(size_t(maxId) + 1, -1);
        else
            fHash.reserve(count);
    }
    // The number of a positive id, a new one when first seen.
    int Add(int id)
    {
        int& n = fTable.empty() ? fHash[id] : fTable[size_t(id)];
        if (fTable.empty() ? n == 0 : n < 0)
            n = fTable.empty() ? ++fCount : fCount++;
        return fTable.empty() ? n - 1 : n;
    }
    // The number of an id seen before.
    int Of(int id) const { return fTable.empty() ? fHash.value(id) - 1 : fTable[size_t(id)]; }
    int Count() const { return fCount; }

private:
    std::vector<int> fTable; // id -> number, -1 unseen
    QHash<int, int> fHash; // id -> number + 1
    int fCount = 0;
};

} // namespace

TReach Reach(int start, const QList<TEdge>& edges, const QSet<int>& stops, bool onlyOutgoing)
{
    // The objects and the edges numbered, and each object's lines (edge, object at the other
    // end) in one array in the order of the edges: a network of a million pipes costs a few
    // arrays rather than a list per object.
    int maxObject = std::max(start, 0), maxEdge = 0;
    for (const TEdge& e : edges) {
        maxObject = std::max({maxObject, e.A, e.B});
        maxEdge = std::max(maxEdge, e.Id);
    }
    TIdNumbers objects(maxObject, 2 * edges.size() + 1);
    TIdNumbers edgeIds(maxEdge, edges.size());
    const int from = start > 0 ? objects.Add(start) : -1;
    struct TEnds
    {
        int Edge, A, B; // numbers; -1 an unbound end
    };
    std::vector<TEnds> ends;
    ends.reserve(size_t(edges.size()));
    for (const TEdge& e : edges)
        ends.push_back(
            {e.Id > 0 ? edgeIds.Add(e.Id) : -1, e.A > 0 ? objects.Add(e.A) : -1, e.B > 0 ? objects.Add(e.B) : -1});
    const auto takesB = [&](const TEdge& e) { return e.B > 0 && !(onlyOutgoing && e.B == start); };
    std::vector<int> first(size_t(objects.Count()) + 1, 0);
    for (qsizetype i = 0; i < edges.size(); ++i) {
        if (ends[size_t(i)].A >= 0)
            ++first[size_t(ends[size_t(i)].A) + 1];
        if (takesB(edges[i]))
            ++first[size_t(ends[size_t(i)].B) + 1];
    }
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    struct TLine
    {
        int Edge; // index into edges
        int Other; // the number of the object at the other end, -1 none
    };
    std::vector<TLine> lines(size_t(first.back()));
    {
        std::vector<int> next(first.begin(), first.end() - 1);
        for (qsizetype i = 0; i < edges.size(); ++i) {
            const TEnds& n = ends[size_t(i)];
            if (n.A >= 0)
                lines[size_t(next[size_t(n.A)]++)] = {int(i), n.B};
            if (takesB(edges[i]))
                lines[size_t(next[size_t(n.B)]++)] = {int(i), n.A};
        }
    }

    TReach r;
    r.Objects.insert(start);
    if (from < 0) {
        // An unbound start: only the lines of the object 0 itself would lead anywhere, and
        // none is kept.
        return r;
    }
    std::vector<char> objectSeen(size_t(objects.Count()), 0);
    std::vector<char> edgeSeen(size_t(edgeIds.Count()), 0);
    std::vector<int> stopped(size_t(objects.Count()), 0);
    for (int id : stops)
        if (id > 0 && id != start && id <= maxObject) {
            const int n = objects.Of(id);
            if (n >= 0)
                stopped[size_t(n)] = 1;
        }
    std::vector<int> queue {from};
    std::vector<int> objectIds {start};
    objectSeen[size_t(from)] = 1;
    std::vector<int> edgeIdsReached;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int here = queue[q];
        if (stopped[size_t(here)])
            continue;
        for (int l = first[size_t(here)]; l < first[size_t(here) + 1]; ++l) {
            const TLine& line = lines[size_t(l)];
            const TEdge& e = edges[line.Edge];
            const int edge = ends[size_t(line.Edge)].Edge;
            // An edge numbered -1 (no id) counts as the id 0, reached once.
            if (edge >= 0 ? !edgeSeen[size_t(edge)] : !r.Edges.contains(e.Id)) {
                if (edge >= 0)
                    edgeSeen[size_t(edge)] = 1;
                else
                    r.Edges.insert(e.Id);
                edgeIdsReached.push_back(e.Id);
                r.Order.append(e.Id);
            }
            if (line.Other >= 0 && !objectSeen[size_t(line.Other)]) {
                objectSeen[size_t(line.Other)] = 1;
                const int other = line.Other == ends[size_t(line.Edge)].A ? e.A : e.B;
                objectIds.push_back(other);
                r.Order.append(other);
                queue.push_back(line.Other);
            }
        }
    }
    r.Objects.reserve(qsizetype(objectIds.size()));
    for (int id : objectIds)
        r.Objects.insert(id);
    r.Edges.reserve(qsizetype(edgeIdsReached.size()));
    for (int id : edgeIdsReached)
        r.Edges.insert(id);
    return r;
}

} // namespace calc
