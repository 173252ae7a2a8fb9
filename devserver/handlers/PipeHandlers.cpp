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
//   CommunTasks(pipe, var network, var source, start node, var Tnv, var text, mode): -4 when
//     the pipe is not one of the network, -1 when the source does not feed it (no source row of
//     the model, or the pipe out of its reach past no other source: SourceFeedsPipe).
//     From the pipe over the pipes of its network up to the closing valves: in mode 0 every
//     valve met closes (on the pipes its valve_params name: Pod supply, Obr return), in mode
//     1 only the valves the text lists ("ZadsP", "ZadsO" of {"Id"}; they come back as listed),
//     the others are passed.
//     The text comes back with "Pipe" ("DlinaP"), "ZadsP", "ZadsO", "ArmForUse" (the other
//     valves of the closing valves' chambers, "IsPod" per pipe) and "Potr" (the consumers of
//     the area: category from potr_category, 3 without a row; residents from the building
//     record; design loads in Mcal/h from the systems, the current loads copied from them). -2 when no valve
//     closes, -3 when a source that feeds the network (a pipe of it starts there) is reached
//     past no valve (a CTP the network feeds is cut off with the area), -5 for an outdoor
//     temperature outside -70..50 °C, -6 when a building's residents are not a number; 0 with
//     the area (pipes and nodes inside, and beyond them everything the closing valves alone
//     feed) in dspSpisok.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "handlers/NetworkQueries.h"
#include "gate/Models.h"
#include "handlers/PipeGraph.h"
#include "storage/Storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace {

using T = TValueType;

constexpr int kCodeSection = 100;
constexpr int kKindEnds = 0;
constexpr int kDiamKinds[] = {10, 11, 12};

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

// Kind 0 binds the pipe's ends as the scheme editor does, the other kinds open its passport; the
// applies of its rows are refused to a session this gate would refuse (the open itself writes
// nothing).
void SectionRowsGate(TCallContext& c)
{
    DoQueryOpenGate(SchemTip::Pipe, c.Int(3) == kKindEnds ? TSchemeWrite::Editor : TSchemeWrite::Passport)(c);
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

// From the pipe over the pipes of the network: each node met for the first time goes to
// enter, which answers whether the walk goes on from it; the pipes walked, the first one first.
QList<int> WalkPipes(TCallContext& c, const TPipeRow& pipe, int network, QSet<int> seenNodes, const QList<int>& starts,
    const std::function<bool(int)>& enter)
{
    QList<int> pipes = {pipe.Id};
    QSet<int> seenPipes = {pipe.Id};
    QList<int> queue;
    const auto reach = [&](int node) {
        if (node == 0 || seenNodes.contains(node))
            return;
        seenNodes.insert(node);
        if (enter(node))
            queue.append(node);
    };
    for (int node : starts)
        reach(node);
    while (!queue.isEmpty()) {
        const int node = queue.takeFirst();
        // Two lookups, one by each end's index: a condition on either end would read every pipe
        // of the network for each node.
        QSqlQuery q =
            c.Db.Exec(NetworkSql::kPipesAtObject, {pipe.IdObject, network, node, pipe.IdObject, network, node});
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (seenPipes.contains(id))
                continue;
            seenPipes.insert(id);
            pipes.append(id);
            reach(std::abs(q.value(1).toInt()));
            reach(std::abs(q.value(2).toInt()));
        }
    }
    return pipes;
}

