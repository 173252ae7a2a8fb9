#include "handlers/NetworkQueries.h"

#include "handlers/IndexedQueries.h"

namespace NetworkSql {

namespace {

// The index of the pipes by the object at their start and the one by the object at their end.
const QString kStartIndex = QStringLiteral("scheme_rows_pipe_start_ends");
const QString kEndIndex = QStringLiteral("scheme_rows_pipe_end_starts");
// The index of the model's pipes by network (the whole network read at once).
const QString kNetworkIndex = QStringLiteral("scheme_rows_network_pipe_ends");
const QString kSourcesIndex = QStringLiteral("scheme_rows_sources");
const QString kShutIndex = QStringLiteral("valve_params_shut");
const QString kById = QStringLiteral("INTEGER PRIMARY KEY");

// The pipes p of the model and network with the end `end` at the object reach.Id of the walk's
// reach, found by that end's index. The kind is written out as the indexes have it: they hold
// only pipes, and SQLite takes such an index only for a query that names that very kind.
QString PipesAtReached(const QString& end)
{
    return QStringLiteral("FROM reach CROSS JOIN scheme_rows p INDEXED BY %1 ON p.IdObject = ? AND "
                          "p.IdNetwork = ? AND p.Tip = 2 AND abs(p.%2) = reach.Id ")
        .arg(end == QLatin1String("Nusel") ? kStartIndex : kEndIndex, end);
}

// The sources written out as the index on them has them.
const QString kSourceKinds = QStringLiteral("Tip IN (71, 72, 73, 74, 102)");

QString ReachedPipes()
{
    const QString walk = QStringLiteral("WHERE reach.Id > 0 AND reach.Id NOT IN (SELECT Id FROM stops)");
    const QString nusel = QStringLiteral("Nusel"), kusel = QStringLiteral("Kusel");
    return QStringLiteral("WITH RECURSIVE stops(Id) AS (SELECT Id FROM scheme_rows INDEXED BY %1 WHERE IdObject = ? "
                          "AND %2 AND Id <> ? AND NOT (Tip = 73 AND ?) UNION SELECT IdValve FROM valve_params "
                          "WHERE StepP <> 0 AND (StepO <> 0 OR ?)), reach(Id) AS (SELECT ? UNION SELECT abs(p.Kusel) ")
               .arg(kSourcesIndex, kSourceKinds) +
        PipesAtReached(nusel) + walk + QStringLiteral(" UNION SELECT abs(p.Nusel) ") + PipesAtReached(kusel) + walk +
        QStringLiteral(") SELECT p.Id, abs(p.Nusel), abs(p.Kusel) ") + PipesAtReached(nusel) +
        QStringLiteral("UNION SELECT p.Id, abs(p.Nusel), abs(p.Kusel) ") + PipesAtReached(kusel);
}

} // namespace

const QString kSources = QStringLiteral("SELECT Id, Tip FROM scheme_rows INDEXED BY %1 WHERE IdObject = ? AND %2")
                             .arg(kSourcesIndex, kSourceKinds);

// The few shut valves first (their index), then whether each is of the model: the other way
// round would read every object of the model.
const QString kShutValves = QStringLiteral("SELECT v.IdValve, v.StepP, v.StepO FROM valve_params v INDEXED BY %1 "
                                           "CROSS JOIN scheme_rows r ON r.Id = v.IdValve WHERE r.IdObject = ? "
                                           "AND (v.StepP <> 0 OR v.StepO <> 0)")
                                .arg(kShutIndex);

const QString kReachedPipes = ReachedPipes();

const QString kPipesAtObject =
    QStringLiteral("SELECT Id, Nusel, Kusel FROM scheme_rows INDEXED BY %1 WHERE Tip = 2 AND IdObject = ? AND "
                   "IdNetwork = ? AND abs(Nusel) = ? UNION SELECT Id, Nusel, Kusel FROM scheme_rows INDEXED BY %2 "
                   "WHERE Tip = 2 AND IdObject = ? AND IdNetwork = ? AND abs(Kusel) = ? ORDER BY 1")
        .arg(kStartIndex, kEndIndex);

const QString kPipesAtObjects =
    QStringLiteral("SELECT Id, Nusel, Kusel FROM scheme_rows INDEXED BY %1 WHERE Tip = 2 AND IdObject = ? AND "
                   "IdNetwork = ? AND abs(Nusel) IN (SELECT value FROM json_each(?)) UNION SELECT Id, Nusel, Kusel "
                   "FROM scheme_rows INDEXED BY %2 WHERE Tip = 2 AND IdObject = ? AND IdNetwork = ? AND abs(Kusel) IN "
                   "(SELECT value FROM json_each(?))")
        .arg(kStartIndex, kEndIndex);

const QString kNetworkPipes = QStringLiteral("SELECT Id, abs(Nusel), abs(Kusel) FROM scheme_rows INDEXED BY %1 "
                                             "WHERE Tip = 2 AND IdObject = ? AND IdNetwork = ?")
                                  .arg(kNetworkIndex);

const QString kPipeFrom = QStringLiteral("SELECT 1 FROM scheme_rows INDEXED BY %1 WHERE IdObject = ? AND Tip = 2 AND "
                                         "IdNetwork = ? AND abs(Nusel) = ? LIMIT 1")
                              .arg(kStartIndex);

// The networks that have pipes in the model are taken one after the other from the index of
// the model's pipes by network, and in each the pipes at the object by the indexes of their ends.
const QString kForeignPipesAt =
    QStringLiteral("WITH RECURSIVE nets(n) AS (SELECT min(IdNetwork) FROM scheme_rows INDEXED BY %1 WHERE "
                   "IdObject = ? AND Tip = 2 UNION ALL SELECT (SELECT min(IdNetwork) FROM scheme_rows INDEXED BY %1 "
                   "WHERE IdObject = ? AND Tip = 2 AND IdNetwork > n) FROM nets WHERE n IS NOT NULL) "
                   "SELECT count(*) AS Cnt FROM (SELECT p.Id FROM nets CROSS JOIN scheme_rows p INDEXED BY %2 "
                   "ON p.IdObject = ? AND p.IdNetwork = nets.n AND p.Tip = 2 AND abs(p.Nusel) = ? "
                   "WHERE nets.n <> ? UNION SELECT p.Id FROM nets CROSS JOIN scheme_rows p INDEXED BY %3 "
                   "ON p.IdObject = ? AND p.IdNetwork = nets.n AND p.Tip = 2 AND abs(p.Kusel) = ? "
                   "WHERE nets.n <> ?)")
        .arg(kNetworkIndex, kStartIndex, kEndIndex);

const QString kObjectKind = QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = ? AND IdObject = ?");

// The list first, then each object by its id: the model's index of the kinds would read every
// object of the model.
const QString kObjectKinds = QStringLiteral("SELECT r.Id, r.Tip FROM json_each(?) CROSS JOIN scheme_rows r ON r.Id = "
                                            "json_each.value WHERE r.IdObject = ?");

QString IdsJson(const QList<int>& ids)
{
    QByteArray list;
    list.reserve(ids.size() * 8 + 2);
    list.append('[');
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            list.append(',');
        list.append(QByteArray::number(ids[i]));
    }
    list.append(']');
    return QString::fromLatin1(list);
}

