#pragma once
// The pipes of one network of a model as an undirected graph, and the shortest chain of pipes
// between two of its objects: the route tools and the piezometric graph walk it.

#include <QHash>
#include <QList>
#include <QPair>

class TStorage;

// node -> (pipe, other node), the pipes in id order; a pipe end bound to nothing is 0.
using TPipeGraph = QHash<int, QList<QPair<int, int>>>;

TPipeGraph PipeGraph(TStorage& db, int model, int network);

// The pipes of the shortest chain from one node to another (breadth first, pipes in id order);
// empty when none joins them or when they are the same node.
QList<int> ShortestChain(const TPipeGraph& g, int from, int to);