TArea CutOffArea(TCallContext& c, const TPipeRow& pipe, int network, int cutNode)
{
    TArea area;
    const int start = std::abs(pipe.Nusel) == cutNode ? std::abs(pipe.Kusel) : std::abs(pipe.Nusel);
    area.Pipes = WalkPipes(c, pipe, network, {cutNode}, {start}, [&](int node) {
        area.Nodes.append(node);
        return true;
    });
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
    // The kinds of the objects in one read: an area cut off may hold thousands.
    QHash<int, int> kinds;
    for (QSqlQuery q = c.Db.Exec(NetworkSql::kObjectKinds, {NetworkSql::IdsJson(area.Nodes), model}); q.next();)
        kinds.insert(q.value(0).toInt(), q.value(1).toInt());
    for (int id : area.Nodes)
        if (const auto it = kinds.constFind(id); it != kinds.cend())
            p.Rows.append({*it, id});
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

// ------------------------------------------------------------------ the accident collection

// What closing valves cut off around a damaged pipe: the pipes and the nodes inside, the
// valves that bound it, and whether a path runs from it to a source past no valve.
struct TValveArea
{
    QList<int> Pipes;
    QList<int> Nodes;
    QList<int> Valves;
    bool ReachesSource = false;
};

// From the damaged pipe over the pipes of its network: a valve stops the walk where bounding
// says so (mode 0 every valve, mode 1 only the given ones), a source is a path left open.
TValveArea ValveBoundedArea(TCallContext& c, const TPipeRow& pipe, const std::function<bool(int)>& bounding)
{
    TValveArea area;
    area.Pipes = WalkPipes(c, pipe, pipe.Network, {}, {std::abs(pipe.Nusel), std::abs(pipe.Kusel)}, [&](int node) {
        QSqlQuery q = c.Db.Exec(NetworkSql::kObjectKind, {node, pipe.IdObject});
        const int tip = q.next() ? q.value(0).toInt() : 0;
        if (tip == SchemTip::Zadvizhka && bounding(node)) {
            area.Valves.append(node);
            return false;
        }
        // A source feeds the network along the pipes that start at it; one the network only
        // feeds (a CTP on its service pipe) is cut off with the rest.
        if (SchemTip::IsSource(tip)) {
            const bool feeds = c.Db.Exec(NetworkSql::kPipeFrom, {pipe.IdObject, pipe.Network, node}).next();
            if (feeds)
                area.ReachesSource = true;
            else
                area.Nodes.append(node);
            return false;
        }
        area.Nodes.append(node);
        return true;
    });
    return area;
}

// The pipes at the objects of one network, looked up an object at a time by the indexes of
// the pipes' ends; a walk that meets more objects than a collection around a few valves does
// reads the network's pipes in one go instead, as a lookup each would then cost more.
class TNetworkLinks
{
public:
    struct TLink
    {
        int Pipe = 0;
        int Other = 0;
        bool FromHere = false; // the pipe starts at the object
    };

    TNetworkLinks(TCallContext& c, int model, int network) : fC(c), fModel(model), fNetwork(network) {}

    QList<TLink> At(int node)
    {
        if (!fWhole && !fAt.contains(node))
            Fetch({node});
        return fAt.value(node);
    }
    // Reads the pipes at the objects not read yet in one go (a walk's next step at once).
    void Fetch(const QList<int>& nodes)
    {
        if (fWhole)
            return;
        QList<int> missing;
        QSet<int> asked;
        for (int node : nodes)
            if (!fAt.contains(node)) {
                fAt.insert(node, {});
                missing.append(node);
                asked.insert(node);
            }
        if (missing.isEmpty())
            return;
        fLookups += missing.size();
        if (fLookups > kLookupsBeforeWhole) {
            ReadWhole();
            return;
        }
        const QString ids = NetworkSql::IdsJson(missing);
        QSqlQuery q = fC.Db.Exec(NetworkSql::kPipesAtObjects, {fModel, fNetwork, ids, fModel, fNetwork, ids});
        while (q.next()) {
            const int id = q.value(0).toInt(), a = std::abs(q.value(1).toInt()), b = std::abs(q.value(2).toInt());
            if (a == 0 || b == 0)
                continue; // an end bound to no object joins nothing
            if (asked.contains(a))
                fAt[a].append({id, b, true});
            if (asked.contains(b) && b != a)
                fAt[b].append({id, a, false});
        }
    }

private:
    static constexpr int kLookupsBeforeWhole = 50000;

    void ReadWhole()
    {
        fAt.clear();
        fWhole = true;
        QSqlQuery q = fC.Db.Exec(NetworkSql::kNetworkPipes, {fModel, fNetwork});
        while (q.next()) {
            const int id = q.value(0).toInt(), a = q.value(1).toInt(), b = q.value(2).toInt();
            if (a == 0 || b == 0)
                continue;
            fAt[a].append({id, b, true});
            if (b != a)
                fAt[b].append({id, a, false});
        }
    }

    TCallContext& fC;
    int fModel, fNetwork;
    QHash<int, QList<TLink>> fAt;
    bool fWhole = false;
    int fLookups = 0;
};

// What the closing valves cut off beyond the area between them: every pipe and object of the
// network that the sources reached before and no longer reach with those valves shut, that is
// everything they alone feed; added to the area in id order (the valves themselves bound it).
// The sources feed along the pipes that start at them; a valve shut already stops the water
// before and after, another source ends a walk. Only what lies next to the closing valves is
// walked: the parts of the network the valves divide it into, each walked against the pipes'
// direction to a source first, which a fed part meets after a few steps; a part that meets
// none is walked whole, and it is what the valves cut off when the water reached it before.
void AddWhatTheValvesAloneFeed(TCallContext& c, const TPipeRow& pipe, const QSet<int>& closing, TValveArea& area)
{
    TNetworkLinks links(c, pipe.IdObject, pipe.Network);
    QSet<int> sources, shut;
    for (QSqlQuery q = c.Db.Exec(NetworkSql::kSources, {pipe.IdObject}); q.next();)
        sources.insert(q.value(0).toInt());
    for (QSqlQuery q = c.Db.Exec(NetworkSql::kShutValves, {pipe.IdObject}); q.next();)
        shut.insert(q.value(0).toInt());
    QHash<int, bool> roots;
    const auto isRoot = [&](int node) {
        if (!sources.contains(node))
            return false;
        if (const auto it = roots.constFind(node); it != roots.cend())
            return *it;
        const QList<TNetworkLinks::TLink> at = links.At(node);
        const bool root = std::any_of(at.cbegin(), at.cend(), [](const TNetworkLinks::TLink& l) { return l.FromHere; });
        roots.insert(node, root);
        return root;
    };
    // Where the water stops before the valves close (a shut valve, another source) and after.
    const auto stopsBefore = [&](int node) { return (shut.contains(node) || sources.contains(node)) && !isRoot(node); };
    const auto stopsAfter = [&](int node) { return closing.contains(node) ? !isRoot(node) : stopsBefore(node); };
    // The valves whose closing changes anything: not shut already, no source.
    QSet<int> valves;
    for (int v : closing)
        if (!stopsBefore(v) && !isRoot(v))
            valves.insert(v);

    // The parts of the network with the valves shut: the objects the water passes and the
    // stops that bound them; whether a source feeds it; whether the water reached it before.
    struct TPart
    {
        QSet<int> Inner, Edge;
        bool Fed = false;
        bool Reached = false;
    };
    QList<TPart> parts;
    QHash<int, qsizetype> partOf;
    QSet<int> fed; // objects a source is known to feed with the valves shut
    // Each step of a walk reads the pipes at all the objects it reached in one go.
    const auto walkPart = [&](int from) {
        TPart part;
        QList<int> level = {from};
        part.Inner.insert(from);
        while (!level.isEmpty()) {
            links.Fetch(level);
            QList<int> next;
            for (int node : std::as_const(level)) {
                part.Fed = part.Fed || isRoot(node);
                for (const TNetworkLinks::TLink& l : links.At(node)) {
                    if (stopsAfter(l.Other))
                        part.Edge.insert(l.Other);
                    else if (!part.Inner.contains(l.Other)) {
                        part.Inner.insert(l.Other);
                        next.append(l.Other);
                    }
                }
            }
            level = std::move(next);
        }
        for (int node : std::as_const(part.Inner))
            partOf.insert(node, parts.size());
        parts.append(std::move(part));
        return parts.size() - 1;
    };
    // Whether a source feeds the object (one the water passes) with the valves shut: upstream
    // first, then its whole part.
    const auto isFed = [&](int node) {
        if (fed.contains(node))
            return true;
        if (const auto it = partOf.constFind(node); it != partOf.cend())
            return parts[*it].Fed;
        QSet<int> seen = {node};
        QList<int> level = {node};
        while (!level.isEmpty()) {
            links.Fetch(level);
            QList<int> next;
            for (int at : std::as_const(level)) {
                if (isRoot(at) || fed.contains(at)) {
                    fed += seen;
                    return true;
                }
                for (const TNetworkLinks::TLink& l : links.At(at))
                    if (!l.FromHere && !seen.contains(l.Other) && !stopsAfter(l.Other)) {
                        seen.insert(l.Other);
                        next.append(l.Other);
                    }
            }
            level = std::move(next);
        }
        return parts[walkPart(node)].Fed;
    };
    const auto reachedAfter = [&](int stop) {
        const QList<TNetworkLinks::TLink> at = links.At(stop);
        return std::any_of(at.cbegin(), at.cend(),
            [&](const TNetworkLinks::TLink& l) { return !stopsAfter(l.Other) && isFed(l.Other); });
    };

    // The closing valves the water reached before: next to a fed part, or to a valve or a part
    // the water reached.
    QSet<int> reached;
    QList<int> queue;
    const auto reach = [&](int valve) {
        if (!reached.contains(valve)) {
            reached.insert(valve);
            queue.append(valve);
        }
    };
    QList<int> ordered(valves.cbegin(), valves.cend());
    std::sort(ordered.begin(), ordered.end());
    links.Fetch(ordered);
    for (int v : std::as_const(ordered))
        for (const TNetworkLinks::TLink& l : links.At(v))
            if (!stopsAfter(l.Other) && isFed(l.Other))
                reach(v);
    while (!queue.isEmpty()) {
        const int v = queue.takeFirst();
        for (const TNetworkLinks::TLink& l : links.At(v)) {
            if (valves.contains(l.Other)) {
                reach(l.Other);
            } else if (!stopsAfter(l.Other) && !isFed(l.Other)) {
                TPart& part = parts[partOf.value(l.Other)];
                if (part.Reached)
                    continue;
                part.Reached = true;
                for (int edge : std::as_const(part.Edge))
                    if (valves.contains(edge))
                        reach(edge);
            }
        }
    }

    // What the water reached before and does not now.
    QSet<int> pipes, nodes;
    const auto cutStop = [&](int stop) {
        if (!closing.contains(stop) && !reachedAfter(stop))
            nodes.insert(stop);
    };
    for (const TPart& part : std::as_const(parts)) {
        if (!part.Reached || part.Fed)
            continue;
        nodes += part.Inner;
        for (int node : part.Inner)
            for (const TNetworkLinks::TLink& l : links.At(node))
                pipes.insert(l.Pipe);
        for (int edge : part.Edge)
            cutStop(edge);
    }
    for (int v : std::as_const(reached))
        for (const TNetworkLinks::TLink& l : links.At(v)) {
            if (!stopsAfter(l.Other) && isFed(l.Other))
                continue;
            pipes.insert(l.Pipe);
            if (stopsAfter(l.Other))
                cutStop(l.Other);
        }
    nodes -= closing;
    const auto add = [](QList<int>& list, const QSet<int>& cut) {
        const QSet<int> had(list.cbegin(), list.cend());
        QList<int> more;
        for (int id : cut)
            if (!had.contains(id))
                more.append(id);
        std::sort(more.begin(), more.end());
        list += more;
    };
    add(area.Pipes, pipes);
    add(area.Nodes, nodes);
}

struct TValveInfo
{
    int Id = 0;
    int Chamber = 0;
    bool Supply = true;
    bool Return = true;
    QJsonObject Json; // Id, IdTK, TKCap, Caption, Cod
};

std::optional<TValveInfo> ValveInfo(TCallContext& c, int id, int model)
{
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("SELECT v.Id, COALESCE(p.IdTKam, 0), COALESCE(p.Pod, 1), COALESCE(p.Obr, 1), "
                       "COALESCE(NULLIF(v.Cap, ''), v.Cod), v.Cod, COALESCE(NULLIF(k.Cap, ''), k.Cod, '') FROM "
                       "scheme_rows v LEFT JOIN valve_params p ON p.IdValve = v.Id "
                       "LEFT JOIN scheme_rows k ON k.Id = p.IdTKam WHERE v.Id = ? AND v.IdObject = ? AND v.Tip = 10"),
        {id, model});
    if (!q.next())
        return std::nullopt;
    TValveInfo v;
    v.Id = id;
    v.Chamber = q.value(1).toInt();
    v.Supply = q.value(2).toBool();
    v.Return = q.value(3).toBool();
    v.Json = QJsonObject {{QStringLiteral("Id"), id}, {QStringLiteral("IdTK"), v.Chamber},
        {QStringLiteral("TKCap"), q.value(6).toString()}, {QStringLiteral("Caption"), q.value(4).toString()},
        {QStringLiteral("Cod"), q.value(5).toString()}};
    return v;
}

