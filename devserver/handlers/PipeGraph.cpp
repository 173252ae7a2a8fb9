/*
 * Loads one network's pipes from the database into an adjacency map and answers reachability
 * questions by breadth-first walks. ShortestChain and SourcePipes walk that in-memory map, while
 * SourceFeedsPipe queries the pipes one level at a time, starting at the pipe and ending early.
 * Both source walks take the nodes that block them from AccidentSources, so a change to the
 * stopping rule has to be made in both or their answers diverge.
 */
#include "handlers/PipeGraph.h"

#include "handlers/NetworkQueries.h"

#include "storage/Storage.h"

#include <QSet>

#include <cstdlib>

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
        // A pipe is entered under each bound end, so the walks ignore its direction. With ends 5
        // and 0 it appears only under 5, as {id, 0}; with both ends 0 it is left out.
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
    // When from equals to, the target is already in seen, so nothing is walked and the chain stays
    // empty.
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
    // Follows the links back from the target, hence the prepend: with came[3] = {11, 2} and
    // came[2] = {10, 1}, going from 1 to 3 gives 10, 11.
    for (int node = to; node != from; node = came.value(node).second)
        chain.prepend(came.value(node).first);
    return chain;
}

QSet<int> AccidentSources(TStorage& db, int model)
{
    QSet<int> sources;
    for (QSqlQuery q = db.Exec(NetworkSql::kSources, {model}); q.next();)
        if (const int tip = q.value(1).toInt(); tip >= 71 && tip <= 74)
            sources.insert(q.value(0).toInt());
    return sources;
}

QList<int> SourcePipes(TStorage& db, int model, int network, int source)
{
    const QSet<int> sources = AccidentSources(db, model);
    const TPipeGraph graph = PipeGraph(db, model, network);
    QList<int> pipes;
    QSet<int> seenPipes, seenNodes = {source};
    QList<int> queue = {source};
    while (!queue.isEmpty()) {
        const int node = queue.takeFirst();
        for (const auto& [pipe, other] : graph.value(node)) {
            if (seenPipes.contains(pipe))
                continue;
            seenPipes.insert(pipe);
            pipes.append(pipe);
            // The pipe is already in the list here, so one leading to another source is counted,
            // but the walk does not continue beyond it.
            if (other != 0 && !seenNodes.contains(other) && !sources.contains(other)) {
                seenNodes.insert(other);
                queue.append(other);
            }
        }
    }
    return pipes;
}

// The source's walk reaches the pipe when an end of it is the source, or when the objects that
// are no source, reached from its ends past no source, have a pipe to the source.
bool SourceFeedsPipe(TStorage& db, int model, int pipe, int source)
{
    QSqlQuery row = db.Exec(QStringLiteral("SELECT IdNetwork, abs(Nusel), abs(Kusel) FROM scheme_rows WHERE Id = ? "
                                           "AND IdObject = ? AND Tip = 2"),
        {pipe, model});
    if (!row.next())
        return false;
    const QSet<int> sources = AccidentSources(db, model);
    if (!sources.contains(source))
        return false;
    const int network = row.value(0).toInt();
    QSet<int> seen;
    QList<int> level;
    // Whether the object is the source; else it joins the next level unless it is another one.
    const auto meets = [&](int node, QList<int>& next) {
        if (node == 0 || seen.contains(node))
            return false;
        // Tested before the sources set, which also holds this source and would otherwise block
        // it.
        if (node == source)
            return true;
        seen.insert(node);
        if (!sources.contains(node))
            next.append(node);
        return false;
    };
    if (meets(row.value(1).toInt(), level) || meets(row.value(2).toInt(), level))
        return true;
    while (!level.isEmpty()) {
        const QString ids = NetworkSql::IdsJson(level);
        QList<int> next;
        // Rows also bring back the end just walked from; seen filters it out, which also makes
        // loops in the network terminate.
        for (QSqlQuery q = db.Exec(NetworkSql::kPipesAtObjects, {model, network, ids, model, network, ids}); q.next();)
            if (meets(std::abs(q.value(1).toInt()), next) || meets(std::abs(q.value(2).toInt()), next))
                return true;
        level = std::move(next);
    }
    return false;
}
