// Pipe sections: their section data, the disconnection at a node and the accident collection.
//
//   DoQuery(var Id, var model, var contour, kind, 100) prepares the pipe's section row in
//     dspUchastki ("Id", "Nusel", "Kusel"; writable: only the two end ids, a null stored as 0).
//     Kind 0 is the end binding, answered with the lengths and the channel (PipeEndRows of the
//     channel handlers); kinds 10, 11 and 12 (inner, nominal, outer diameters) are the
//     passport (PipePassportRows of the pipe passport handlers).
//   GetUchParams(var Id, var network, var DiamP, var DiamO, var DlinaP, var DlinaO, var n1,
//     var n2, var text, 10 | 11 | 12): the pipe's diameters of that kind, lengths and repair
//     date text; codes 15 and 16 are the section labels' own (LoadHandlers, TextHandlers).
//   GetUchPath(pipe, var network, 0, node, other node, '', 1): the part of the network cut
//     off at the node, in dspSpisok ("Tip", "Id"): the pipe and everything reached from the
//     other node over pipes of the network without passing the node. Returns "".
//   GetUchPath(var model, var network, var source, '', '', ids, 0 | 100): the route through the
//     listed objects (0 heat and water networks, 100 wastewater) as the comma-separated ids of
//     its pipes: between each two neighbouring points the shortest chain of pipes of the
//     network; a route of one point gives the pipes of the network joined at it. Points that
//     no pipe joins add nothing; the ids are checked strictly.
//   CommunTasks(pipe, var network, var source, start node, var Tnv, var text, 0): -1 when
//     the source is no source row of the model, -4 when the pipe is not one of the network;
//     else 0 with the cut-off area (as GetUchPath at the start node) in dspSpisok and the
//     collection text: "Pipe" (its "DlinaP") and "Potr" (the consumers of the area); the
//     stand-in chooses no valves.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "handlers/PipeGraph.h"
#include "storage/Storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace {

using T = TValueType;

constexpr int kCodeSection = 100;
constexpr int kKindEnds = 0;
constexpr int kDiamKinds[] = {10, 11, 12};

bool IsPipeOfModel(TCallContext& c, int id, int model)
{
    return c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND Tip = 2 AND IdObject = ?"), {id, model})
        .next();
}

TPreparedProvider EmptyReadOnly(const QList<TFieldDef>& fields)
{
    TDataPacket p;
    p.Fields = fields;
    return TPreparedProvider::ReadOnly(std::move(p));
}

// DoQuery(var Id, var model, var contour, kind, 100).
TRemoteValue SectionRows(TCallContext& c)
{
    const int kind = c.Int(3);
    if (kind == kKindEnds)
        return PipeEndRows(c);
    const std::optional<QPair<QString, QString>> diams = DiamColumns(kind);
    if (!diams)
        throw EHandlerError(QStringLiteral("DoQuery: неизвестный вид данных участка %1").arg(kind));
    return PipePassportRows(c, diams->first, diams->second);
}

// GetUchParams codes 10 to 12.
TRemoteValue PipeParams(TCallContext& c)
{
    const std::optional<QPair<QString, QString>> diams = DiamColumns(c.Int(9));
    const int id = c.Int(0);
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT r.IdNetwork, COALESCE(s.%1, 0), COALESCE(s.%2, 0), COALESCE(s.DlinaP, 0), "
                                 "COALESCE(s.DlinaO, 0), COALESCE(s.DataRem, '') FROM scheme_rows r "
                                 "LEFT JOIN section_params s ON s.IdSection = r.Id WHERE r.Id = ? AND r.Tip = 2 "
                                 "AND r.IdObject IN (SELECT m.Id FROM models m WHERE %3)")
                      .arg(diams->first, diams->second, ModelOpenToRoleSql(QStringLiteral("m"))),
            {id, c.Session.RoleId()});
    if (!q.next())
        throw EHandlerError(QStringLiteral("GetUchParams: участок %1 не найден").arg(id));
    c.SetRef(1, q.value(0).toInt());
    for (int i = 0; i < 4; ++i)
        c.SetRef(2 + i, q.value(1 + i).toDouble());
    c.SetRef(8, q.value(5).toString());
    return 0;
}

struct TPipeRow
{
    int Id = 0;
    int IdObject = 0;
    int Network = 0;
    int Nusel = 0;
    int Kusel = 0;
};