// The valve ids of "ZadsP" or "ZadsO" of the client's text.
QList<int> GivenValves(const QJsonObject& json, const QString& name)
{
    QList<int> ids;
    for (const QJsonValue& e : json.value(name).toArray())
        if (const int id = e.toObject().value(QStringLiteral("Id")).toInt(); id > 0)
            ids.append(id);
    return ids;
}

// The buildings of the area with their category, residents and loads (Mcal/h); false when a
// building's residents are not a number.
bool AreaBuildings(TCallContext& c, const QList<int>& nodes, int model, QJsonArray& out)
{
    // Two reads for the whole area, each by the ids listed: an area cut off may hold thousands
    // of buildings.
    const QString ids = NetworkSql::IdsJson(nodes);
    struct TBuilding
    {
        int Tip = 0;
        QString Caption;
        int Category = 3;
        QString People;
    };
    QHash<int, TBuilding> buildings;
    for (QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT r.Id, r.Tip, COALESCE(NULLIF(r.Cap, ''), r.Cod), "
                                                "COALESCE(pc.Category, 3), COALESCE(b.KolChel, '') FROM json_each(?) "
                                                "CROSS JOIN scheme_rows r ON r.Id = json_each.value "
                                                "LEFT JOIN potr_category pc ON pc.IdPotr = r.Id "
                                                "LEFT JOIN buildings b ON r.IdAddress > 0 AND b.IdAddr = r.IdAddress "
                                                "WHERE r.IdObject = ? AND r.Tip = 1"),
             {ids, model});
         q.next();)
        buildings.insert(q.value(0).toInt(),
            {q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt(), q.value(4).toString().trimmed()});
    // Heating: dependent and independent; ventilation: both kinds; the rest hot water.
    QHash<int, std::array<double, 3>> loads;
    for (QSqlQuery q =
             c.Db.Exec(QStringLiteral("SELECT IdPotr, COALESCE(SUM(CASE WHEN SysType IN (1, 9) THEN Nagr END), "
                                      "0), COALESCE(SUM(CASE WHEN SysType IN (6, 7) THEN Nagr END), 0), "
                                      "COALESCE(SUM(CASE WHEN SysType NOT IN (1, 9, 6, 7) THEN Nagr END), 0) "
                                      "FROM potr_systems WHERE IdPotr IN (SELECT value FROM json_each(?)) "
                                      "GROUP BY IdPotr"),
                 {ids});
         q.next();)
        loads.insert(q.value(0).toInt(), {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    for (int id : nodes) {
        const auto b = buildings.constFind(id);
        if (b == buildings.cend())
            continue;
        bool ok = true;
        const int residents = b->People.isEmpty() ? 0 : b->People.toInt(&ok);
        if (!ok)
            return false;
        const auto [otop, vent, gvs] = loads.value(id, {0, 0, 0});
        out.append(QJsonObject {{QStringLiteral("Id"), id}, {QStringLiteral("Tip"), b->Tip},
            {QStringLiteral("Caption"), b->Caption}, {QStringLiteral("Category"), b->Category},
            {QStringLiteral("People"), residents}, {QStringLiteral("OtopR"), otop}, {QStringLiteral("GVSR"), gvs},
            {QStringLiteral("VentR"), vent}, {QStringLiteral("OtopT"), otop}, {QStringLiteral("GVST"), gvs},
            {QStringLiteral("VentT"), vent}});
    }
    return true;
}

void PrepareValveArea(TCallContext& c, const TValveArea& area, int model)
{
    TArea plain;
    plain.Pipes = area.Pipes;
    plain.Nodes = area.Nodes;
    PrepareArea(c, plain, model);
}

// CommunTasks(var pipe, var network, var source, start node, var Tnv, var text, mode): mode 0
// closes the valves nearest to the damaged pipe, mode 1 the valves the text lists.
TRemoteValue CommunTasks(TCallContext& c)
{
    c.RequireUser();
    const int mode = c.Int(6);
    if (mode != 0 && mode != 1)
        throw EHandlerError(QStringLiteral("CommunTasks: неизвестный режим %1").arg(mode));
    const int network = c.Int(1);
    const std::optional<TPipeRow> pipe = PipeRow(c, c.Int(0));
    if (!pipe || pipe->Network != network)
        return -4;
    // The accident is registered under the source, whose summary lists the accidents on the
    // pipes it feeds: a pipe another source feeds is of no network of this one.
    if (!SourceFeedsPipe(c.Db, pipe->IdObject, pipe->Id, c.Int(2)))
        return -1;
    if (mode == 0)
        NodeId(c.Str(3), c.Method);
    QList<int> givenP, givenO;
    if (mode == 1) {
        const QJsonDocument doc = QJsonDocument::fromJson(c.Str(5).toUtf8());
        if (!c.Str(5).trimmed().isEmpty() && !doc.isObject())
            throw EHandlerError(QStringLiteral("CommunTasks: список арматуры не является объектом JSON"));
        givenP = GivenValves(doc.object(), QStringLiteral("ZadsP"));
        givenO = GivenValves(doc.object(), QStringLiteral("ZadsO"));
    }
    const QSet<int> given(givenP.begin(), givenP.end());
    const QSet<int> givenAll = given + QSet<int>(givenO.begin(), givenO.end());
    TValveArea area = ValveBoundedArea(c, *pipe, [&](int valve) { return mode == 0 || givenAll.contains(valve); });

    QJsonObject json;
    QSqlQuery len =
        c.Db.Exec(QStringLiteral("SELECT COALESCE(DlinaP, 0) FROM section_params WHERE IdSection = ?"), {pipe->Id});
    json.insert(
        QStringLiteral("Pipe"), QJsonObject {{QStringLiteral("DlinaP"), len.next() ? len.value(0).toDouble() : 0.0}});

    // The closing valves by pipe, and the other valves of their chambers as candidates.
    QJsonArray zadsP, zadsO, candidates;
    QSet<QPair<int, bool>> used;
    QSet<int> chambers;
    const auto use = [&](const TValveInfo& v, bool supply) {
        (supply ? zadsP : zadsO).append(v.Json);
        used.insert({v.Id, supply});
        if (v.Chamber > 0)
            chambers.insert(v.Chamber);
    };
    if (mode == 0) {
        for (int id : area.Valves)
            if (const std::optional<TValveInfo> v = ValveInfo(c, id, pipe->IdObject)) {
                if (v->Supply)
                    use(*v, true);
                if (v->Return)
                    use(*v, false);
            }
    } else {
        // The user's choice stands, in its order, whether or not a valve bounds the area.
        for (const bool supply : {true, false})
            for (int id : supply ? givenP : givenO)
                if (const std::optional<TValveInfo> v = ValveInfo(c, id, pipe->IdObject))
                    use(*v, supply);
    }
    QList<int> sortedChambers(chambers.begin(), chambers.end());
    std::sort(sortedChambers.begin(), sortedChambers.end());
    for (int chamber : sortedChambers) {
        QSqlQuery q =
            c.Db.Exec(QStringLiteral("SELECT IdValve FROM valve_params WHERE IdTKam = ? ORDER BY IdValve"), {chamber});
        while (q.next()) {
            const std::optional<TValveInfo> v = ValveInfo(c, q.value(0).toInt(), pipe->IdObject);
            if (!v)
                continue;
            for (const bool supply : {true, false}) {
                if (!(supply ? v->Supply : v->Return) || used.contains({v->Id, supply}))
                    continue;
                QJsonObject o = v->Json;
                o.insert(QStringLiteral("IsPod"), supply);
                candidates.append(o);
            }
        }
    }
    if (!zadsP.isEmpty())
        json.insert(QStringLiteral("ZadsP"), zadsP);
    if (!zadsO.isEmpty())
        json.insert(QStringLiteral("ZadsO"), zadsO);
    if (!candidates.isEmpty())
        json.insert(QStringLiteral("ArmForUse"), candidates);
    const auto answer = [&](int result) {
        c.SetRef(5, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
        return result;
    };
    if (zadsP.isEmpty() && zadsO.isEmpty())
        return answer(-2);
    if (area.ReachesSource)
        return answer(-3);
    // The regime of the network is known for outdoor temperatures a town meets.
    const double tnv = c.Args.value(4).ToDouble();
    if (!std::isfinite(tnv) || tnv < -70 || tnv > 50)
        return answer(-5);
    QSet<int> closing;
    for (const QJsonArray& zads : {zadsP, zadsO})
        for (const QJsonValue& z : zads)
            closing.insert(z.toObject().value(QStringLiteral("Id")).toInt());
    AddWhatTheValvesAloneFeed(c, *pipe, closing, area);
    QJsonArray potr;
    if (!AreaBuildings(c, area.Nodes, pipe->IdObject, potr))
        return answer(-6);
    json.insert(QStringLiteral("Potr"), potr);
    PrepareValveArea(c, area, pipe->IdObject);
    return answer(0);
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
    t.Add(QStringLiteral("DoQuery"), {kCodeSection}, DoQueryArgs(), WritesModelRows(SectionRowsGate), SectionRows,
        QStringLiteral(
            "a pipe's section row in `dspUchastki`: kind 0 the end binding with the lengths and the channel, "
            "kinds 10 to 12 the passport with the diameters and the end objects' names, `section_params` in "
            "`dspUchInfo` and `dspPotrInfo`"));
    for (int code : kDiamKinds)
        t.Add(QStringLiteral("GetUchParams"), {code}, UchParamsArgs(), Reads(), PipeParams,
            QStringLiteral("a pipe's network, diameters (10 inner, 11 nominal, 12 outer), lengths and repair date"));

    const QList<TParamSpec> pathArgs = {InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::WideString),
        InOrRef(T::WideString), InOrRef(T::WideString), In(T::Int32)};
    t.Add(QStringLiteral("GetUchPath"), {1}, pathArgs, Reads(), GetUchPath,
        QStringLiteral("mode 1: the part of the network cut off at a node, in `dspSpisok` (`Tip`, `Id`)"));
    for (int mode : {0, 100})
        t.Add(QStringLiteral("GetUchPath"), {mode}, pathArgs, Reads(), RoutePath,
            QStringLiteral("modes 0 and 100 (wastewater): the pipe ids of the route through the listed objects, "
                           "comma-separated"));
    t.Add(QStringLiteral("CommunTasks"),
        {InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), InOrRef(T::WideString), InOrRef(T::Double),
            InOrRef(T::WideString), In(T::Int32)},
        Reads(), CommunTasks,
        QStringLiteral("the accident collection: mode 0 closes the valves nearest to the pipe, mode 1 the listed "
                       "ones; the cut-off area in `dspSpisok`, the text with `Pipe`, `ZadsP`, `ZadsO`, `ArmForUse`, "
                       "`Potr`; -1 the source does not feed the pipe, -2 no valve, -3 a path to a source past no "
                       "valve, -4 not a pipe of the network, -5 no regime at that temperature, -6 a building's "
                       "residents unreadable"));
}
