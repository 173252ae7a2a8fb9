// The piezometric graph (the client's pezo/graph):
//   PezoCods(var source, var network, kind): the points a graph may start or end at, in
//     dspSpisok, over the part of the network type that the source reaches through its pipes
//     (not past another source). Kind 1: the source and the other objects that are not
//     consumers ("Nusel" and the start node's caption fields "SchemID_NU", "Cod_NU",
//     "ShortCap_NU", "Number_NU", "Block_NU", "Structure_NU", "VvodNumber_NU"); kind 2: the
//     consumers, one row per heat-use system of a heat network with the system's prefix before
//     the consumer's id ("zav_12", "gvspar_12" …) and the consumer in the start caption fields,
//     else the consumer's id with the "_KU" caption fields; kind 3: the model's sources that
//     feed a pipe of the network type ("Id", "Cod"). A source id below 1 lists nothing.
//   Pezometr(var source, var network, mode, ids): one row per point of the route in dspSpisok:
//     between each two neighbouring points of ids (decimal ids, an end code of PezoCods kind 2
//     standing for its consumer) the shortest chain of pipes of the network whose lines the
//     mode takes (0 supply and return, 1 supply or return, 2 supply, 3 return). Fields: "Cod",
//     "Id2D" (the pipe to the next point), the segment's "DlinaP", "DlinaO", "DiamP", "DiamO",
//     "RashodP", "RashodO", "PoteriP", "PoteriO" (the last point's 0), the point's "Geo",
//     "Visota" and its calculated heads "NaporP", "NaporO" (absolute, m; 0 before a run). No
//     rows when a point is not joined to the next. ids are checked strictly, every point read
//     through the gate, all of one model.
// The wastewater profile asks the same with kinds 10, 20, 30 (the lists of kinds 1, 2, 3, the
// end points never by heat-use system) and mode 100: every pipe of the network joins the
// route; per point "Cod", "Id2D", the point's "Geo" and "Glubina" (the depth of the crown of
// the pipe that leaves it, the last point's of the pipe that reaches it: the well's depth less
// the diameter; 0 where no depth is known), the leaving segment's "Dlina", "Diam" (inner, else
// nominal) and "HD" from the source's last run; the last point has no "Dlina" and keeps the
// diameter and fill of the pipe that reaches it, so that its water is drawn as that pipe's.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/CalcShared.h"
#include "handlers/Handlers.h"
#include "handlers/PipeGraph.h"
#include "storage/Storage.h"

#include "calc/Traversal.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

using T = TValueType;

constexpr int kStartPoints = 1;
constexpr int kEndPoints = 2;
constexpr int kSources = 3;
// The wastewater profile's list kinds are these times ten, its build mode this.
constexpr int kDrainListFactor = 10;
constexpr int kDrainMode = 100;

// The end codes of a consumer's heat-use systems by the stored system type. The result tables
// name the same systems by other prefixes ("Zav", "GVSpar" …): the graph keeps its own.
struct TPezoSystem
{
    int SysType;
    const char* Prefix;
};
constexpr TPezoSystem kPezoSystems[] = {
    {1, "zav_"},
    {9, "nso_"},
    {2, "gvspar_"},
    {3, "gvs2sm_"},
    {4, "gvssp_"},
    {5, "gvsel_"},
    {10, "gvs1p_"},
    {6, "vnv_"},
    {7, "vvv_"},
};

bool KnownPrefix(const QString& prefix)
{
    if (prefix == QLatin1String("gvsot_"))
        return true; // the open hot-water kind, which this stand-in stores under another type
    for (const TPezoSystem& s : kPezoSystems)
        if (prefix == QLatin1String(s.Prefix))
            return true;
    return false;
}

const QStringList kCaptionParts = {QStringLiteral("Cod"), QStringLiteral("ShortCap"), QStringLiteral("Number"),
    QStringLiteral("Block"), QStringLiteral("Structure"), QStringLiteral("VvodNumber")};

// The caption fields of one end ("NU" or "KU").
void AddCaptionFields(QList<TFieldDef>& fields, const QString& end)
{
    fields.append(TFieldDef {QStringLiteral("SchemID_") + end, T::Int32, 0, false});
    for (const QString& f : kCaptionParts)
        fields.append(TFieldDef {f + QLatin1Char('_') + end, T::WideString, 0, false});
}