std::optional<TPipeRow> PipeRow(TCallContext& c, int id)
{
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("SELECT r.Id, r.IdObject, r.IdNetwork, r.Nusel, r.Kusel FROM scheme_rows r WHERE r.Id = ? "
                       "AND r.Tip = 2 AND r.IdObject IN (SELECT m.Id FROM models m WHERE %1)")
            .arg(ModelOpenToRoleSql(QStringLiteral("m"))),
        {id, c.Session.RoleId()});
    if (!q.next())
        return std::nullopt;
    return TPipeRow {
        q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt()};
}

// A node id given as decimal text; refused otherwise.
int NodeId(const QString& text, const QString& method)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw EHandlerError(QStringLiteral("%1: неверный номер узла").arg(method));
    return std::abs(v);
}

// The pipe and what lies beyond it when it is cut at the node: every pipe of the network and
// every end object reached from the pipe's other end without passing the node.
struct TArea
{
    QList<int> Pipes;
    QList<int> Nodes;
};

TArea CutOffArea(TCallContext& c, const TPipeRow& pipe, int network, int cutNode)
{
    TArea area;
    area.Pipes.append(pipe.Id);
    const int start = std::abs(pipe.Nusel) == cutNode ? std::abs(pipe.Kusel) : std::abs(pipe.Nusel);
    QSet<int> seenPipes = {pipe.Id};
    QSet<int> seenNodes = {cutNode};
    QList<int> queue;
    if (start != 0 && !seenNodes.contains(start)) {
        seenNodes.insert(start);
        area.Nodes.append(start);
        queue.append(start);
    }
    while (!queue.isEmpty()) {
        const int node = queue.takeFirst();
        QSqlQuery q = c.Db.Exec(
            QStringLiteral("SELECT Id, Nusel, Kusel FROM scheme_rows WHERE Tip = 2 AND IdObject = ? AND IdNetwork = ? "
                           "AND (abs(Nusel) = ? OR abs(Kusel) = ?) ORDER BY Id"),
            {pipe.IdObject, network, node, node});
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (seenPipes.contains(id))
                continue;
            seenPipes.insert(id);
            area.Pipes.append(id);
            for (int end : {std::abs(q.value(1).toInt()), std::abs(q.value(2).toInt())}) {
                if (end == 0 || seenNodes.contains(end))
                    continue;
                seenNodes.insert(end);
                area.Nodes.append(end);
                queue.append(end);
            }
        }
    }
    return area;
}

// The area as dspSpisok rows ("Tip", "Id"): the pipes, then the end objects that exist.
void PrepareArea(TCallContext& c, const TArea& area, int model)
{
    TDataPacket p;
    p.Fields = {
        TFieldDef {QStringLiteral("Tip"), T::Int32, 0, false}, TFieldDef {QStringLiteral("Id"), T::Int32, 0, false}};
    for (int id : area.Pipes)
        p.Rows.append({2, id});
    for (int id : area.Nodes) {
        QSqlQuery q =
            c.Db.Exec(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = ? AND IdObject = ?"), {id, model});
        if (q.next())
            p.Rows.append({q.value(0).toInt(), id});
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(p)));
}

// GetUchPath(pipe, var network, 0, node, other node, '', 1).
TRemoteValue GetUchPath(TCallContext& c)
{
    c.RequireUser();
    const std::optional<TPipeRow> pipe = PipeRow(c, c.Int(0));
    if (!pipe)
        throw EHandlerError(QStringLiteral("GetUchPath: участок %1 не найден").arg(c.Int(0)));
    const TArea area = CutOffArea(c, *pipe, c.Int(1), NodeId(c.Str(3), c.Method));
    PrepareArea(c, area, pipe->IdObject);
    return QString();
}

// GetUchPath(var model, var network, var source, '', '', ids, 0 | 100).
TRemoteValue RoutePath(TCallContext& c)
{
    c.RequireUser();
    const int model = c.Int(0);
    RequireModel(c, model);
    const std::optional<QList<int>> points = ParseIdList(c.Str(5));
    if (!points)
        throw EHandlerError(QStringLiteral("GetUchPath: неверный список объектов \"%1\"").arg(c.Str(5)));
    const TPipeGraph graph = PipeGraph(c.Db, model, c.Int(1));
    QList<int> pipes;
    const auto add = [&](int pipe) {
        if (!pipes.contains(pipe))
            pipes.append(pipe);
    };
    if (points->size() == 1)
        for (const auto& [pipe, other] : graph.value(points->first()))
            add(pipe);
    for (int i = 1; i < points->size(); ++i)
        for (int pipe : ShortestChain(graph, points->at(i - 1), points->at(i)))
            add(pipe);
    QStringList ids;
    for (int pipe : pipes)
        ids << QString::number(pipe);
    return ids.join(QLatin1Char(','));
}

