#pragma once
// The queries that walk a network from object to object and the lookups made for each object
// met, each bound to the index it is written for. The scheme rows carry several indexes that
// begin with the model and the network (the loads and the view modes need them), and SQLite,
// with no statistics of the file, takes one that reads every pipe of the network at each step
// of a walk: a large town's walk then costs minutes where its own index takes milliseconds.
// The plan test reads these texts through IndexedQueries.h.

#include <QList>
#include <QString>

namespace NetworkSql {

// The model's sources as rows (source, kind) (model).
extern const QString kSources;
// The model's shut valves with their steps (model).
extern const QString kShutValves;
// The pipes of the network (model and network) that the source reaches, not past another
// source or a valve shut on every line, as rows (pipe, start, end). Its values: model, source,
// 1 when the walk passes pumping stations (0 when they stop it as other sources), 1 for a
// single-line network (0 for a heat one), source, then model and network four times.
extern const QString kReachedPipes;
// The pipes of the network with either end at the object, as rows (pipe, start, end) in id
// order (model, network, object, model, network, object).
extern const QString kPipesAtObject;
// Every pipe of the network as rows (pipe, start, end), the ends' objects (model, network).
extern const QString kNetworkPipes;
// The pipes of the network with either end at one of the objects listed, as rows (pipe, start,
// end) (model, network, ids, model, network, ids; the ids as IdsJson gives them).
extern const QString kPipesAtObjects;
// Whether a pipe of the network starts at the object (model, network, object).
extern const QString kPipeFrom;
// The number of pipes of the model's networks other than the given one with an end at the
// object (model, model, model, object, network, model, object, network).
extern const QString kForeignPipesAt;
// The kind of an object of the model (object, model).
extern const QString kObjectKind;
// The kinds of the listed objects of the model as rows (object, kind) (ids, model).
extern const QString kObjectKinds;

// What a calculation reads of the objects a walk reached: "%1" stands for a query of their ids.
// The pipes' sections; their stored loss factors (source, network); the objects' kinds and
// levels; the consumers' systems; the wells' depths.
extern const QString kSections;
extern const QString kLossFactors;
extern const QString kObjects;
extern const QString kSystems;
extern const QString kDepths;

// A list of ids as one JSON array, for a statement to read with json_each(?).
QString IdsJson(const QList<int>& ids);

} // namespace NetworkSql