// The object's caption values in the order of AddCaptionFields; empty when there is none.
TRow CaptionValues(TStorage& db, int id)
{
    QSqlQuery q = db.Exec(
        QStringLiteral("SELECT Id, Cod, ShortCap, Number, Block, Structure, VvodNumber FROM scheme_rows WHERE Id = ?"),
        {id});
    TRow r;
    if (q.next())
        for (int i = 0; i < 7; ++i)
            r.append(i == 0 ? QVariant(q.value(i).toInt()) : QVariant(q.value(i).toString()));
    return r;
}

TRow Blank()
{
    return TRow {0, QString(), QString(), QString(), QString(), QString(), QString()};
}

int NetworkKind(TCallContext& c, int network)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdBase FROM network_types WHERE Id = ?"), {network});
    if (!q.next())
        throw EHandlerError(QStringLiteral("%1: тип сети %2 не найден").arg(c.Method).arg(network));
    return q.value(0).toInt();
}

// The objects the source reaches over the network's pipes, the source first, in the order reached.
QList<int> Reached(TCallContext& c, const TSchemeRowRef& source, int network)
{
    QList<calc::TEdge> edges;
    QSet<int> stops;
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Id, abs(Nusel), abs(Kusel) FROM scheme_rows WHERE Tip = 2 AND "
                                           "IdObject = ? AND IdNetwork = ?"),
        {source.Model, network});
    QSet<int> pipes;
    while (q.next()) {
        edges.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
        pipes.insert(q.value(0).toInt());
    }
    QSqlQuery s =
        c.Db.Exec(QStringLiteral("SELECT Id, Tip FROM scheme_rows WHERE IdObject = ? AND Tip IN (71, 72, 73, 74, 102)"),
            {source.Model});
    while (s.next())
        if (s.value(0).toInt() != source.Id)
            stops.insert(s.value(0).toInt());
    QList<int> r = {source.Id};
    for (int id : calc::Reach(source.Id, edges, stops).Order)
        if (!pipes.contains(id) && !stops.contains(id))
            r.append(id);
    return r;
}

