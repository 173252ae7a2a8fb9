#pragma once
// Matching scheme elements to the external identifiers (MUID) of vector underlay objects: each
// heat chamber takes the identifier of the nearest chamber object of the underlay, each pipe
// section that of the underlay section whose two ends lie nearest its own ends (either way
// round), when the distances are within a threshold. A grid index over the references keeps
// this fast on large towns; it gives the answer the plain scan in list order would.

#include "shell/SqlFormat.h"

#include <QString>

#include <vector>

// One scheme element of a run: id, caption, the point or the two ends that are compared, and
// the identifier found (empty until matched).
struct TTKEl
{
    int Id = 0;
    QString Cod;
    double Xo = 0, Yo = 0; // a chamber's origin, a section's start
    double Xe = 0, Ye = 0; // a section's end
    QString Muid;
    bool Matched = false; // a reference within the threshold was found (its MUID may be empty)
};

// An underlay object: a chamber object's origin in A, a section's first and last vertex in A
// and B.
struct TMuidRef
{
    double Ax = 0, Ay = 0;
    double Bx = 0, By = 0;
    QString Muid;
};

// The squared threshold, in 64 bits so that no threshold overflows.
inline qint64 MuidThreshold(int t)
{
    return qint64(t) * qint64(t);
}

// Each chamber: the nearest reference (the earlier of equally near ones) within the threshold.
void MatchChambers(std::vector<TTKEl>& els, const std::vector<TMuidRef>& refs, qint64 squaredThreshold);
// Each section: among the references whose ends both lie within the threshold of the section's
// ends (straight, or else reversed), taken in list order, one replaces the best so far only when
// both its end distances are strictly smaller.
void MatchSections(std::vector<TTKEl>& els, const std::vector<TMuidRef>& refs, qint64 squaredThreshold);

// "UPDATE Schem SET Muid='<muid>' WHERE IdObject=<model> AND Id=<id>" for each matched element
// whose identifier is not empty; an identifier that cannot be quoted (a control character)
// gives no statement.
TSqlBatch MuidUpdateBatch(const std::vector<TTKEl>& els, int model);
