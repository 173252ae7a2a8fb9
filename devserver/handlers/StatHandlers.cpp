// The summary figures of the scheme window "Параметры схемы":
//   Stat(var network, var source, 0, code) with code 10 to 20: the connected load (Mcal/h) and
//     the number of consumers of one kind of heat-use system, one row in dspDop ("Nagr",
//     "Kol"): 19 independent heating, 10 dependent heating on an elevator, 11 dependent direct,
//     12 parallel hot water, 13 two-stage mixed, 15 two-stage serial, 16 open hot water, 17 and
//     18 the ventilation kinds, 20 cold water;
//   Stat(var network, var source, var diameter kind, 1): the pipe lengths by diameter in
//     dspDop ("Diam" mm, "Dlina" m), ascending, the diameter inner (0), nominal (1) or outer (2);
//   Stat(var network, var source, 0, code) with code 101 to 112: how many elements of a kind,
//     the answer: 101 consumers, 102 pipes, 103 chambers, 104 nodes, 107 sources, 108 valves,
//     109 regulators, 110 washers, 111 jumpers, 112 meters (105 and 106 count nothing);
//   Stat(var network, var source, 0, 200): the pipes the source reaches, for the heat-loss run
//     with flows (answered with the calculation, SourcePipeVolumes).
// Over the session's model and the network type (all types for 0 or below). A source above 0
// narrows the figures to what its pipes reach; below 0 to what the sources it reaches (its
// child sources) reach in turn; 0 counts the whole network.

#include "handlers/Handlers.h"

#include "calc/Traversal.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QMap>
#include <QSet>

#include <optional>

namespace {

using T = TValueType;

struct TScope
{
    int Model = 0;
    int Network = 0;
    std::optional<QSet<int>> Ids; // none: everything of the network
};

QString NetworkCond(const TScope& s, QVariantList& params, const QString& alias)
{
    params << s.Model;
    QString w = alias + QStringLiteral(".IdObject = ?");
    if (s.Network > 0) {
        w += QStringLiteral(" AND ") + alias + QStringLiteral(".IdNetwork = ?");
        params << s.Network;
    }
    return w;
}

TScope Scope(TCallContext& c)
{
    TScope s;
    s.Model = SessionModel(c);
    RequireModel(c, s.Model);
    s.Network = c.Int(0);
    const int source = c.Int(1);
    c.SetRef(0, s.Network);
    c.SetRef(1, source);
    if (source == 0)
        return s;
    QVariantList params;
    QList<calc::TEdge> edges;
    QSqlQuery pipes =
        c.Db.Exec(QStringLiteral("SELECT r.Id, abs(r.Nusel), abs(r.Kusel) FROM scheme_rows r WHERE r.Tip = %1 AND ")
                      .arg(SchemTip::Pipe) +
                NetworkCond(s, params, QStringLiteral("r")),
            params);
    while (pipes.next())
        edges.append({pipes.value(0).toInt(), pipes.value(1).toInt(), pipes.value(2).toInt()});
    const calc::TReach own = calc::Reach(std::abs(source), edges);
    QSet<int> ids = own.Objects + own.Edges;
    if (source < 0) {
        // What the child sources reach: every other source that this one reaches.
        QSet<int> children;
        for (int id : own.Objects) {
            QSqlQuery t = c.Db.Exec(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = ?"), {id});
            if (id != std::abs(source) && t.next() && SchemTip::IsSource(t.value(0).toInt()))
                children.insert(id);
        }
        ids.clear();
        for (int child : children) {
            const calc::TReach r = calc::Reach(child, edges, {}, true);
            ids += r.Objects + r.Edges;
        }
    }
    s.Ids = ids;
    return s;
}

bool InScope(const TScope& s, int id)
{
    return !s.Ids || s.Ids->contains(id);
}

TRemoteValue Load(TCallContext& c, const TScope& s, int code)
{
    // The request code: the stand-in's system type, and the connection where it tells two apart.
    struct TSys
    {
        int Code;
        int SysType;
        int Sposob; // -1: any
    };
    static const TSys systems[] = {{19, 9, -1}, {10, 1, 0}, {11, 1, 1}, {12, 2, -1}, {13, 3, -1}, {15, 4, -1},
        {16, 5, -1}, {17, 6, -1}, {18, 7, -1}, {20, 11, -1}};
    const TSys* sys = nullptr;
    for (const TSys& x : systems)
        if (x.Code == code)
            sys = &x;
    if (!sys)
        throw EHandlerError(QStringLiteral("Stat: неизвестный код %1").arg(code));
    QVariantList params {sys->SysType};
    QString sql = QStringLiteral("SELECT ps.IdPotr, ps.Nagr + ps.RNagr + ps.NagrGVS + ps.NagrGVS_R + ps.NagrO_R "
                                 "FROM potr_systems ps JOIN scheme_rows r ON r.Id = ps.IdPotr WHERE ps.SysType = ?");
    if (sys->Sposob >= 0) {
        sql += QStringLiteral(" AND ps.Sposob = ?");
        params << sys->Sposob;
    }
    sql += QStringLiteral(" AND ") + NetworkCond(s, params, QStringLiteral("r"));
    QSqlQuery q = c.Db.Exec(sql, params);
    double load = 0;
    QSet<int> consumers;
    while (q.next()) {
        if (!InScope(s, q.value(0).toInt()))
            continue;
        load += q.value(1).toDouble();
        consumers.insert(q.value(0).toInt());
    }
    TDataPacket rows;
    rows.Fields = {
        TFieldDef {QStringLiteral("Nagr"), T::Double, 0, false}, TFieldDef {QStringLiteral("Kol"), T::Int32, 0, false}};
    rows.Rows.append(TRow {load, int(consumers.size())});
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(rows));
    return {};
}

TRemoteValue Diameters(TCallContext& c, const TScope& s)
{
    static const char* const columns[] = {"DiamV_P", "DiamU_P", "DiamN_P"};
    const int kind = c.Int(2);
    if (kind < 0 || kind > 2)
        throw EHandlerError(QStringLiteral("Stat: неизвестный вид диаметра %1").arg(kind));
    c.SetRef(2, kind);
    QVariantList params;
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT r.Id, sp.%1, sp.DlinaP FROM scheme_rows r JOIN section_params sp ON "
                                           "sp.IdSection = r.Id WHERE r.Tip = %2 AND ")
                                .arg(QLatin1String(columns[kind]))
                                .arg(SchemTip::Pipe) +
            NetworkCond(s, params, QStringLiteral("r")),
        params);
    QMap<double, double> byDiam;
    while (q.next()) {
        if (InScope(s, q.value(0).toInt()))
            byDiam[q.value(1).toDouble()] += q.value(2).toDouble();
    }
    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("Diam"), T::Double, 0, false},
        TFieldDef {QStringLiteral("Dlina"), T::Double, 0, false}};
    for (auto it = byDiam.cbegin(); it != byDiam.cend(); ++it)
        rows.Rows.append(TRow {it.key(), it.value()});
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(rows));
    return {};
}