// PezoCods(var source, var network, kind).
TRemoteValue PezoCods(TCallContext& c)
{
    c.RequireUser();
    const int network = c.Int(1);
    const bool drain = c.Int(2) >= kDrainListFactor && c.Int(2) % kDrainListFactor == 0;
    const int kind = drain ? c.Int(2) / kDrainListFactor : c.Int(2);
    c.SetRef(0, c.Int(0));
    c.SetRef(1, network);
    const int netKind = NetworkKind(c, network);
    TDataPacket rows;
    if (kind == kSources) {
        rows.Fields = {TFieldDef {QStringLiteral("Id"), T::Int32, 0, false},
            TFieldDef {QStringLiteral("Cod"), T::WideString, 0, false}};
    } else if (kind == kStartPoints) {
        rows.Fields = {TFieldDef {QStringLiteral("Nusel"), T::WideString, 0, false}};
        AddCaptionFields(rows.Fields, QStringLiteral("NU"));
    } else if (kind == kEndPoints) {
        rows.Fields = {TFieldDef {QStringLiteral("Kusel"), T::WideString, 0, false}};
        AddCaptionFields(rows.Fields, QStringLiteral("NU"));
        AddCaptionFields(rows.Fields, QStringLiteral("KU"));
    } else {
        throw EHandlerError(QStringLiteral("PezoCods: неизвестный вид списка %1").arg(c.Int(2)));
    }
    if (c.Int(0) <= 0) {
        c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
        return {};
    }
    const std::optional<TSchemeRowRef> source = GateReadRow(c, c.Int(0));
    if (!source || !SchemTip::IsSource(source->Tip))
        throw EHandlerError(QStringLiteral("PezoCods: источник %1 не найден").arg(c.Int(0)));

    if (kind == kSources) {
        QSqlQuery q = c.Db.Exec(
            QStringLiteral("SELECT s.Id, s.Cod FROM scheme_rows s WHERE s.IdObject = ? AND s.Tip IN (71, 72, 73, 74, "
                           "102) AND EXISTS (SELECT 1 FROM scheme_rows p WHERE p.IdObject = s.IdObject AND p.Tip = 2 "
                           "AND p.IdNetwork = ? AND (abs(p.Nusel) = s.Id OR abs(p.Kusel) = s.Id)) ORDER BY s.Id"),
            {source->Model, network});
        while (q.next())
            rows.Rows.append(TRow {q.value(0).toInt(), q.value(1).toString()});
    } else {
        const bool heat = !drain && (netKind == 0 || netKind == 1);
        for (int id : Reached(c, *source, network)) {
            const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
            if (!row)
                continue;
            const TRow caption = CaptionValues(c.Db, id);
            const bool consumer = row->Tip == SchemTip::Potreb;
            if (kind == kStartPoints && !consumer) {
                rows.Rows.append(TRow {QString::number(id)} + caption);
            } else if (kind == kEndPoints && consumer) {
                QList<QString> prefixes;
                if (heat) {
                    QSqlQuery s = c.Db.Exec(
                        QStringLiteral("SELECT DISTINCT SysType FROM potr_systems WHERE IdPotr = ? ORDER BY SysType"),
                        {id});
                    while (s.next())
                        for (const TPezoSystem& k : kPezoSystems)
                            if (k.SysType == s.value(0).toInt())
                                prefixes.append(QLatin1String(k.Prefix));
                }
                if (prefixes.isEmpty())
                    rows.Rows.append(TRow {QString::number(id)} + Blank() + caption);
                for (const QString& p : std::as_const(prefixes))
                    rows.Rows.append(TRow {p + QString::number(id)} + caption + Blank());
            }
        }
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// The ids of a route text: decimal ids, or a system's end code standing for its consumer.
std::optional<QList<int>> RoutePoints(const QString& text)
{
    static const QRegularExpression kCode(QStringLiteral("^(?:([a-z0-9]+_))?([1-9][0-9]{0,9})$"));
    QList<int> r;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& part : parts) {
        const QRegularExpressionMatch m = kCode.match(part);
        if (!m.hasMatch())
            return std::nullopt;
        if (m.capturedLength(1) > 0 && !KnownPrefix(m.captured(1)))
            return std::nullopt;
        bool ok = false;
        const int id = m.captured(2).toInt(&ok);
        if (!ok)
            return std::nullopt;
        r.append(id);
    }
    return r;
}

struct TSegment
{
    double DlinaP = 0, DlinaO = 0, DiamP = 0, DiamO = 0, RashodP = 0, RashodO = 0, PoteriP = 0, PoteriO = 0;
};

// The lengths and diameters of every pipe of the model's network (the inner ones, else the
// nominal; a return line without its own the supply line's) and their flows and losses from the
// last run, read by two set queries: a route over a town reads thousands of pipes.
QHash<int, TSegment> PipeSegments(TStorage& db, int model, int network, int source)
{
    QHash<int, TSegment> r;
    QSqlQuery q = db.Exec(QStringLiteral("SELECT s.IdSection, s.DlinaP, s.DlinaO, s.DiamV_P, s.DiamU_P, s.DiamV_O, "
                                         "s.DiamU_O FROM section_params s JOIN scheme_rows p INDEXED BY "
                                         "scheme_rows_network_pipe_ends ON p.Id = s.IdSection "
                                         "WHERE p.Tip = 2 AND p.IdObject = ? AND p.IdNetwork = ?"),
        {model, network});
    while (q.next()) {
        const auto n = [&](int i) { return q.value(i + 1).toDouble(); };
        TSegment& s = r[q.value(0).toInt()];
        s.DlinaP = n(0);
        s.DlinaO = n(1) > 0 ? n(1) : n(0);
        s.DiamP = n(2) > 0 ? n(2) : n(3);
        s.DiamO = n(4) > 0 ? n(4) : (n(5) > 0 ? n(5) : s.DiamP);
    }
    // A pipe two sources of the network reached has a row of each run: the one every window
    // shows comes first and is the one kept.
    QSqlQuery f =
        db.Exec(QStringLiteral("SELECT c.IdElem, c.RashodP, c.RashodO, c.PoteriP, c.PoteriO FROM calc_pipes c "
                               "JOIN scheme_rows p INDEXED BY scheme_rows_network_pipe_ends ON p.Id = c.IdElem "
                               "WHERE p.Tip = 2 AND p.IdObject = ? AND p.IdNetwork = ? AND c.IdNetwork = ? ORDER BY ") +
                ResultPairOrder(QStringLiteral("c"), source),
            {model, network, network});
    QSet<int> taken;
    while (f.next()) {
        if (taken.contains(f.value(0).toInt()))
            continue;
        taken.insert(f.value(0).toInt());
        TSegment& s = r[f.value(0).toInt()];
        s.RashodP = std::abs(f.value(1).toDouble());
        s.RashodO = std::abs(f.value(2).toDouble());
        s.PoteriP = std::abs(f.value(3).toDouble());
        s.PoteriO = std::abs(f.value(4).toDouble());
    }
    return r;
}

bool TakesPipe(int mode, const TSegment& s)
{
    const bool supply = s.DiamP > 0, ret = s.DiamO > 0;
    switch (mode) {
    case 0:
        return supply && ret;
    case 2:
        return supply;
    case 3:
        return ret;
    default:
        return supply || ret;
    }
}

// The route's objects and the pipe that leaves each one: the shortest chain between each two
// neighbouring points; false when one is not joined to the next.
bool RouteChain(const TPipeGraph& graph, const QList<int>& points, QList<int>& nodes, QList<int>& pipes)
{
    nodes = {points.first()};
    pipes.clear();
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (points.at(i) == nodes.last())
            continue;
        const QList<int> chain = ShortestChain(graph, nodes.last(), points.at(i));
        if (chain.isEmpty())
            return false;
        for (int pipe : chain) {
            int next = 0;
            for (const auto& [p, other] : graph.value(nodes.last()))
                if (p == pipe)
                    next = other;
            pipes.append(pipe);
            nodes.append(next);
        }
    }
    return true;
}

