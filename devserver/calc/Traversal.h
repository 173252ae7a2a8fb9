#pragma once
// Which part of a network one object reaches through its pipes.

#include <QList>
#include <QSet>

namespace calc {

// A line between two objects (an outlet end given as the object itself).
struct TEdge
{
    int Id = 0;
    int A = 0; // 0: an unbound end
    int B = 0;
};

struct TReach
{
    QList<int> Order; // edges and objects in the order reached, the start left out
    QSet<int> Edges;
    QSet<int> Objects; // the start included
};

// Breadth first from start. An object in stops is reached but not passed (another source, a
// valve closed on both lines); from the start itself only the edges that begin at it (A) are
// taken when onlyOutgoing is set, so that a source does not run back into the network that feeds it.
TReach Reach(int start, const QList<TEdge>& edges, const QSet<int>& stops = {}, bool onlyOutgoing = false);

} // namespace calc