// CommunTasks(pipe, var network, var source, start node, var Tnv, var text, 0).
TRemoteValue CommunTasks(TCallContext& c)
{
    c.RequireUser();
    const int mode = c.Int(6);
    if (mode != 0)
        throw EHandlerError(QStringLiteral("CommunTasks: неизвестный режим %1").arg(mode));
    const int network = c.Int(1);
    const std::optional<TPipeRow> pipe = PipeRow(c, c.Int(0));
    if (!pipe || pipe->Network != network)
        return -4;
    if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND IdObject = ? AND Tip BETWEEN 71 AND 74"),
                 {c.Int(2), pipe->IdObject})
             .next())
        return -1;
    const TArea area = CutOffArea(c, *pipe, network, NodeId(c.Str(3), c.Method));
    PrepareArea(c, area, pipe->IdObject);

    QJsonObject json;
    QSqlQuery len =
        c.Db.Exec(QStringLiteral("SELECT COALESCE(DlinaP, 0) FROM section_params WHERE IdSection = ?"), {pipe->Id});
    json.insert(
        QStringLiteral("Pipe"), QJsonObject {{QStringLiteral("DlinaP"), len.next() ? len.value(0).toDouble() : 0.0}});
    QJsonArray potr;
    for (int id : area.Nodes) {
        QSqlQuery q =
            c.Db.Exec(QStringLiteral("SELECT Tip, Cap FROM scheme_rows WHERE Id = ? AND IdObject = ? AND Tip = 1"),
                {id, pipe->IdObject});
        if (q.next())
            potr.append(QJsonObject {{QStringLiteral("Id"), id}, {QStringLiteral("Tip"), q.value(0).toInt()},
                {QStringLiteral("Caption"), q.value(1).toString()}});
    }
    json.insert(QStringLiteral("Potr"), potr);
    c.SetRef(5, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    return 0;
}

} // namespace

std::optional<QPair<QString, QString>> DiamColumns(int kind)
{
    switch (kind) {
    case 10:
        return QPair<QString, QString> {QStringLiteral("DiamV_P"), QStringLiteral("DiamV_O")};
    case 11:
        return QPair<QString, QString> {QStringLiteral("DiamU_P"), QStringLiteral("DiamU_O")};
    case 12:
        return QPair<QString, QString> {QStringLiteral("DiamN_P"), QStringLiteral("DiamN_O")};
    default:
        return std::nullopt;
    }
}

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, PipeParams, CutOffPath, AccidentArea).
void RegisterPipeHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("DoQuery"), {kCodeSection}, DoQueryArgs(), SectionRows,
        QStringLiteral(
            "a pipe's section row in `dspUchastki`: kind 0 the end binding with the lengths and the channel, "
            "kinds 10 to 12 the passport with the diameters and the end objects' names, `section_params` in "
            "`dspUchInfo` and `dspPotrInfo`"));
    for (int code : kDiamKinds)
        t.Add(QStringLiteral("GetUchParams"), {code}, UchParamsArgs(), PipeParams,
            QStringLiteral("a pipe's network, diameters (10 inner, 11 nominal, 12 outer), lengths and repair date"));

    const QList<TParamSpec> pathArgs = {InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::WideString),
        InOrRef(T::WideString), InOrRef(T::WideString), In(T::Int32)};
    t.Add(QStringLiteral("GetUchPath"), {1}, pathArgs, GetUchPath,
        QStringLiteral("mode 1: the part of the network cut off at a node, in `dspSpisok` (`Tip`, `Id`)"));
    for (int mode : {0, 100})
        t.Add(QStringLiteral("GetUchPath"), {mode}, pathArgs, RoutePath,
            QStringLiteral("modes 0 and 100 (wastewater): the pipe ids of the route through the listed objects, "
                           "comma-separated"));
    t.Add(QStringLiteral("CommunTasks"),
        {InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::WideString), InOrRef(T::Double),
            InOrRef(T::WideString), In(T::Int32)},
        CommunTasks,
        QStringLiteral("mode 0: the area cut off at the start node in `dspSpisok` and the accident collection text "
                       "(`Pipe`, `Potr`); -1 no source of the model, -4 the pipe is not of the network"));
}