// The route's points read through the gate, all of one model; the model.
int RouteModel(TCallContext& c, const QList<int>& points)
{
    int model = 0;
    for (int id : points) {
        const std::optional<TSchemeRowRef> row = GateReadRow(c, id);
        if (!row || (model != 0 && row->Model != model))
            throw EHandlerError(QStringLiteral("Pezometr: точка %1 не найдена").arg(id));
        model = row->Model;
    }
    return model;
}

QList<int> CheckedRoute(TCallContext& c)
{
    const std::optional<QList<int>> points = RoutePoints(c.Str(3));
    if (!points || points->isEmpty())
        throw EHandlerError(QStringLiteral("Pezometr: неверный список точек \"%1\"").arg(c.Str(3).left(200)));
    return *points;
}

// Pezometr(var source, var network, 100, ids): the wastewater profile.
TRemoteValue DrainProfile(TCallContext& c)
{
    const int source = c.Int(0);
    const int network = c.Int(1);
    NetworkKind(c, network);
    const QList<int> points = CheckedRoute(c);
    const int model = RouteModel(c, points);
    QList<int> nodes, pipes;
    const bool joined = RouteChain(PipeGraph(c.Db, model, network), points, nodes, pipes);

    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("Cod"), T::WideString, 0, false},
        TFieldDef {QStringLiteral("Id2D"), T::Int32, 0, false}};
    for (const char* f : {"HD", "Glubina", "Geo", "Dlina", "Diam"})
        rows.Fields.append(TFieldDef {QLatin1String(f), T::Double, 0, false});
    if (joined && nodes.size() > 1) {
        const auto diameter = [&](int pipe) {
            QSqlQuery q = c.Db.Exec(
                QStringLiteral("SELECT DiamV_P, DiamU_P, DlinaP FROM section_params WHERE IdSection = ?"), {pipe});
            if (!q.next())
                return std::pair<double, double> {0, 0};
            const double inner = q.value(0).toDouble();
            return std::pair<double, double> {inner > 0 ? inner : q.value(1).toDouble(), q.value(2).toDouble()};
        };
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const int id = nodes[i];
            const int pipe = i < pipes.size() ? pipes[i] : 0;
            const int along = pipe ? pipe : (i > 0 ? pipes[i - 1] : 0);
            auto [diam, length] = along ? diameter(along) : std::pair<double, double> {0, 0};
            if (!pipe)
                length = 0;
            double hd = 0;
            if (along) {
                QSqlQuery h = c.Db.Exec(
                    QStringLiteral("SELECT p.HD FROM calc_pipes p WHERE p.IdElem = ? AND p.IdNetwork = ? ORDER BY ") +
                        ResultPairOrder(QStringLiteral("p"), source) + QStringLiteral(" LIMIT 1"),
                    {along, network});
                if (h.next())
                    hd = h.value(0).toDouble();
            }
            QSqlQuery o =
                c.Db.Exec(QStringLiteral("SELECT r.Cod, r.Geo, COALESCE(e.Glubina, 0) FROM scheme_rows r LEFT "
                                         "JOIN equip_params e ON e.IdElem = r.Id WHERE r.Id = ?"),
                    {id});
            QString cod = QString::number(id);
            double geo = 0, depth = 0;
            if (o.next()) {
                if (!o.value(0).toString().trimmed().isEmpty())
                    cod = o.value(0).toString();
                geo = o.value(1).toDouble();
                depth = o.value(2).toDouble();
            }
            // The crown lies the pipe's diameter above the invert the well's depth gives.
            const double glubina = depth > 0 ? std::max(0.0, depth - diam / 1000) : 0;
            rows.Rows.append(TRow {cod, pipe, hd, glubina, geo, length, diam});
        }
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// Pezometr(var source, var network, mode, ids).
TRemoteValue Pezometr(TCallContext& c)
{
    c.RequireUser();
    const int source = c.Int(0);
    const int network = c.Int(1);
    const int mode = c.Int(2);
    c.SetRef(0, source);
    c.SetRef(1, network);
    if (mode == kDrainMode)
        return DrainProfile(c);
    if (mode < 0 || mode > 3)
        throw EHandlerError(QStringLiteral("Pezometr: неизвестный способ построения %1").arg(mode));
    NetworkKind(c, network);
    const QList<int> points = CheckedRoute(c);
    const int model = RouteModel(c, points);

    // The graph of the pipes the mode takes.
    const TPipeGraph all = PipeGraph(c.Db, model, network);
    const QHash<int, TSegment> segments = PipeSegments(c.Db, model, network, source);
    TPipeGraph graph;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        for (const auto& [pipe, other] : it.value())
            if (TakesPipe(mode, segments.value(pipe)))
                graph[it.key()].append({pipe, other});
    QList<int> nodes, pipes;
    const bool joined = RouteChain(graph, points, nodes, pipes);

    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("Cod"), T::WideString, 0, false},
        TFieldDef {QStringLiteral("Id2D"), T::Int32, 0, false}};
    for (const char* f : {"RashodP", "RashodO", "PoteriP", "PoteriO", "DlinaP", "DlinaO", "DiamP", "DiamO", "Geo",
             "Visota", "NaporP", "NaporO"})
        rows.Fields.append(TFieldDef {QLatin1String(f), T::Double, 0, false});
    if (joined && nodes.size() > 1) {
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const int id = nodes[i];
            const int pipe = i < pipes.size() ? pipes[i] : 0;
            const TSegment s = pipe ? segments.value(pipe) : TSegment {};
            QSqlQuery o = c.Db.Exec(QStringLiteral("SELECT Cod, Geo, Visota FROM scheme_rows WHERE Id = ?"), {id});
            QString cod = QString::number(id);
            double geo = 0, visota = 0;
            if (o.next()) {
                if (!o.value(0).toString().trimmed().isEmpty())
                    cod = o.value(0).toString();
                geo = o.value(1).toDouble();
                visota = o.value(2).toDouble();
            }
            double naporP = 0, naporO = 0;
            QSqlQuery h = c.Db.Exec(
                QStringLiteral("SELECT n.NaporP, n.NaporO FROM calc_nodes n WHERE n.IdElem = ? AND n.IdNetwork = ? "
                               "ORDER BY ") +
                    ResultPairOrder(QStringLiteral("n"), source) + QStringLiteral(" LIMIT 1"),
                {id, network});
            if (h.next()) {
                naporP = h.value(0).toDouble();
                naporO = h.value(1).toDouble();
            }
            rows.Rows.append(TRow {cod, pipe, s.RashodP, s.RashodO, s.PoteriP, s.PoteriO, s.DlinaP, s.DlinaO, s.DiamP,
                s.DiamO, geo, visota, naporP, naporO});
        }
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

} // namespace

// The client calls these through src/pezo/graph/PezoCalls.h.
void RegisterPezoHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("PezoCods"), {Ref(T::Int32), Ref(T::Int32), In(T::Int32)}, Reads(), PezoCods,
        QStringLiteral("(var source, var network, kind) the graph's points in `dspSpisok`: 1 start points (`Nusel`), "
                       "2 end points and consumers' systems (`Kusel`), each with the caption fields; 3 the sources "
                       "(`Id`, `Cod`); 10, 20, 30 the same lists for the wastewater profile, no systems"));
    t.Add(QStringLiteral("Pezometr"), {Ref(T::Int32), Ref(T::Int32), In(T::Int32), In(T::WideString)}, Reads(),
        Pezometr,
        QStringLiteral("(var source, var network, mode, ids) one row per point of the route through the listed points "
                       "in `dspSpisok`: the segments' lengths, diameters, flows and losses, the points' ground, "
                       "building height and calculated heads; mode 100 the wastewater profile (`Cod`, `Id2D`, `HD`, "
                       "`Glubina`, `Geo`, `Dlina`, `Diam`)"));
}
