#include "Traversal.h"

#include <QHash>

namespace calc {

TReach Reach(int start, const QList<TEdge>& edges, const QSet<int>& stops, bool onlyOutgoing)
{
    QHash<int, QList<QPair<int, int>>> at; // object -> (edge, object at the other end)
    for (const TEdge& e : edges) {
        if (e.A > 0)
            at[e.A].append({e.Id, e.B});
        if (e.B > 0 && !(onlyOutgoing && e.B == start))
            at[e.B].append({e.Id, e.A});
    }
    TReach r;
    r.Objects.insert(start);
    QList<int> queue {start};
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const int here = queue[i];
        if (here != start && stops.contains(here))
            continue;
        for (const auto& [edge, other] : at.value(here)) {
            if (!r.Edges.contains(edge)) {
                r.Edges.insert(edge);
                r.Order.append(edge);
            }
            if (other > 0 && !r.Objects.contains(other)) {
                r.Objects.insert(other);
                r.Order.append(other);
                queue.append(other);
            }
        }
    }
    return r;
}

} // namespace calc
