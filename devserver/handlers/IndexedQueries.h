#pragma once
// The queries whose plans are part of their contract, each with the indexes SQLite must take for
// it and no other ("INTEGER PRIMARY KEY" for a lookup by id). With several indexes on the scheme
// rows and no statistics of the file, the planner may take one that reads a whole network or
// model at each step: the plan test checks these on generated towns.

#include <QList>
#include <QString>
#include <QStringList>

struct TIndexedQuery
{
    QString Name;
    QString Sql; // a "%1" in it stands for a query of ids
    QStringList Indexes;
};

// The network walks and the lookups made for the objects they meet.
QList<TIndexedQuery> NetworkWalkQueries();
// A model's scheme load: a packet of each kind, and the end of a packet read ahead.
QList<TIndexedQuery> SchemeLoadQueries();
// The view modes: the rows of one or two kinds of a model's network, whole and in an id range,
// and the span of their ids.
QList<TIndexedQuery> ViewModeQueries();
// What a run reads of its pair's earlier results through another table than their own.
QList<TIndexedQuery> ResultStoreQueries();
