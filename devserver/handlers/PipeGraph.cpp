#include "handlers/PipeGraph.h"

#include "storage/Storage.h"

#include <QSet>

TPipeGraph PipeGraph(TStorage& db, int model, int network)
{
    TPipeGraph g;
    QSqlQuery q = db.Exec(QStringLiteral("SELECT Id, abs(Nusel), abs(Kusel) FROM scheme_rows WHERE Tip = 2 AND "
                                         "IdObject = ? AND IdNetwork = ? ORDER BY Id"),
        {model, network});
    while (q.next()) {
        const int id = q.value(0).toInt();
        const int a = q.value(1).toInt();
        const int b = q.value(2).toInt();
        if (a != 0)
            g[a].append({id, b});
        if (b != 0)
            g[b].append({id, a});
    }
    return g;
}

QList<int> ShortestChain(const TPipeGraph& g, int from, int to)
{
    QHash<int, QPair<int, int>> came; // node -> (pipe, previous node)
    QList<int> queue = {from};
    QSet<int> seen = {from};
    while (!queue.isEmpty() && !seen.contains(to)) {
        const int node = queue.takeFirst();
        for (const auto& [pipe, next] : g.value(node)) {
            if (next == 0 || seen.contains(next))
                continue;
            seen.insert(next);
            came.insert(next, {pipe, node});
            queue.append(next);
        }
    }
    QList<int> chain;
    if (!seen.contains(to))
        return chain;
    for (int node = to; node != from; node = came.value(node).second)
        chain.prepend(came.value(node).first);
    return chain;
}