const QString kSections =
    QStringLiteral("SELECT IdSection, DiamV_P, DiamU_P, DiamV_O, DiamU_O, DlinaP, DlinaO, SherP, SherO, Uklon "
                   "FROM section_params WHERE IdSection IN (%1)");
const QString kLossFactors =
    QStringLiteral("SELECT IdElem, KoefP FROM pipe_heat_losses WHERE IdIstok = ? AND IdNetwork = ? AND IdElem IN (%1)");
const QString kObjects = QStringLiteral("SELECT Id, Tip, Geo, Visota FROM scheme_rows WHERE Id IN (%1)");
const QString kSystems =
    QStringLiteral("SELECT Id, IdPotr, SysType, Nagr, RNagr, NagrGVS, NagrGVS_R, NagrO_R, NagrO, Temper, TempObr, "
                   "Sopr, Sposob, Rashod, Tau1, CASE WHEN UseCirkLine <> 0 THEN DolRashodCirk ELSE 0 END, "
                   "StepP <> 0 OR StepO <> 0, TempGVS, TempGVS_R, TempO, TempO_R FROM potr_systems "
                   "WHERE IdPotr IN (%1)");
const QString kDepths = QStringLiteral("SELECT IdElem, Glubina FROM equip_params WHERE Glubina > 0 AND IdElem IN (%1)");

} // namespace NetworkSql

QList<TIndexedQuery> NetworkWalkQueries()
{
    using namespace NetworkSql;
    return {
        {QStringLiteral("sources"), kSources, {kSourcesIndex}},
        {QStringLiteral("shut valves"), kShutValves, {kShutIndex, kById}},
        {QStringLiteral("reached pipes"), kReachedPipes, {kSourcesIndex, kShutIndex, kStartIndex, kEndIndex}},
        {QStringLiteral("pipes at an object"), kPipesAtObject, {kStartIndex, kEndIndex}},
        {QStringLiteral("pipe from an object"), kPipeFrom, {kStartIndex}},
        {QStringLiteral("pipes of a network"), kNetworkPipes, {kNetworkIndex}},
        {QStringLiteral("pipes at objects"), kPipesAtObjects, {kStartIndex, kEndIndex}},
        {QStringLiteral("pipes of other networks at an object"), kForeignPipesAt,
            {kNetworkIndex, kStartIndex, kEndIndex}},
        {QStringLiteral("object kind"), kObjectKind, {kById}},
        {QStringLiteral("object kinds"), kObjectKinds, {kById}},
        {QStringLiteral("sections"), kSections, {kById}},
        {QStringLiteral("loss factors"), kLossFactors, {QStringLiteral("sqlite_autoindex_pipe_heat_losses_1")}},
        {QStringLiteral("objects"), kObjects, {kById}},
        {QStringLiteral("systems"), kSystems, {QStringLiteral("potr_systems_consumer")}},
        {QStringLiteral("depths"), kDepths, {kById}},
    };
}