TRemoteValue Count(TCallContext& c, const TScope& s, int code)
{
    QList<int> tips;
    switch (code) {
    case 101:
        tips = {SchemTip::Potreb};
        break;
    case 102:
        tips = {SchemTip::Pipe};
        break;
    case 103:
        tips = {SchemTip::TKam};
        break;
    case 104:
        tips = {SchemTip::Usel};
        break;
    case 107:
        tips = {SchemTip::Kotel, SchemTip::CTP, SchemTip::PNS, SchemTip::Reservuar};
        break;
    case 108:
        tips = {SchemTip::Zadvizhka};
        break;
    case 109:
        tips = {SchemTip::Regul};
        break;
    case 110:
        tips = {SchemTip::Washer};
        break;
    case 111:
        tips = {SchemTip::Jumper};
        break;
    case 112:
        tips = {SchemTip::Meter};
        break;
    case 105:
    case 106:
        return TRemoteValue(0);
    default:
        throw EHandlerError(QStringLiteral("Stat: неизвестный код %1").arg(code));
    }
    QStringList marks;
    QVariantList params;
    for (int t : tips) {
        marks << QStringLiteral("?");
        params << t;
    }
    params << s.Model;
    QString where = QStringLiteral("r.IdObject = ?");
    if (s.Network > 0) {
        where += QStringLiteral(" AND r.IdNetwork IN (?, 0)");
        params << s.Network;
    }
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT r.Id, r.IdNetwork FROM scheme_rows r WHERE r.Tip IN (%1) AND ")
                                .arg(marks.join(QLatin1Char(','))) +
            where,
        params);
    // A chamber or a node belongs to no network of its own (0): it counts in a network whose pipes
    // end at it. The pipes' ends are read only for such a kind, once.
    std::optional<QSet<int>> ends;
    int n = 0;
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (s.Network > 0 && q.value(1).toInt() == 0) {
            if (!ends) {
                ends.emplace();
                QSqlQuery e = c.Db.Exec(QStringLiteral("SELECT abs(Nusel), abs(Kusel) FROM scheme_rows WHERE "
                                                       "IdObject = ? AND IdNetwork = ? AND Tip = %1")
                                            .arg(SchemTip::Pipe),
                    {s.Model, s.Network});
                while (e.next())
                    *ends << e.value(0).toInt() << e.value(1).toInt();
            }
            if (!ends->contains(id))
                continue;
        }
        n += InScope(s, id) ? 1 : 0;
    }
    return TRemoteValue(n);
}

TRemoteValue Stat(TCallContext& c)
{
    c.RequireUser();
    const int code = c.Int(3);
    if (code == 200)
        return SourcePipeVolumes(c);
    const TScope s = Scope(c);
    if (code == 1)
        return Diameters(c, s);
    if (c.Int(2) != 0)
        throw EHandlerError(QStringLiteral("Stat: третий аргумент должен быть 0"));
    if (code >= 10 && code <= 20)
        return Load(c, s, code);
    return Count(c, s, code);
}

} // namespace

// The client calls these through src/output/StatForm.cpp.
void RegisterStatHandlers(THandlerTable& t)
{
    const QList<TParamSpec> args = {Ref(T::Int32), Ref(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32)};
    t.Add(QStringLiteral("Stat"), args, Reads(), Stat,
        QStringLiteral("(var network, var source, 0 or var diameter kind, code): a system's load and consumers "
                       "(10 to 20) or the lengths by diameter (1) in `dspDop`, or a count of elements (101 to 112); "
                       "200 the pipes a source reaches with their volumes' figures"));
}
