#pragma once
// The pipes of one network of a model as an undirected graph, and the shortest chain of pipes
// between two of its objects: the route tools and the piezometric graph walk it. The pipes a
// source feeds as the accidents count them.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

class TStorage;

// node -> (pipe, other node), the pipes in id order; a pipe end bound to nothing is 0.
using TPipeGraph = QHash<int, QList<QPair<int, int>>>;

TPipeGraph PipeGraph(TStorage& db, int model, int network);

// The pipes of the shortest chain from one node to another (breadth first, pipes in id order);
// empty when none joins them or when they are the same node.
QList<int> ShortestChain(const TPipeGraph& g, int from, int to);

// The sources an accident is registered under: the model's boiler houses, CTPs, pump stations
// and reservoirs.
QSet<int> AccidentSources(TStorage& db, int model);

// The pipes of the network that the source feeds: those a walk from it over the network's pipes
// reaches, going on past no other source (the accident summary lists the accidents on them).
QList<int> SourcePipes(TStorage& db, int model, int network, int source);

// Whether SourcePipes of the source holds the pipe, the pipe's network taken: found by a walk
// from the pipe towards the source, level by level, which stops as soon as it meets it.
bool SourceFeedsPipe(TStorage& db, int model, int pipe, int source);
