// The calculation of one source's network of one type (the numerics: calc/):
//   FindDataErrors(var source, var network, var kind): the faults of the source data that keep
//     the pair from being calculated, as rows ("ErrObjType", "ErrIdObj", "Msg") in cdsDop's
//     provider dspDop; true when there is any.
//   DoRaschetTeploSet(var source, var network, var mode, var parameters, text),
//   DoRaschetHVS(var source, var network, var mode),
//   DoRaschetDrain(var source, var network, var parameters, var mode): the run, off the event
//     loop, telling the caller its progress (ShowProgress) and warnings (AddToMessages).
//     0 stored; 1 no schedule row; 2 an inconsistent schedule; 3 not settled (a pipe whose flow
//     has no finite value among them) or refused for the faults FindDataErrors lists, each told
//     as a warning: the previous results kept whole. A value that is no number is never stored.
// A run replaces the results of its pair (calc_pipes, calc_nodes, calc_systems, calc_sources),
// kept per object and pair so that no other pair's run takes their place, and refreshes what
// the view modes colour by (calc_results, calc_koef) in one transaction. A run from a source
// that feeds no pipe of the type says so (AddToMessages) and answers 0; the input check refuses
// a wastewater run from what is no treatment facility and any value that is no finite number.

#include "gate/Gate.h"
#include "handlers/CalcShared.h"
#include "handlers/Handlers.h"
#include "handlers/IndexedQueries.h"
#include "handlers/NetworkQueries.h"
#include "gate/Models.h"
#include "handlers/Ports.h"
#include "storage/NumberRows.h"
#include "storage/SourceKinds.h"
#include "storage/Storage.h"

#include "calc/CalcParams.h"
#include "calc/DrainNetwork.h"
#include "calc/HeatLoss.h"
#include "calc/HeatNetwork.h"
#include "calc/Throttle.h"
#include "calc/Traversal.h"
#include "calc/WaterNetwork.h"

#include <algorithm>
#include <array>
#include <QPointer>
#include <QMutex>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

using T = TValueType;

constexpr int kHeatKindFirst = 0;
constexpr int kHeatKindLast = 1;
constexpr int kWaterKind = 2;
constexpr int kDrainKind = 3;

constexpr double kHeatRoughness = 0.5; // mm
constexpr double kWaterRoughness = 1.0; // mm

constexpr int kNotConverged = 3;
constexpr int kNoSchedule = 1;
constexpr int kBadSchedule = 2;

struct TPipeRow
{
    int Id = 0;
    int Start = 0, End = 0;
    double DiamP = 0, DiamO = 0, LengthP = 0, LengthO = 0, SherP = 0, SherO = 0, Uklon = 0;
    double LossKoefP = 0; // the heat losses recalculated for the source, W/(m·K); 0: none
};

struct TSystemRow
{
    int Id = 0, Consumer = 0, SysType = 0;
    double Load = 0, Temper = 0, TempObr = 0, RequiredHead = 0, Flow = 0, MixTemp = 0;
    double HotWaterLoad = 0, HotWaterTemper = 0; // the hot-water half of a combined system
    int Sposob = 1;
    // The share of the flow that circulates back (open hot water with a circulation line).
    double CirkShare = 0;
    double DeviceS = 0; // the throttle devices of its source data, m per (t/h)²
    bool Shut = false; // the supply or the return of its input is shut
};

struct TRegime
{
    calc::TSchedule Schedule;
    double NaporP = 0, NaporO = 0;
};

// One source's network of one type, as storage holds it.
struct TPair
{
    int Source = 0;
    int SourceTip = 0;
    int Model = 0;
    int Network = 0;
    int Kind = 0;
};

struct TNetworkData
{
    QHash<int, double> Geo, Visota, Depth;
    QHash<int, int> Tip;
    QList<TPipeRow> Pipes; // those the source reaches
    QSet<int> Reached; // objects
    QSet<int> ClosedP, ClosedO;
    QList<TSystemRow> Systems; // of the consumers reached
    std::optional<TRegime> Regime;
    double SoilTemp = 5;
};

bool IsHeat(int kind)
{
    return kind >= kHeatKindFirst && kind <= kHeatKindLast;
}

// The checks of every operation: a user (a run's write gate has found a session that may
// write); the source a source of a model open to the role; a known network type.
TPair CheckPair(TCallContext& c)
{
    c.RequireUser();
    TPair p;
    p.Source = c.Int(0);
    p.Network = c.Int(1);
    const std::optional<TSchemeRowRef> row = GateReadRow(c, p.Source);
    if (!row || !SchemTip::IsSource(row->Tip))
        throw EHandlerError(QStringLiteral("%1: источник %2 не найден").arg(c.Method).arg(p.Source));
    p.SourceTip = row->Tip;
    p.Model = row->Model;
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdBase FROM network_types WHERE Id = ?"), {p.Network});
    if (!q.next())
        throw EHandlerError(QStringLiteral("%1: тип сети %2 не найден").arg(c.Method).arg(p.Network));
    p.Kind = q.value(0).toInt();
    c.SetRef(0, p.Source);
    c.SetRef(1, p.Network);
    return p;
}

double Positive(double v, double otherwise)
{
    return v > 0 ? v : otherwise;
}

// An entry read for a run: the value when it is given (above 0), else the other. A value that
// is no finite number is kept whatever its sign, for the input check to name on its object:
// −∞ is no "not given".
double Given(double v, double otherwise)
{
    return v > 0 || !std::isfinite(v) ? v : otherwise;
}

// The design load, temperatures and head of a system, from the columns of its kind (the
// columns of ReadNetwork's statement). A combined system's halves are its own two loads; one
// that states only its total is all heating.
TSystemRow SystemOf(const double* row)
{
    using namespace calc::SysKind;
    TSystemRow s;
    s.Id = int(row[0]);
    s.Consumer = int(row[1]);
    s.SysType = int(row[2]);
    const auto v = [&](int i) { return row[i]; };
    const double nagr = v(3), rNagr = v(4), nagrGvs = v(5), nagrGvsR = v(6), nagrOR = v(7), nagrO = v(8);
    switch (s.SysType) {
    case MixedHotWater:
        s.Load = Given(rNagr, nagr);
        break;
    case OpenHotWater:
        s.Load = Given(nagrGvs, nagr);
        break;
    case SerialHotWaterAndHeating:
        s.Load = Given(nagrGvsR + nagrOR, nagr);
        s.HotWaterLoad = nagrGvsR + nagrOR > 0 ? nagrGvsR : 0;
        break;
    case PreHotWaterAndHeating:
        s.Load = Given(nagrGvs + nagrO, nagr);
        s.HotWaterLoad = nagrGvs + nagrO > 0 ? nagrGvs : 0;
        break;
    default:
        s.Load = nagr;
        break;
    }
    s.Temper = v(9);
    s.TempObr = v(10);
    if (s.SysType == SerialHotWaterAndHeating) {
        s.Temper = Given(v(20), s.Temper);
        s.HotWaterTemper = Given(v(18), v(17));
    } else if (s.SysType == PreHotWaterAndHeating) {
        s.Temper = Given(v(19), s.Temper);
        s.HotWaterTemper = Given(v(17), v(18));
    }
    s.Sposob = int(row[12]);
    s.RequiredHead = calc::RequiredHead(v(11), s.Sposob);
    s.Flow = v(13);
    s.MixTemp = v(14);
    return s;
}

std::optional<TRegime> ReadRegime(TStorage& db, const TPair& pair)
{
    QSqlQuery r = db.Exec(QStringLiteral("SELECT Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_ns, Tvod_vs, NaporP, NaporO "
                                         "FROM istok_networks WHERE IdIstok = ? AND IdNetwork = ?"),
        {pair.Source, pair.Network});
    if (!r.next())
        return std::nullopt;
    TRegime x;
    const auto n = [&](int i) { return r.value(i).toDouble(); };
    x.Schedule = {n(0), n(1), n(2), n(3), n(4), n(5)};
    x.NaporP = n(6);
    x.NaporO = n(7);
    return x;
}

const QString kIdListSql = QStringLiteral("SELECT value FROM json_each(?)");

// Runs sql, whose "%1" stands for a list of ids, once: the ids go as one bound value after
// the values of params; row gets each row.
void ForIds(TStorage& db, const QString& sql, const QList<int>& ids, const std::function<void(const QSqlQuery&)>& row,
    QVariantList params = {})
{
    if (ids.isEmpty())
        return;
    params.append(NetworkSql::IdsJson(ids));
    QSqlQuery q = db.Exec(sql.arg(kIdListSql), params);
    while (q.next())
        row(q);
}

// The same for a query of numbers: row gets each row's columns.
void ForIdNumbers(TStorage& db, const QString& sql, const QList<int>& ids,
    const std::function<void(const double*)>& row, QVariantList params = {})
{
    if (ids.isEmpty())
        return;
    params.append(NetworkSql::IdsJson(ids));
    ForNumberRows(db, sql.arg(kIdListSql), params, [&](const double* v, int) { row(v); });
}

bool PassesStations(const TPair& pair)
{
    return pair.Kind == kWaterKind;
}

// The part of the pair's network type that the source reaches through its pipes (not past
// another source or a valve shut on every line it has), and the valves' closures.
struct TNetworkReach
{
    QList<calc::TEdge> Edges; // the pipes of the type at the objects reached
    calc::TReach Reach;
    QSet<int> Stops; // other sources and the valves shut on every line
    QSet<int> Valves; // the valves among them
    QSet<int> ClosedP, ClosedO;
};

TNetworkReach WalkNetwork(TStorage& db, const TPair& pair)
{
    TNetworkReach r;
    // Water passes a pumping station on its way (a reservoir feeds the district through its
    // station), raising its head there; on a heat network a station stays a source of its own.
    const bool passStations = PassesStations(pair);
    QSqlQuery o = db.Exec(NetworkSql::kSources, {pair.Model});
    while (o.next())
        if (o.value(0).toInt() != pair.Source && !(passStations && o.value(1).toInt() == SchemTip::PNS))
            r.Stops.insert(o.value(0).toInt());
    QSqlQuery v = db.Exec(NetworkSql::kShutValves, {pair.Model});
    while (v.next()) {
        const int id = v.value(0).toInt();
        const bool shutP = v.value(1).toDouble() != 0, shutO = v.value(2).toDouble() != 0;
        if (shutP)
            r.ClosedP.insert(id);
        if (shutO)
            r.ClosedO.insert(id);
        // A single-line network has only the supply line to shut.
        if (shutP && (shutO || !IsHeat(pair.Kind))) {
            r.Stops.insert(id);
            r.Valves.insert(id);
        }
    }
    // Only the pipes at the objects reached from the source, not past a source or a shut valve,
    // are read: one district's network rather than every pipe of the type in the model.
    QSqlQuery p = db.Exec(NetworkSql::kReachedPipes,
        {pair.Model, pair.Source, passStations ? 1 : 0, IsHeat(pair.Kind) ? 0 : 1, pair.Source, pair.Model,
            pair.Network, pair.Model, pair.Network, pair.Model, pair.Network, pair.Model, pair.Network});
    while (p.next())
        r.Edges.append({p.value(0).toInt(), p.value(1).toInt(), p.value(2).toInt()});
    // Wastewater runs towards the facility: its pipes end there.
    r.Reach = calc::Reach(pair.Source, r.Edges, r.Stops, pair.Kind != kDrainKind);
    return r;
}

// What of the network a reader needs beyond the reach, its pipes' ends, schedule and soil:
// the pipes' sections, their stored loss factors, the objects' kinds and levels, the
// consumers' systems and the wells' depths. A calculation takes all; the heat-loss requests
// read only their part of a large network.
enum TNetworkParts : unsigned {
    kReadSections = 1,
    kReadLossKoef = 2,
    kReadObjects = 4,
    kReadSystems = 8,
    kReadDepth = 16,
    kReadAll = 31,
};

// The reach of a pair, walked again only once a row has changed: the heat-loss run with flows
// asks in turn for the volumes, the pipes, the regulators and the losses of one large network,
// and its walk costs more than any of those reads. The last few pairs walked since the last
// change are kept.
struct TWalked
{
    QString Mark;
    int Source = 0, Model = 0, Network = 0, Kind = 0;
    TNetworkReach Reach;
};
QMutex gWalkedLock;
QList<TWalked> gWalked;

// The walks kept at the mark `before` stay good at the storage's present mark: what this
// connection wrote since is no part of any network's shape. Once another connection has
// committed, they are walked again.
void KeepWalks(TStorage& db, const QString& before)
{
    const QString now = db.ChangeMark();
    const auto others = [](const QString& mark) { return mark.section(QLatin1Char(':'), 2); };
    if (others(now) != others(before) || now.section(QLatin1Char(':'), 0, 0) != before.section(QLatin1Char(':'), 0, 0))
        return;
    const QMutexLocker hold(&gWalkedLock);
    for (TWalked& w : gWalked)
        if (w.Mark == before)
            w.Mark = now;
}

TNetworkReach ReachNetwork(TStorage& db, const TPair& pair)
{
    constexpr qsizetype kKept = 4;
    const QString mark = db.ChangeMark();
    const auto same = [&](const TWalked& w) {
        return w.Mark == mark && w.Source == pair.Source && w.Model == pair.Model && w.Network == pair.Network &&
            w.Kind == pair.Kind;
    };
    {
        const QMutexLocker hold(&gWalkedLock);
        for (const TWalked& w : std::as_const(gWalked))
            if (same(w))
                return w.Reach;
    }
    TNetworkReach r = WalkNetwork(db, pair);
    const QMutexLocker hold(&gWalkedLock);
    gWalked.removeIf([&](const TWalked& w) { return w.Mark != mark; });
    if (gWalked.size() >= kKept)
        gWalked.removeFirst();
    gWalked.append({mark, pair.Source, pair.Model, pair.Network, pair.Kind, r});
    return r;
}

// The throttle devices stored in the source data of each system (its washers, an elevator's
// nozzle), as the resistance an ordinary run adds to the system's own: what an adjustment run
// sized and the export wrote, or what the user entered.
void ReadDevices(TStorage& db, QList<TSystemRow>& systems)
{
    QHash<int, QList<int>> byKind;
    QHash<int, qsizetype> at;
    for (qsizetype i = 0; i < systems.size(); ++i) {
        byKind[systems[i].SysType].append(systems[i].Id);
        at.insert(systems[i].Id, i);
    }
    for (const TSourceKind& k : SourceKinds()) {
        if (k.Tip != SchemTip::Potreb || !byKind.contains(k.SysType))
            continue;
        const auto has = [&](const QString& f) {
            return std::any_of(k.Columns.cbegin(), k.Columns.cend(), [&](const auto& c) { return c.Field == f; });
        };
        const bool shaib = has(QStringLiteral("KolShaib"));
        const QString kol = shaib ? QStringLiteral("KolShaib") : QStringLiteral("Kol");
        const QString diam = shaib ? QStringLiteral("DiamShaib") : QStringLiteral("Diam");
        if (!has(kol) || !has(diam))
            continue;
        const TSourcePlace count = SourcePlace(k, *FindSourceColumn(k, kol));
        const TSourcePlace bore = SourcePlace(k, *FindSourceColumn(k, diam));
        const bool nozzle = has(QStringLiteral("Soplo"));
        const TSourcePlace soplo = nozzle ? SourcePlace(k, *FindSourceColumn(k, QStringLiteral("Soplo"))) : bore;
        if (bore.Table != count.Table || (nozzle && soplo.Table != count.Table))
            continue;
        ForIdNumbers(db,
            QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %1 IN ")
                    .arg(QuoteIdent(count.Key), QuoteIdent(count.Column), QuoteIdent(bore.Column),
                        nozzle ? QuoteIdent(soplo.Column) : QStringLiteral("0"), QuoteIdent(count.Table)) +
                QStringLiteral("(%1)"),
            byKind.value(k.SysType), [&](const double* n) {
                TSystemRow& s = systems[at.value(int(n[0]))];
                s.DeviceS = std::max(0.0, n[1]) * calc::OrificeResistance(n[2]) + calc::OrificeResistance(n[3]);
            });
    }
}

// Everything the pair's calculation reads (or the parts asked): the network the source
// reaches, its pipes, objects, systems, wells, schedule and soil.
TNetworkData ReadNetwork(TStorage& db, const TPair& pair, unsigned parts = kReadAll)
{
    TNetworkData d;
    TNetworkReach net = ReachNetwork(db, pair);
    d.ClosedP = std::move(net.ClosedP);
    d.ClosedO = std::move(net.ClosedO);
    const calc::TReach& reach = net.Reach;
    const QList<calc::TEdge>& edges = net.Edges;
    d.Reached = reach.Objects;
    QHash<int, TPipeRow> pipes;
    for (const calc::TEdge& e : std::as_const(edges))
        if (reach.Edges.contains(e.Id))
            pipes.insert(e.Id, {e.Id, e.A, e.B});
    if (parts & kReadSections)
        ForIdNumbers(db, NetworkSql::kSections, pipes.keys(), [&](const double* n) {
            TPipeRow& x = pipes[int(n[0])];
            x.DiamP = Given(n[1], n[2]);
            x.DiamO = Given(n[3], Given(n[4], x.DiamP));
            x.LengthP = n[5];
            x.LengthO = Given(n[6], x.LengthP);
            x.SherP = n[7];
            x.SherO = Given(n[8], x.SherP);
            x.Uklon = n[9];
        });
    if (IsHeat(pair.Kind) && (parts & kReadLossKoef))
        ForIdNumbers(db, NetworkSql::kLossFactors, pipes.keys(),
            [&](const double* n) { pipes[int(n[0])].LossKoefP = n[1]; }, {pair.Source, pair.Network});
    for (int id : reach.Order)
        if (reach.Edges.contains(id))
            d.Pipes.append(pipes.value(id));

    const QList<int> objects(d.Reached.cbegin(), d.Reached.cend());
    if (parts & kReadObjects)
        ForIdNumbers(db, NetworkSql::kObjects, objects, [&](const double* n) {
            const int id = int(n[0]);
            d.Tip.insert(id, int(n[1]));
            d.Geo.insert(id, n[2]);
            d.Visota.insert(id, n[3]);
        });
    if (parts & kReadSystems)
        ForIdNumbers(db, NetworkSql::kSystems, objects, [&](const double* n) {
            TSystemRow s = SystemOf(n);
            s.CirkShare = std::clamp(n[15], 0.0, 1.0);
            s.Shut = n[16] != 0;
            d.Systems.append(s);
        });
    std::sort(d.Systems.begin(), d.Systems.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
    if (parts & kReadSystems)
        ReadDevices(db, d.Systems);
    if (parts & kReadDepth)
        ForIdNumbers(db, NetworkSql::kDepths, objects, [&](const double* n) { d.Depth.insert(int(n[0]), n[1]); });

    if (const std::optional<TRegime> r = ReadRegime(db, pair))
        d.Regime = r;
    QSqlQuery t = db.Exec(QStringLiteral("SELECT TempGrunt FROM network_type_params WHERE Id = ?"), {pair.Network});
    if (t.next() && t.value(0).toDouble() != 0)
        d.SoilTemp = t.value(0).toDouble();
    return d;
}

bool ScheduleConsistent(const calc::TSchedule& s)
{
    return s.T1 > s.T2 && s.Tvvoz > s.Tnvoz && s.T2 > 0;
}

QHash<int, double> Inverts(const TNetworkData& d)
{
    QHash<int, double> r;
    for (auto it = d.Depth.cbegin(); it != d.Depth.cend(); ++it)
        r.insert(it.key(), d.Geo.value(it.key()) - it.value());
    return r;
}

calc::TDrainPipe DrainPipeOf(const TPipeRow& p)
{
    return {p.Id, p.Start, p.End, p.LengthP, p.DiamP, p.SherP, p.Uklon};
}

// ---------------------------------------------------------------------------------------------
// FindDataErrors

struct TFault
{
    int Type = 0;
    int Id = 0;
    QString Msg;
};

// The wastewater runs from the treatment facility its network drains into.
const QString kNoFacility =
    QStringLiteral("Расчет сети водоотведения ведется от очистных сооружений: выбранный источник им не является");

QList<TFault> Faults(const TPair& pair, const TNetworkData& d)
{
    QList<TFault> r;
    if (pair.Kind == kDrainKind && pair.SourceTip != SchemTip::DrainClear)
        r.append({pair.SourceTip, pair.Source, kNoFacility});
    if (d.Pipes.isEmpty())
        return r; // the source feeds nothing of this type: nothing to calculate
    const bool heat = IsHeat(pair.Kind);
    // A value that is no finite number (an overflowing entry) is told on its own object: a run
    // would carry it into every head and flow and blame whatever it met first.
    const auto finite = [&](int type, int id, std::initializer_list<double> values, const QString& what) {
        for (const double v : values)
            if (!std::isfinite(v)) {
                r.append({type, id, QStringLiteral("%1 не является конечным числом").arg(what)});
                return false;
            }
        return true;
    };
    QList<int> objects(d.Reached.cbegin(), d.Reached.cend());
    std::sort(objects.begin(), objects.end());
    for (const int id : std::as_const(objects)) {
        const int type = id == pair.Source ? pair.SourceTip : d.Tip.value(id);
        finite(type, id, {d.Geo.value(id)}, QStringLiteral("Отметка земли"));
        finite(type, id, {d.Visota.value(id)}, QStringLiteral("Высота здания"));
        finite(type, id, {d.Depth.value(id)}, QStringLiteral("Глубина колодца"));
    }
    // A source without its schedule row is the run's to answer (no schedule): the check looks
    // at the heads of a row that is there.
    if (pair.Kind != kDrainKind && d.Regime &&
        finite(pair.SourceTip, pair.Source, {d.Regime->NaporP, d.Regime->NaporO}, QStringLiteral("Напор источника"))) {
        if (d.Regime->NaporP <= 0 && d.Regime->NaporO <= 0)
            r.append({pair.SourceTip, pair.Source, QStringLiteral("Не заданы напоры источника")});
        else if (heat && d.Regime->NaporP <= d.Regime->NaporO)
            r.append({pair.SourceTip, pair.Source, QStringLiteral("Напор в подающей не выше напора в обратной")});
    }
    const QHash<int, double> inverts = Inverts(d);
    for (const TPipeRow& p : d.Pipes) {
        if (!finite(calc::ObjKind::Pipe, p.Id, {p.DiamP, p.DiamO, p.LengthP, p.LengthO, p.SherP, p.SherO, p.Uklon},
                QStringLiteral("Диаметр, длина, шероховатость или уклон участка")))
            continue;
        if (p.DiamP <= 0 || p.LengthP <= 0)
            r.append({calc::ObjKind::Pipe, p.Id, QStringLiteral("Не задан диаметр или длина участка")});
        if (p.Start <= 0 || p.End <= 0)
            r.append({calc::ObjKind::Pipe, p.Id, QStringLiteral("Конец участка не привязан к объекту сети")});
        else if (pair.Kind == kDrainKind && calc::DrainSlope(DrainPipeOf(p), inverts) <= 0)
            r.append(
                {calc::ObjKind::Pipe, p.Id, QStringLiteral("Не задан уклон участка и нет перепада лотков колодцев")});
    }
    for (const TSystemRow& s : d.Systems) {
        if (!finite(calc::ObjKind::Consumer, s.Consumer,
                {s.Load, s.Temper, s.TempObr, s.RequiredHead, s.Flow, s.MixTemp, s.HotWaterLoad, s.HotWaterTemper},
                QStringLiteral("Нагрузка, расход, температура или напор системы")))
            continue;
        if (heat && s.SysType != calc::SysKind::ColdWater && s.Load <= 0)
            r.append(
                {calc::ObjKind::Consumer, s.Consumer, QStringLiteral("Не задана нагрузка системы теплопотребления")});
        if (pair.Kind == kWaterKind && s.SysType == calc::SysKind::ColdWater && s.Flow <= 0)
            r.append({calc::ObjKind::Consumer, s.Consumer, QStringLiteral("Не задан расход системы ХВС")});
    }
    return r;
}

TRemoteValue FindDataErrors(TCallContext& c)
{
    const TPair pair = CheckPair(c);
    c.SetRef(2, c.Int(2));
    const QList<TFault> faults = Faults(pair, ReadNetwork(c.Db, pair));
    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("ErrObjType"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("ErrIdObj"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("Msg"), T::WideString, 0, false}};
    for (const TFault& f : faults)
        rows.Rows.append(TRow {f.Type, f.Id, f.Msg});
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return TRemoteValue::Bool16(!faults.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The runs

// Call-backs to the calling session from the run's thread, in order, before its answer.
class TTeller
{
public:
    // Without a session (a run of the server's own, as the demo's) nothing is told.
    explicit TTeller(TSessionPort* s) : fSession(s) {}
    void Progress(const QString& text, const QString& extra, bool open = true)
    {
        Send({QStringLiteral("ShowProgress"), {text, extra, TRemoteValue::Int16(open ? 1 : 0)}});
    }
    void Message(const calc::TCalcMessage& m)
    {
        Send({QStringLiteral("AddToMessages"), {m.Text, QString::number(m.ObjId), QString::number(m.ObjType)}});
    }
    void Messages(const QList<calc::TCalcMessage>& list)
    {
        for (const calc::TCalcMessage& m : list)
            Message(m);
    }
    calc::TProgressFn Fn()
    {
        return [this](const QString& phase, const QString& detail) { Progress(phase, detail); };
    }

private:
    void Send(TCallbackCall call)
    {
        if (fSession.isNull())
            return;
        QMetaObject::invokeMethod(
            fSession.data(),
            [s = fSession, call = std::move(call)] {
                if (s)
                    s->SendCallback(call);
            },
            Qt::QueuedConnection);
    }
    QPointer<TSessionPort> fSession;
};

// Rows of one results table written through one prepared statement, many at a time.
class TRowWriter
{
public:
    TRowWriter(TStorage& db, const QString& table, const QStringList& columns)
        : fStatement(db,
              QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                  .arg(QuoteIdent(table), QuoteColumns(columns),
                      QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))))
    {}
    void Put(const QVariantList& values) { fStatement.Run(values); }

private:
    static QString QuoteColumns(const QStringList& columns)
    {
        QStringList q;
        for (const QString& c : columns)
            q.append(QuoteIdent(c));
        return q.join(QLatin1Char(','));
    }
    TStorage::TBulkStatement fStatement;
};

// A number of a results row, from whatever the calculation gives.
struct TNum
{
    TNum(double v) : V(v) {}
    TNum(int v) : V(v) {}
    double V;
};

// The condition of a pair's rows of a results table, with its source and network type.
const QString kPairRows = QStringLiteral("IdIstok = ? AND IdNetwork = ?");

// The rows a run gives one results table, stored against what the pair's earlier run left
// there: a row that reads the same is not written again, a row the run no longer gives goes,
// so that a repeated run of an unchanged network writes next to nothing. A column a run does
// not name holds 0, as the table's default has it.
class TResultRows
{
public:
    using TRow = std::vector<double>;

    // keys: how many leading columns name a row; owned: the condition (after WHERE, with its
    // values) of the rows the pair's earlier run left; unique: the table keeps one row per key.
    TResultRows(
        TStorage& db, const QString& table, int keys, QString owned, QVariantList ownedValues, bool unique = true)
        : fDb(db),
          fTable(table),
          fKeys(keys),
          fOwned(std::move(owned)),
          fOwnedValues(std::move(ownedValues)),
          fUnique(unique)
    {
        const TTableDef* t = FindTable(table);
        for (const TColumnDef& c : t->Columns) {
            fColumns.append(c.Name);
            fWhole.push_back(c.Type == TValueType::Int32);
        }
    }

    // The rows of a table that keeps an object's rows per pair, the pair in its key after the
    // object: the pair's earlier run left the pair's rows, and a row the run no longer gives is
    // the pair's own row of the object.
    static TResultRows OfPair(TStorage& db, const QString& table, const TPair& pair)
    {
        TResultRows r(db, table, 1, kPairRows, {pair.Source, pair.Network});
        r.fPerPair = true;
        return r;
    }

    // The rows of a table whose rows of the pair are found through another table's: read not by
    // a condition of their own but by the statement read (every column of the table in its
    // order, QualifiedColumns), which takes values.
    static TResultRows Through(
        TStorage& db, const QString& table, int keys, const QString& read, const QVariantList& values)
    {
        TResultRows r(db, table, keys, {}, values);
        r.fRead = read;
        return r;
    }

    // Every column of a table in its order, each named with the table's.
    static QString QualifiedColumns(const QString& table)
    {
        QStringList q;
        for (const TColumnDef& c : FindTable(table)->Columns)
            q.append(QuoteIdent(table) + QLatin1Char('.') + QuoteIdent(c.Name));
        return q.join(QLatin1Char(','));
    }

    // The place of a column in a row; -1 when the table has none of the name.
    int Place(const QString& name) const { return int(fColumns.indexOf(name)); }
    // A row of zeros.
    TRow Blank() const { return TRow(fColumns.size(), 0.0); }
    // A row; a later row of the same key replaces it. A value that is no number is a fault of
    // the run, never a 0 the user would read as a result: the run fails and its transaction
    // keeps the earlier results.
    void Put(TRow row)
    {
        for (size_t i = 0; i < row.size(); ++i)
            if (!std::isfinite(row[i]))
                throw EHandlerError(QStringLiteral("Расчет дал нечисловое значение (%1.%2): результаты не записаны")
                                        .arg(fTable, fColumns[qsizetype(i)]));
        const qint64 key = KeyOf([&](int i) { return qint64(row[i]); });
        if (const auto it = fAt.constFind(key); it != fAt.cend())
            fRows[*it].clear();
        fAt.insert(key, fRows.size());
        fRows.push_back(std::move(row));
    }

    // Removes what the earlier run left and the run no longer gives, and writes what differs.
    void Store()
    {
        QList<qint64> gone;
        QSet<qint64> same;
        const QString read = !fRead.isEmpty()
            ? fRead
            : QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(Quoted(), QuoteIdent(fTable), fOwned);
        ForNumberRows(fDb, read, fOwnedValues, [&](const double* values, int count) {
            const qint64 key = KeyOf([&](int i) { return qint64(values[i]); });
            const auto it = fAt.constFind(key);
            if (it != fAt.cend() && std::equal(values, values + count, fRows[*it].cbegin(), fRows[*it].cend()))
                same.insert(key);
            else if (it == fAt.cend() || !fUnique)
                gone.append(key);
        });
        if (!gone.isEmpty()) {
            QStringList where;
            for (int i = 0; i < fKeys; ++i)
                where.append(QuoteIdent(fColumns[i]) + QStringLiteral(" = ?"));
            // A table that keeps an object's rows per pair loses only the pair's own row of the
            // object.
            TRow pair;
            if (fPerPair) {
                where.append(kPairRows);
                for (const QVariant& v : std::as_const(fOwnedValues))
                    pair.push_back(v.toDouble());
            }
            TNumberStatement del(fDb,
                QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteIdent(fTable), where.join(QStringLiteral(" AND "))));
            const std::vector<bool> whole(size_t(fKeys) + pair.size(), true);
            for (qint64 key : std::as_const(gone)) {
                TRow row = fKeys == 1 ? TRow {double(key)} : TRow {double(key >> 32), double(key & 0xffffffff)};
                row.insert(row.end(), pair.cbegin(), pair.cend());
                del.Run(row, whole);
            }
        }
        TNumberStatement put(fDb,
            QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                .arg(QuoteIdent(fTable), Quoted(),
                    QStringList(fColumns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        for (const TRow& row : fRows) {
            if (row.empty() || same.contains(KeyOf([&](int i) { return qint64(row[i]); })))
                continue;
            put.Run(row, fWhole);
        }
    }

private:
    // A row's key: its first column, or its first two (ids and kinds that fit in 32 bits).
    template <class TAt> qint64 KeyOf(TAt at) const
    {
        return fKeys == 1 ? at(0) : (at(0) << 32) | (at(1) & 0xffffffff);
    }
    QString Quoted() const
    {
        QStringList q;
        for (const QString& c : fColumns)
            q.append(QuoteIdent(c));
        return q.join(QLatin1Char(','));
    }

    TStorage& fDb;
    QString fTable;
    int fKeys;
    QString fOwned;
    QString fRead; // the reading of the earlier rows when they are found through another table
    QVariantList fOwnedValues;
    bool fUnique;
    bool fPerPair = false; // the pair stands in the table's key
    QStringList fColumns;
    std::vector<bool> fWhole; // the column holds whole numbers
    std::vector<TRow> fRows; // in the order given; a replaced one left empty
    QHash<qint64, size_t> fAt;
};

// The coefficients of a pair's systems: the pair's systems by their index, each system's row by
// the key of its consumer and kind. A consumer with two systems of a kind reads its row twice,
// which the store takes as once.
QString PairKoefRows()
{
    return QStringLiteral("SELECT %1 FROM calc_systems s INDEXED BY calc_systems_pair JOIN calc_koef ON "
                          "calc_koef.IdElem = s.IdPotr AND calc_koef.SysType = s.SysType WHERE s.IdIstok = ? AND "
                          "s.IdNetwork = ?")
        .arg(TResultRows::QualifiedColumns(QStringLiteral("calc_koef")));
}

// Every results table of a pair, stored in one go: what the view modes colour by goes first,
// as the rows it replaces are those of the pair's earlier pipes and systems.
// A consumer on a heat and a cold-water network keeps what each run colours it by: a pair owns
// the coefficients of its own systems' kinds, and the consumers' inlet rows only when it
// writes them (a heat run); a run of one never removes what the other stored.
struct TPairResults
{
    explicit TPairResults(TStorage& db, const TPair& pair)
        : Db(db),
          Pair(pair),
          Results(db, QStringLiteral("calc_results"), 1,
              QStringLiteral("IdElem IN (SELECT IdElem FROM calc_pipes WHERE IdIstok = ? AND IdNetwork = ? "
                             "UNION SELECT IdPotr FROM calc_systems WHERE IdIstok = ? AND IdNetwork = ? AND ?)"),
              {pair.Source, pair.Network, pair.Source, pair.Network, IsHeat(pair.Kind) ? 1 : 0}),
          Koef(TResultRows::Through(db, QStringLiteral("calc_koef"), 2, PairKoefRows(), {pair.Source, pair.Network})),
          Pipes(TResultRows::OfPair(db, QStringLiteral("calc_pipes"), pair)),
          Nodes(TResultRows::OfPair(db, QStringLiteral("calc_nodes"), pair)),
          Systems(TResultRows::OfPair(db, QStringLiteral("calc_systems"), pair)),
          Sources(db, QStringLiteral("calc_sources"), 2, kPairRows, {pair.Source, pair.Network}, false),
          Throttles(TResultRows::OfPair(db, QStringLiteral("calc_throttles"), pair))
    {}
    void Store()
    {
        for (TResultRows* t : {&Results, &Koef, &Pipes, &Nodes, &Systems, &Sources, &Throttles})
            t->Store();
        // The pair's run is the latest: what a reader shows where it is asked for no source.
        Db.Exec(QStringLiteral("INSERT OR REPLACE INTO calc_runs (IdIstok, IdNetwork, RunNo) VALUES (?, ?, "
                               "(SELECT COALESCE(max(RunNo), 0) + 1 FROM calc_runs))"),
            {Pair.Source, Pair.Network});
    }

    TStorage& Db;
    TPair Pair;
    TResultRows Results, Koef, Pipes, Nodes, Systems, Sources, Throttles;
};

// A writer of some columns of one results table.
class TResultWriter
{
public:
    TResultWriter(TResultRows& rows, const QStringList& columns) : fRows(rows)
    {
        for (const QString& c : columns)
            fPlaces.push_back(rows.Place(c));
    }
    void Put(std::initializer_list<TNum> values)
    {
        TResultRows::TRow row = fRows.Blank();
        auto at = fPlaces.cbegin();
        for (const TNum& v : values)
            row[size_t(*at++)] = v.V;
        fRows.Put(std::move(row));
    }

private:
    TResultRows& fRows;
    std::vector<int> fPlaces;
};

// Removes the pair's previous results and what the view modes kept of them.
void ClearPair(TStorage& db, const TPair& pair)
{
    TPairResults(db, pair).Store();
}

void PutSource(TPairResults& out, const TPair& pair, double naporP, double naporO, double rashodP, double rashodO,
    double tempP, double tempO)
{
    TResultWriter(out.Sources,
        {QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"), QStringLiteral("NaporPN"), QStringLiteral("NaporON"),
            QStringLiteral("RashodP"), QStringLiteral("RashodO"), QStringLiteral("TempPN"), QStringLiteral("TempON"),
            QStringLiteral("UseNaporP"), QStringLiteral("UseNaporO")})
        .Put({pair.Source, pair.Network, naporP, naporO, rashodP, rashodO, tempP, tempO, 1, 1});
}

const QStringList kPipeHeatColumns = {QStringLiteral("IdElem"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"),
    QStringLiteral("RashodP"), QStringLiteral("RashodO"), QStringLiteral("PoteriP"), QStringLiteral("PoteriO"),
    QStringLiteral("NaporPN"), QStringLiteral("NaporON"), QStringLiteral("NaporPK"), QStringLiteral("NaporOK"),
    QStringLiteral("GeoN"), QStringLiteral("GeoK"), QStringLiteral("TempPN"), QStringLiteral("TempPK"),
    QStringLiteral("TempON"), QStringLiteral("TempOK"), QStringLiteral("VelocityP"), QStringLiteral("VelocityO"),
    QStringLiteral("StepP"), QStringLiteral("StepO")};
const QStringList kNodeColumns = {QStringLiteral("IdElem"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"),
    QStringLiteral("Geo"), QStringLiteral("NaporP"), QStringLiteral("NaporO"), QStringLiteral("TempP"),
    QStringLiteral("TempO"), QStringLiteral("Napor"), QStringLiteral("Rashod_F")};
const QStringList kViewPipeColumns = {QStringLiteral("IdElem"), QStringLiteral("PoteriP"), QStringLiteral("PoteriO"),
    QStringLiteral("StepP"), QStringLiteral("StepO")};
const QStringList kKoefColumns = {
    QStringLiteral("IdElem"), QStringLiteral("SysType"), QStringLiteral("Koef"), QStringLiteral("Teplo")};

// A result of a system under a column's name, read from what the run gives for it.
template <class TAt> struct TSystemField
{
    QString Name;
    double (*Get)(const TAt&);
};

// The rows of systems: their keys, then each field in the column of its name (a later field of
// a name wins; a field the table has no column for is left out); the other columns hold 0.
template <class TAt> class TSystemWriter
{
public:
    TSystemWriter(TResultRows& rows, const std::vector<TSystemField<TAt>>& fields) : fRows(rows), fFields(fields)
    {
        for (const char* key : {"IdSystem", "IdPotr", "SysType", "IdIstok", "IdNetwork"})
            fKeys.push_back(rows.Place(QLatin1String(key)));
        for (const TSystemField<TAt>& f : fields)
            fPlaces.push_back(rows.Place(f.Name));
    }
    void Put(const TPair& pair, int id, int consumer, int sysType, const TAt& at)
    {
        TResultRows::TRow row = fRows.Blank();
        const double keys[] = {
            double(id), double(consumer), double(sysType), double(pair.Source), double(pair.Network)};
        for (size_t i = 0; i < fKeys.size(); ++i)
            row[size_t(fKeys[i])] = keys[i];
        for (size_t i = 0; i < fFields.size(); ++i)
            if (fPlaces[i] >= 0)
                row[size_t(fPlaces[i])] = fFields[i].Get(at);
        fRows.Put(std::move(row));
    }

private:
    TResultRows& fRows;
    const std::vector<TSystemField<TAt>>& fFields;
    std::vector<int> fKeys, fPlaces;
};

// What a heat-use system's row is made of.
struct THeatSystemAt
{
    const calc::THeatSystemResult& S;
    double Visota = 0;
    double TempIn = 0;
    double CirkShare = 0;
};

// The figures of the system, or of one half of a combined one (the whole for other kinds).
enum class TPartOf { Whole, HotWater, Heating };
template <TPartOf Of> calc::THeatPart PartOf(const THeatSystemAt& x)
{
    if (Of == TPartOf::Whole || !calc::IsCombined(x.S.SysType))
        return x.S.Whole();
    return Of == TPartOf::HotWater ? x.S.HotWater : x.S.Heating;
}

// The values of a heat-use system under every name its kind's windows read: the names of a
// half ("GVS" hot water, "O" heating) hold that half's figures.
const std::vector<TSystemField<THeatSystemAt>>& HeatSystemFields()
{
    using TAt = THeatSystemAt;
    static const std::vector<TSystemField<TAt>> fields = [] {
        std::vector<TSystemField<TAt>> f;
        const auto add = [&](const QString& name, double (*get)(const TAt&)) { f.push_back({name, get}); };
        const auto each = [&](std::initializer_list<const char*> names, double (*get)(const TAt&)) {
            for (const char* n : names)
                add(QLatin1String(n), get);
        };
        add(QStringLiteral("RashodCirk_R"), [](const TAt& x) { return x.S.PlanFlow * x.CirkShare; });
        add(QStringLiteral("RashodCirk_P"), [](const TAt& x) { return x.S.PlanFlow * x.CirkShare; });
        add(QStringLiteral("RashodCirk_F"), [](const TAt& x) { return x.S.Flow * x.CirkShare; });
        const auto part = [&]<TPartOf Of>(const char* flow, const char* load) {
            const QString r = QLatin1String(flow), n = QLatin1String(load);
            add(r + QStringLiteral("_R"), [](const TAt& x) { return PartOf<Of>(x).PlanFlow; });
            add(r + QStringLiteral("_P"), [](const TAt& x) { return PartOf<Of>(x).PlanFlow; });
            add(r + QStringLiteral("_F"), [](const TAt& x) { return PartOf<Of>(x).Flow; });
            add(n, [](const TAt& x) { return PartOf<Of>(x).PlanLoad; });
            add(n + QStringLiteral("_R"), [](const TAt& x) { return PartOf<Of>(x).PlanLoad; });
            add(n + QStringLiteral("_P"), [](const TAt& x) { return PartOf<Of>(x).PlanLoad; });
            add(n + QStringLiteral("_F"), [](const TAt& x) { return PartOf<Of>(x).Load; });
        };
        part.operator()<TPartOf::Whole>("Rashod", "Nagr");
        part.operator()<TPartOf::HotWater>("RashodGVS", "NagrGVS");
        part.operator()<TPartOf::Heating>("RashodO", "NagrO");
        using P = TPartOf;
        each({"Temper", "Temp_Vih"}, [](const TAt& x) { return x.S.Temper; });
        each({"TempO", "TempO_P"}, [](const TAt& x) { return PartOf<P::Heating>(x).Temper; });
        each({"TempGVS", "TempGVS_P"}, [](const TAt& x) { return PartOf<P::HotWater>(x).Temper; });
        add(QStringLiteral("Temp_F"), [](const TAt& x) { return x.S.TempFact; });
        add(QStringLiteral("TempO_F"), [](const TAt& x) { return PartOf<P::Heating>(x).TempFact; });
        add(QStringLiteral("TempGVS_F"), [](const TAt& x) { return PartOf<P::HotWater>(x).TempFact; });
        each({"TVoda_P", "TempVih_P"}, [](const TAt& x) { return x.S.TempOutPlan; });
        each({"TVoda_F", "TempVih_F"}, [](const TAt& x) { return x.S.TempOut; });
        add(QStringLiteral("TVodaGVS_P"), [](const TAt& x) { return PartOf<P::HotWater>(x).TempOutPlan; });
        add(QStringLiteral("TVodaGVS_F"), [](const TAt& x) { return PartOf<P::HotWater>(x).TempOut; });
        add(QStringLiteral("TVodaO_P"), [](const TAt& x) { return PartOf<P::Heating>(x).TempOutPlan; });
        add(QStringLiteral("TVodaO_F"), [](const TAt& x) { return PartOf<P::Heating>(x).TempOut; });
        each({"TempVhod", "TempVhod_P", "TempVhod_F", "Tau1_F"}, [](const TAt& x) { return x.TempIn; });
        add(QStringLiteral("Tau2_F"), [](const TAt& x) { return x.S.TempOut; });
        add(QStringLiteral("Napor"), [](const TAt& x) { return x.S.Napor; });
        add(QStringLiteral("NaporPK"), [](const TAt& x) { return x.S.NaporP; });
        add(QStringLiteral("NaporOK"), [](const TAt& x) { return x.S.NaporO; });
        add(QStringLiteral("Geo"), [](const TAt& x) { return x.S.Geo; });
        add(QStringLiteral("Visota"), [](const TAt& x) { return x.Visota; });
        add(QStringLiteral("KoefSm"), [](const TAt& x) { return x.S.KoefSm; });
        return f;
    }();
    return fields;
}

// What a cold-water consumer's row is made of.
struct TWaterSystemAt
{
    const calc::TWaterConsumerResult& C;
    double Visota = 0;
};

const std::vector<TSystemField<TWaterSystemAt>>& WaterSystemFields()
{
    using TAt = TWaterSystemAt;
    static const std::vector<TSystemField<TAt>> fields {
        {QStringLiteral("Rashod_R"), [](const TAt& x) { return x.C.PlanFlow; }},
        {QStringLiteral("Rashod_P"), [](const TAt& x) { return x.C.PlanFlow; }},
        {QStringLiteral("Rashod_F"), [](const TAt& x) { return x.C.Flow; }},
        {QStringLiteral("Napor"), [](const TAt& x) { return x.C.Napor; }},
        {QStringLiteral("Geo"), [](const TAt& x) { return x.C.Geo; }},
        {QStringLiteral("Visota"), [](const TAt& x) { return x.Visota; }}};
    return fields;
}

// The design mixed water of an elevator that states none, °C.
constexpr double kDesignMixTemp = 95;

// The devices an adjustment run sizes at one input (calc/Throttle.h).
calc::TThrottleDevices ThrottlesOf(
    const TSystemRow& in, const calc::THeatSystemResult& s, const TNetworkData& d, const calc::TThrottleLimits& limits)
{
    calc::TThrottleCase c;
    c.Flow = s.Flow;
    c.Available = s.Napor;
    c.Required = in.RequiredHead;
    const bool dependent = in.SysType == calc::SysKind::DependentHeating ||
        in.SysType == calc::SysKind::SerialHotWaterAndHeating || in.SysType == calc::SysKind::PreHotWaterAndHeating;
    c.Elevator = dependent && in.Sposob == 0;
    c.T1 = d.Regime->Schedule.T1;
    c.T2 = d.Regime->Schedule.T2;
    c.T3 = in.MixTemp > 0 ? in.MixTemp : kDesignMixTemp;
    c.ReturnHead = s.NaporO - s.Geo;
    c.Height = d.Visota.value(s.Consumer);
    return calc::SizeThrottles(c, limits);
}

// adjust: the limits of an adjustment run, which also sizes the throttle devices.
void StoreHeat(TStorage& db, const TPair& pair, const TNetworkData& d, const calc::THeatResult& r,
    const calc::TThrottleLimits* adjust)
{
    TPairResults out(db, pair);
    TResultWriter pipes(out.Pipes, kPipeHeatColumns);
    TResultWriter view(out.Results, kViewPipeColumns);
    for (const calc::THeatPipeResult& p : r.Pipes) {
        pipes.Put({p.Id, pair.Source, pair.Network, p.RashodP, p.RashodO, p.PoteriP, p.PoteriO, p.NaporPN, p.NaporON,
            p.NaporPK, p.NaporOK, p.GeoN, p.GeoK, p.TempPN, p.TempPK, p.TempON, p.TempOK, p.VelocityP, p.VelocityO,
            p.StepP ? 1 : 0, p.StepO ? 1 : 0});
        view.Put({p.Id, std::abs(p.PoteriP), std::abs(p.PoteriO), p.StepP ? 1 : 0, p.StepO ? 1 : 0});
    }
    TResultWriter nodes(out.Nodes, kNodeColumns);
    for (const calc::THeatNodeResult& n : r.Nodes)
        nodes.Put({n.Id, pair.Source, pair.Network, n.Geo, n.NaporP, n.NaporO, n.TempP, n.TempO, 0, 0});
    TSystemWriter<THeatSystemAt> systems(out.Systems, HeatSystemFields());
    TResultWriter koef(out.Koef, kKoefColumns);
    TResultWriter inlet(out.Results,
        {QStringLiteral("IdElem"), QStringLiteral("Sposob"), QStringLiteral("Napor"), QStringLiteral("PerepadElev"),
            QStringLiteral("Sopr"), QStringLiteral("NaporObr"), QStringLiteral("PotrVisota"), QStringLiteral("Geo")});
    TResultWriter throttles(out.Throttles,
        {QStringLiteral("IdSystem"), QStringLiteral("IdPotr"), QStringLiteral("SysType"), QStringLiteral("IdIstok"),
            QStringLiteral("IdNetwork"), QStringLiteral("NaVvode"), QStringLiteral("NaporPodpor"),
            QStringLiteral("DiamPodpor"), QStringLiteral("DiamKam"), QStringLiteral("NumElev"), QStringLiteral("Soplo"),
            QStringLiteral("KoefSm"), QStringLiteral("NaporSoplo"), QStringLiteral("Kol"), QStringLiteral("Diam"),
            QStringLiteral("NaporSh")});
    QHash<int, const calc::THeatSystemResult*> results;
    results.reserve(qsizetype(r.Systems.size()));
    for (const calc::THeatSystemResult& s : r.Systems)
        results.insert(s.Id, &s);
    for (const TSystemRow& in : d.Systems) {
        if (in.SysType == calc::SysKind::ColdWater)
            continue;
        const calc::THeatSystemResult* found = results.value(in.Id);
        if (!found)
            continue;
        const calc::THeatSystemResult& s = *found;
        const double visota = d.Visota.value(s.Consumer);
        systems.Put(pair, s.Id, s.Consumer, s.SysType, {s, visota, s.TempIn, in.CirkShare});
        koef.Put({s.Consumer, s.SysType, s.Koef(), s.PlanLoad > 0 ? s.Load / s.PlanLoad : 0});
        inlet.Put({s.Consumer, in.Sposob, s.Napor, in.Sposob == 0 ? std::max(0.0, s.Napor - in.RequiredHead) : 0,
            in.RequiredHead, s.NaporO, visota, s.Geo});
        if (adjust && s.Fed) {
            const calc::TThrottleDevices t = ThrottlesOf(in, s, d, *adjust);
            throttles.Put({s.Id, s.Consumer, s.SysType, pair.Source, pair.Network, t.NaVvode, t.NaporPodpor,
                t.DiamPodpor, t.DiamKam, t.NumElev, t.Soplo, t.KoefSm, t.NaporSoplo, t.Kol, t.Diam, t.NaporSh});
        }
    }
    PutSource(out, pair, r.NaporPN, r.NaporON, r.RashodP, r.RashodO, r.TempPN, r.TempON);
    out.Store();
}

struct TRun
{
    TPair Pair;
    int Mode = 2;
    calc::TCalcParams Params;
};

// The warning of a run from a source that no pipe of the network type leaves (wastewater: none
// ends at it): there is nothing to calculate, which the user should not take for a calculation.
calc::TCalcMessage FeedsNoNetwork(const TPair& pair)
{
    return {QStringLiteral("Источник не связан ни с одним участком сети этого типа: расчет не проведен"), pair.Source,
        pair.SourceTip};
}

// The start of a run: its progress window and the network read. A source that feeds no pipe
// of the type has nothing to calculate: its earlier results of that type go, the user is told
// so, the progress window closes, and there is no network (answer 0). Data the input check finds faults in are
// not calculated: each fault is told as a warning on its object, the progress window closes,
// the earlier results stay, and there is no network (answer kNotConverged).
std::optional<TNetworkData> BeginRun(TStorage& db, const TRun& run, TTeller& tell, const QString& title, int& answer)
{
    tell.Progress(title, QStringLiteral("Чтение исходных данных"));
    TNetworkData d = ReadNetwork(db, run.Pair);
    answer = 0;
    const QList<TFault> faults = Faults(run.Pair, d);
    if (d.Pipes.isEmpty() && faults.isEmpty()) {
        InTransaction(db, [&] {
            ClearPair(db, run.Pair);
            return 0;
        });
        tell.Message(FeedsNoNetwork(run.Pair));
        tell.Progress(QString(), QString(), false);
        return std::nullopt;
    }
    if (faults.isEmpty())
        return d;
    for (const TFault& f : faults)
        tell.Message({f.Msg, f.Id, f.Type});
    tell.Message({QStringLiteral("Расчет не проведен: ошибок в исходных данных %1").arg(faults.size()), run.Pair.Source,
        run.Pair.SourceTip});
    tell.Progress(QString(), QString(), false);
    answer = kNotConverged;
    return std::nullopt;
}

// The warning of a cold-water run whose pipes reach no consumer that could take water: its
// results are all zeros, which the user should not take for a calculation of a working network.
calc::TCalcMessage NoConsumerReached(const TPair& pair)
{
    return {QStringLiteral("Сеть источника не доходит ни до одного потребителя: расходы не рассчитаны"), pair.Source,
        pair.SourceTip};
}

// Whether a consumer the water reaches takes any: a shut one takes none (the results list the
// consumers in the order of the input).
bool TakesWater(const calc::TWaterInput& in, const calc::TWaterResult& r)
{
    for (size_t i = 0; i < r.Consumers.size() && i < in.Consumers.size(); ++i)
        if (r.Consumers[i].Fed && !in.Consumers[i].Shut && in.Consumers[i].Flow > 0)
            return true;
    return false;
}

// The end of a run: its warnings, a settled run's results stored in one transaction, the
// progress window closed; the answer.
int EndRun(TStorage& db, TTeller& tell, const calc::TRunResult& r, const std::function<void()>& store)
{
    tell.Messages(r.Messages);
    if (r.Converged) {
        tell.Progress(QStringLiteral("Запись результатов"), QString());
        InTransaction(db, [&] {
            store();
            return 0;
        });
    }
    tell.Progress(QString(), QString(), false);
    return r.Converged ? 0 : kNotConverged;
}

int RunHeat(TStorage& db, TTeller& tell, const TRun& run)
{
    int answer = 0;
    const std::optional<TNetworkData> read = BeginRun(db, run, tell, QStringLiteral("Расчет тепловой сети"), answer);
    if (!read)
        return answer;
    const TNetworkData& d = *read;
    calc::THeatInput in;
    in.Source = run.Pair.Source;
    in.SourceType = run.Pair.SourceTip;
    const double geo = d.Geo.value(run.Pair.Source);
    in.HeadP = geo + d.Regime->NaporP;
    in.HeadO = geo + d.Regime->NaporO;
    in.Schedule = d.Regime->Schedule;
    in.Outdoor = run.Params.Number(QStringLiteral("Temp"), in.Schedule.Tnvoz);
    in.PadTemp = run.Params.Flag(QStringLiteral("IsPadTemp"));
    in.SoilTemp = d.SoilTemp;
    in.Mode = run.Mode == 1 ? 1 : 2;
    in.Tolerance = Positive(run.Params.Number(QStringLiteral("Ras_Tochnost"), 0.001), 0.001);
    in.Geo = d.Geo;
    in.ClosedP = d.ClosedP;
    in.ClosedO = d.ClosedO;
    for (const TPipeRow& p : d.Pipes)
        in.Pipes.push_back({p.Id, p.Start, p.End, p.LengthP, p.LengthO, p.DiamP, p.DiamO,
            Positive(p.SherP, kHeatRoughness), Positive(p.SherO, kHeatRoughness), p.LossKoefP});
    for (const TSystemRow& s : d.Systems)
        if (s.SysType != calc::SysKind::ColdWater && s.Load > 0)
            in.Systems.push_back({s.Id, s.Consumer, s.SysType, s.Load, s.Temper, s.TempObr, s.RequiredHead, s.MixTemp,
                s.HotWaterLoad, s.HotWaterTemper, s.Shut, s.DeviceS});
    const calc::THeatResult r = calc::CalcHeat(in, tell.Fn());
    // "Наладка" (mode 2) keeps the surplus head at each input and sizes the devices that take it off.
    const calc::TThrottleLimits limits {run.Params.Number(QStringLiteral("MaxNapor"), 25),
        run.Params.Number(QStringLiteral("MinSoplo"), 3), run.Params.Number(QStringLiteral("MinShaiba"), 3)};
    return EndRun(db, tell, r, [&] { StoreHeat(db, run.Pair, d, r, run.Mode == 2 ? &limits : nullptr); });
}

// The pumping stations the water passes (every one reached but the run's own source), in id
// order, with the pumps of their passports: their number, connection (0 parallel, 1 series),
// head at no flow and impeller resistance per pump, or a fixed change of the incoming head.
std::vector<calc::TWaterStation> ReadStations(TStorage& db, const TPair& pair, const TNetworkData& d)
{
    QList<int> ids;
    for (auto it = d.Tip.cbegin(); it != d.Tip.cend(); ++it)
        if (it.value() == SchemTip::PNS && it.key() != pair.Source)
            ids.append(it.key());
    std::sort(ids.begin(), ids.end());
    QHash<int, calc::TWaterStation> read;
    ForIdNumbers(db,
        QStringLiteral("SELECT IdElem, Kol, Schem, Napor, Sopr, IsDopNapor, DopNapor FROM equip_params "
                       "WHERE IdElem IN (%1)"),
        ids, [&](const double* n) {
            calc::TWaterStation st;
            st.Id = int(n[0]);
            st.Pumps = std::max(0, int(n[1]));
            st.Serial = n[2] == 1;
            st.Head = n[3];
            st.Sopr = std::max(0.0, n[4]);
            if (n[5] != 0)
                st.Rise = n[6];
            read.insert(st.Id, st);
        });
    std::vector<calc::TWaterStation> r;
    for (int id : std::as_const(ids))
        if (read.contains(id))
            r.push_back(read.value(id));
    return r;
}

int RunWater(TStorage& db, TTeller& tell, const TRun& run)
{
    int answer = 0;
    const std::optional<TNetworkData> read =
        BeginRun(db, run, tell, QStringLiteral("Расчет водопроводной сети"), answer);
    if (!read)
        return answer;
    const TNetworkData& d = *read;
    calc::TWaterInput in;
    in.Source = run.Pair.Source;
    in.SourceType = run.Pair.SourceTip;
    in.Head = d.Geo.value(run.Pair.Source) + d.Regime->NaporP;
    in.Geo = d.Geo;
    in.Closed = d.ClosedP;
    for (const TPipeRow& p : d.Pipes)
        in.Pipes.push_back({p.Id, p.Start, p.End, p.LengthP, p.DiamP, Positive(p.SherP, kWaterRoughness)});
    for (const TSystemRow& s : d.Systems)
        if (s.SysType == calc::SysKind::ColdWater)
            in.Consumers.push_back(
                {s.Consumer, s.Id, s.Flow, d.Geo.value(s.Consumer) + d.Visota.value(s.Consumer), s.Shut});
    in.Stations = ReadStations(db, run.Pair, d);
    const calc::TWaterResult r = calc::CalcWater(in, tell.Fn());
    if (r.Converged && std::none_of(r.Consumers.cbegin(), r.Consumers.cend(), [](const auto& c) { return c.Fed; }))
        tell.Message(NoConsumerReached(run.Pair));
    else if (r.Converged && !TakesWater(in, r))
        tell.Message({QStringLiteral("Все потребители, до которых доходит сеть источника, отключены: расходы не "
                                     "рассчитаны"),
            run.Pair.Source, run.Pair.SourceTip});
    return EndRun(db, tell, r, [&] {
        TPairResults out(db, run.Pair);
        TResultWriter pipes(out.Pipes,
            {QStringLiteral("IdElem"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"),
                QStringLiteral("RashodP"), QStringLiteral("PoteriP"), QStringLiteral("NaporPN"),
                QStringLiteral("NaporPK"), QStringLiteral("GeoK"), QStringLiteral("VelocityP"),
                QStringLiteral("StepP")});
        TResultWriter view(out.Results, kViewPipeColumns);
        for (const calc::TWaterPipeResult& p : r.Pipes) {
            pipes.Put({p.Id, run.Pair.Source, run.Pair.Network, p.Rashod, p.Poteri, p.NaporN, p.NaporK, p.GeoK,
                p.Velocity, p.Step ? 1 : 0});
            view.Put({p.Id, std::abs(p.Poteri), 0, p.Step ? 1 : 0, 0});
        }
        TResultWriter nodes(out.Nodes, kNodeColumns);
        for (const calc::TWaterNodeResult& n : r.Nodes)
            nodes.Put({n.Id, run.Pair.Source, run.Pair.Network, n.Geo, n.Napor, 0, 0, 0, n.Napor, 0});
        TSystemWriter<TWaterSystemAt> systems(out.Systems, WaterSystemFields());
        TResultWriter koef(out.Koef, kKoefColumns);
        for (const calc::TWaterConsumerResult& c : r.Consumers) {
            systems.Put(run.Pair, c.System, c.Id, calc::SysKind::ColdWater, {c, d.Visota.value(c.Id)});
            koef.Put({c.Id, calc::SysKind::ColdWater, c.PlanFlow > 0 ? c.Flow / c.PlanFlow : 0, 0});
        }
        PutSource(out, run.Pair, in.Head, 0, r.Rashod, 0, 0, 0);
        out.Store();
    });
}

int RunDrain(TStorage& db, TTeller& tell, const TRun& run)
{
    int answer = 0;
    const std::optional<TNetworkData> read =
        BeginRun(db, run, tell, QStringLiteral("Расчет сети водоотведения"), answer);
    if (!read)
        return answer;
    const TNetworkData& d = *read;
    calc::TDrainInput in;
    in.Facility = run.Pair.Source;
    in.Geo = d.Geo;
    in.Invert = Inverts(d);
    for (const TPipeRow& p : d.Pipes)
        in.Pipes.push_back(DrainPipeOf(p));
    // A consumer gives back the cold water it takes; a shut one takes none.
    for (const TSystemRow& s : d.Systems)
        if (s.SysType == calc::SysKind::ColdWater && s.Flow > 0 && !s.Shut)
            in.Discharge[s.Consumer] += s.Flow * 1000 / 3600;
    const calc::TDrainResult r = calc::CalcDrain(in, tell.Fn());
    tell.Messages(r.Messages);
    tell.Progress(QStringLiteral("Запись результатов"), QString());
    InTransaction(db, [&] {
        TPairResults out(db, run.Pair);
        TResultWriter pipes(out.Pipes,
            {QStringLiteral("IdElem"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"), QStringLiteral("Rashod"),
                QStringLiteral("Velocity"), QStringLiteral("HD"), QStringLiteral("Uklon"), QStringLiteral("Poteri"),
                QStringLiteral("GeoN"), QStringLiteral("GeoK")});
        for (const calc::TDrainPipeResult& p : r.Pipes)
            if (p.Reached)
                pipes.Put({p.Id, run.Pair.Source, run.Pair.Network, p.Rashod, p.Velocity, p.HD, p.Slope, p.Poteri,
                    d.Geo.value(p.Up), d.Geo.value(p.Down)});
        TResultWriter nodes(out.Nodes, kNodeColumns);
        for (const calc::TDrainConsumerResult& c : r.Consumers)
            nodes.Put({c.Id, run.Pair.Source, run.Pair.Network, c.Geo, 0, 0, 0, 0, c.Napor, c.Rashod});
        PutSource(out, run.Pair, 0, 0, r.Rashod, 0, 0, 0);
        out.Store();
        return 0;
    });
    tell.Progress(QString(), QString(), false);
    return 0;
}

// Whether a pipe of the pair's network type starts at its source (wastewater: ends there, as
// any pipe at a facility does).
bool FeedsPipes(TStorage& db, const TPair& pair)
{
    QSqlQuery q = pair.Kind == kDrainKind
        ? db.Exec(NetworkSql::kPipesAtObject,
              {pair.Model, pair.Network, pair.Source, pair.Model, pair.Network, pair.Source})
        : db.Exec(NetworkSql::kPipeFrom, {pair.Model, pair.Network, pair.Source});
    return q.next();
}

// The checks made before the run leaves the event loop; an answer for the schedule, or none.
std::optional<int> ScheduleAnswer(TStorage& db, const TPair& pair)
{
    if (pair.Kind == kDrainKind)
        return std::nullopt; // gravity needs no schedule
    // A source that feeds no pipe of the type has nothing to calculate.
    if (!FeedsPipes(db, pair))
        return std::nullopt;
    const std::optional<TRegime> r = ReadRegime(db, pair);
    if (!r)
        return kNoSchedule;
    if (IsHeat(pair.Kind) && !ScheduleConsistent(r->Schedule))
        return kBadSchedule;
    return std::nullopt;
}

using TRunFn = int (*)(TStorage&, TTeller&, const TRun&);

// A run stores its results beside the model: a session that may write.
void RunGate(TCallContext& c)
{
    RequireWritable(c);
}

TRemoteValue Launch(TCallContext& c, int textArg, int modeArg, bool (*kindFits)(int), TRunFn work)
{
    TRun run;
    run.Pair = CheckPair(c);
    if (!kindFits(run.Pair.Kind))
        throw EHandlerError(
            QStringLiteral("%1: тип сети %2 не того вида (%3)").arg(c.Method).arg(run.Pair.Network).arg(run.Pair.Kind));
    run.Mode = c.Int(modeArg);
    c.SetRef(modeArg, run.Mode);
    if (textArg >= 0) {
        const QString bad = run.Params.Parse(c.Str(textArg));
        if (!bad.isEmpty())
            throw EHandlerError(bad);
        c.SetRef(textArg, c.Str(textArg));
    }
    if (const std::optional<int> answer = ScheduleAnswer(c.Db, run.Pair))
        return *answer;
    c.ContinueInBackground([run, work](TCallContext& w) {
        TTeller tell(&w.Session);
        return TRemoteValue(work(w.Db, tell, run));
    });
    return {};
}

TRunFn RunOfKind(int kind)
{
    if (IsHeat(kind))
        return RunHeat;
    if (kind == kWaterKind)
        return RunWater;
    return kind == kDrainKind ? RunDrain : nullptr;
}

TRemoteValue DoRaschetTeploSet(TCallContext& c)
{
    return Launch(c, 3, 2, IsHeat, RunHeat);
}
TRemoteValue DoRaschetHVS(TCallContext& c)
{
    return Launch(
        c, -1, 2, [](int kind) { return kind == kWaterKind; }, RunWater);
}
TRemoteValue DoRaschetDrain(TCallContext& c)
{
    return Launch(
        c, 2, 3, [](int kind) { return kind == kDrainKind; }, RunDrain);
}

// ---------------------------------------------------------------------------------------------
// What the launch reads around the runs

// A source of a model open to the session's role.
TSchemeRowRef SourceRow(TCallContext& c, int id)
{
    const std::optional<TSchemeRowRef> row = GateReadRow(c, id);
    if (!row || !SchemTip::IsSource(row->Tip))
        throw EHandlerError(QStringLiteral("%1: источник %2 не найден").arg(c.Method).arg(id));
    return *row;
}

// The network and the source of a call that passes both by reference, sent back as they came.
TSchemeRowRef NetworkAndSource(TCallContext& c, int networkArg, int sourceArg, int& network)
{
    c.RequireUser();
    network = c.Int(networkArg);
    const TSchemeRowRef source = SourceRow(c, c.Int(sourceArg));
    c.SetRef(networkArg, network);
    c.SetRef(sourceArg, source.Id);
    return source;
}

QList<TPair> HeatPairs(TCallContext& c, const TSchemeRowRef& source, int network)
{
    QList<TPair> r;
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Id, IdBase FROM network_types WHERE IdBase IN (?, ?) "
                                           "AND (? = 0 OR Id = ?) ORDER BY Id"),
        {kHeatKindFirst, kHeatKindLast, network, network});
    while (q.next())
        r.append({source.Id, source.Tip, source.Model, q.value(0).toInt(), q.value(1).toInt()});
    return r;
}

// The sources that the source's heat networks reach before any other source, in id order.
QList<int> FedSources(TCallContext& c, const TSchemeRowRef& source)
{
    QSet<int> fed;
    for (const TPair& pair : HeatPairs(c, source, 0)) {
        const TNetworkReach r = ReachNetwork(c.Db, pair);
        for (int id : r.Stops)
            if (r.Reach.Objects.contains(id) && !r.Valves.contains(id))
                fed.insert(id);
    }
    QList<int> r(fed.cbegin(), fed.cend());
    std::sort(r.begin(), r.end());
    return r;
}

// GetIstokChilds(var source, 0, 0): the sources it feeds, in dspSpisok ("Id", "Caption").
TRemoteValue GetIstokChilds(TCallContext& c)
{
    c.RequireUser();
    const TSchemeRowRef source = SourceRow(c, c.Int(0));
    c.SetRef(0, source.Id);
    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("Id"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("Caption"), T::WideString, 0, false}};
    const QList<int> fed = FedSources(c, source);
    QHash<int, QString> captions;
    ForIds(c.Db, QStringLiteral("SELECT Id, Cod FROM scheme_rows WHERE Id IN (%1)"), fed,
        [&](const QSqlQuery& q) { captions.insert(q.value(0).toInt(), q.value(1).toString()); });
    for (int id : fed)
        rows.Rows.append(TRow {id, captions.value(id)});
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// GetUchParams(var sources, var network, 0 ×6, var list, 1): the calculated flows of the pipes
// of the sources in dspDop ("Id2d", "RashodP", "RashodO"); a wastewater pipe's one flow stands
// for both. sources: a source; negated, the source and those it feeds; 0, the ids of the list.
TRemoteValue GetUchFlows(TCallContext& c)
{
    c.RequireUser();
    const int selector = c.Int(0);
    const int network = c.Int(1);
    QList<int> ids;
    if (selector > 0) {
        ids.append(SourceRow(c, selector).Id);
    } else if (selector < 0) {
        const TSchemeRowRef source = SourceRow(c, -selector);
        ids.append(source.Id);
        ids += FedSources(c, source);
    } else {
        for (const QString& part : c.Str(8).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            if (!ok)
                throw EHandlerError(QStringLiteral("GetUchParams: неверный список источников \"%1\"").arg(c.Str(8)));
            ids.append(SourceRow(c, id).Id);
        }
    }
    c.SetRef(0, selector);
    c.SetRef(1, network);
    c.SetRef(8, c.Str(8));
    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("Id2d"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("RashodP"), T::Double, 0, false},
        TFieldDef {QStringLiteral("RashodO"), T::Double, 0, false}};
    for (int id : std::as_const(ids)) {
        QSqlQuery q =
            c.Db.Exec(QStringLiteral("SELECT IdElem, CASE WHEN RashodP = 0 AND RashodO = 0 THEN Rashod ELSE "
                                     "RashodP END, CASE WHEN RashodP = 0 AND RashodO = 0 THEN Rashod ELSE "
                                     "RashodO END FROM calc_pipes WHERE IdIstok = ? AND (? = 0 OR IdNetwork = ?) "
                                     "ORDER BY IdElem"),
                {id, network, network});
        while (q.next())
            rows.Rows.append(TRow {q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble()});
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// What a heat-loss request asks for: the network type (0 every heat type), the outdoor
// temperature, the kind (10 normative and calculated, 1 normative, 0 calculated), the year a
// section without one was laid, and for a monthly request the month and year.
struct TLossRequest
{
    int Network = 0;
    double Tnv = 0;
    int Kind = 0;
    int UchVvod = 0;
    int Month = 0;
    int Year = 0;
    // The heat-loss run with flows gives the mean temperatures itself: supply, return and cold
    // water, °C.
    bool SetTemp = false;
    double Supply = 0, Return = 0, ColdWater = 0;
};

// The normative tables by the tables' laying kind: the supply and return rows of the table
// chosen for the year.
struct TNormTables
{
    QHash<int, std::pair<calc::TNormLossTable, calc::TNormLossTable>> ByKind;

    // The supply and return tables of a laying kind; empty ones for a kind without a table.
    const std::pair<calc::TNormLossTable, calc::TNormLossTable>& Of(int kind) const
    {
        static const std::pair<calc::TNormLossTable, calc::TNormLossTable> none;
        const auto it = ByKind.constFind(kind);
        return it == ByKind.cend() ? none : *it;
    }
};

TNormTables ReadNormTables(TStorage& db, int year)
{
    TNormTables r;
    // The table whose years hold the laying year first, then the first of its kind.
    QSqlQuery q = db.Exec(QStringLiteral("SELECT Id, TipProkl, TipTable, TipPoteri, Koef FROM norm_loss_tables "
                                         "ORDER BY TipProkl, CASE WHEN ? BETWEEN GodMin AND GodMax THEN 0 ELSE 1 END, "
                                         "Id"),
        {year});
    while (q.next()) {
        const int kind = q.value(1).toInt();
        if (r.ByKind.contains(kind))
            continue;
        const int tipTable = q.value(2).toInt(), tipPoteri = q.value(3).toInt();
        const double share = q.value(4).toDouble() > 0 ? q.value(4).toDouble() : 0.5;
        QList<calc::TNormLossRow> supply, ret;
        QSqlQuery rows =
            db.Exec(QStringLiteral("SELECT Diam, Temp, Poteri, TempP, PoteriP, TempO, PoteriO FROM norm_loss_rows "
                                   "WHERE IdTable = ? ORDER BY Diam"),
                {q.value(0)});
        while (rows.next()) {
            const auto v = [&](int i) { return rows.value(i).toDouble(); };
            if (tipPoteri == 0) {
                // One loss for both pipes, split by the table's coefficient (the supply's share).
                supply.append({v(0), v(3), v(4) * share});
                ret.append({v(0), v(5), v(4) * (1 - share)});
            } else if (tipTable == 1) {
                supply.append({v(0), v(3), v(4)});
                ret.append({v(0), v(5), v(6)});
            } else {
                supply.append({v(0), v(1), v(2)});
                ret.append({v(0), v(1), v(2)});
            }
        }
        r.ByKind.insert(kind, {calc::TNormLossTable(supply), calc::TNormLossTable(ret)});
    }
    return r;
}

// The sections of a boiler house's trunk networks carry the hot water all year; those behind a
// CTP (distribution networks, heating only) work in the heating season.
constexpr int kUchAllYear = 1;
constexpr int kUchHeatingSeason = 2;
bool AllYear(const TSchemeRowRef& source)
{
    return source.Tip != SchemTip::CTP;
}

// The tables' laying kind of a section's laying code: 1 channel, 2 overhead, 3 channel-less,
// 4 basement and 5 indoors (the rooms' table); -1 for a code without a table.
int NormTableKind(int prokladka)
{
    switch (prokladka) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
    case 5:
        return 3;
    default:
        return -1;
    }
}

// The month's stored means of a source on a network, when a monthly request has them.
struct TMonthMeans
{
    int Hours = 0;
    double TempP = 0, TempO = 0, TempHV = 0;
};

std::optional<TMonthMeans> MonthMeans(TStorage& db, const TPair& pair, const TLossRequest& r)
{
    if (r.Month < 1)
        return std::nullopt;
    QSqlQuery q = db.Exec(QStringLiteral("SELECT KolChasov, TempP, TempO, TempHV FROM istok_tempers WHERE IdIstok = ? "
                                         "AND IdObject = ? AND IdNetwork = ? AND Month = ? AND Year = ?"),
        {pair.Source, pair.Model, pair.Network, r.Month, r.Year});
    if (!q.next() || q.value(1).toDouble() <= 0)
        return std::nullopt;
    return TMonthMeans {q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()};
}

// The supply water's temperature along the source's pipes in the heat-loss run with flows: the
// water leaves the source at the run's supply temperature and every pipe cools it by its
// normative loss over the flow the last hydraulic run stored for it (1 Mcal per tonne and
// kelvin), so that a pipe far down a lightly loaded branch runs cooler and loses less; a pipe
// takes the mean of its inlet and outlet temperature. Without a stored flow (no run yet, a dead
// end) the water keeps its temperature, and the other requests take the one temperature for
// every pipe.
class TSupplyDrop
{
public:
    TSupplyDrop(TStorage& db, const TPair& pair, bool on, double supply)
        : fOn(on), fSource(pair.Source), fSupply(supply)
    {
        if (!on)
            return;
        QSqlQuery q = db.Exec(QStringLiteral("SELECT IdElem, abs(CASE WHEN RashodP = 0 THEN Rashod ELSE RashodP END) "
                                             "FROM calc_pipes WHERE IdIstok = ? AND IdNetwork = ?"),
            {pair.Source, pair.Network});
        while (q.next())
            fFlow.insert(q.value(0).toInt(), q.value(1).toDouble());
    }

    // The pipe's mean supply temperature; pipes come in the order the source reaches them.
    double Along(const TPipeRow& p, const calc::TNormLossTable& table, double koef, double coldWater) const
    {
        if (!fOn)
            return fSupply;
        const bool fromStart = fNode.contains(p.Start) || p.Start == fSource || !fNode.contains(p.End);
        const int up = fromStart ? p.Start : p.End, down = fromStart ? p.End : p.Start;
        const double in = fNode.value(up, fSupply);
        const double flow = fFlow.value(p.Id);
        double mean = in;
        if (flow > 1e-9) {
            // Two passes settle the mean: the loss at the inlet, then at the mean it gives.
            for (int pass = 0; pass < 2; ++pass) {
                const double q = calc::PipeLoss(table, {p.DiamP, p.LengthP, mean, koef}, coldWater).Norm;
                mean = in - std::min(q / flow, std::max(0.0, in - coldWater)) / 2;
            }
        }
        if (!fNode.contains(down))
            fNode.insert(down, 2 * mean - in);
        return mean;
    }

private:
    bool fOn;
    int fSource;
    double fSupply;
    QHash<int, double> fFlow; // t/h
    mutable QHash<int, double> fNode; // °C at the pipes' ends met so far
};

// Computes and stores the heat losses of every pipe the source reaches on its heat networks:
// the temperature-drop figures the hydraulic run takes (KoefP, QP …) and the normative and
// calculated losses with the leakage that the summary shows. The kind not asked for keeps the
// values stored before. A request of a month with stored means takes their temperatures and
// covers their hours.
// Returns kBadSchedule when the request sets the temperatures and a network has no consistent
// schedule to go by, else 0.
int StoreSectionLosses(TCallContext& c, const TSchemeRowRef& source, const TLossRequest& r)
{
    int status = 0;
    const TNormTables tables = ReadNormTables(c.Db, r.UchVvod);
    for (const TPair& pair : HeatPairs(c, source, r.Network)) {
        const TNetworkData d = ReadNetwork(c.Db, pair, kReadSections);
        // Only the losses are written below: the networks walked stay walked.
        const QString unchanged = c.Db.ChangeMark();
        // The kind not asked for keeps what was stored before.
        QHash<int, std::array<double, 4>> before;
        if (r.Kind != 10) {
            QSqlQuery prev = c.Db.Exec(QStringLiteral("SELECT IdElem, NormP, NormO, RasP, RasO FROM "
                                                      "pipe_heat_losses WHERE IdIstok = ? AND IdNetwork = ?"),
                {pair.Source, pair.Network});
            while (prev.next())
                before.insert(prev.value(0).toInt(),
                    {prev.value(1).toDouble(), prev.value(2).toDouble(), prev.value(3).toDouble(),
                        prev.value(4).toDouble()});
        }
        c.Db.Exec(QStringLiteral("DELETE FROM pipe_heat_losses WHERE IdIstok = ? AND IdNetwork = ?"),
            {pair.Source, pair.Network});
        if (!d.Regime || (r.SetTemp && !ScheduleConsistent(d.Regime->Schedule))) {
            status = r.SetTemp ? kBadSchedule : status;
            KeepWalks(c.Db, unchanged);
            continue;
        }
        const calc::TSchedule& s = d.Regime->Schedule;
        double supply = s.Supply(r.Tnv);
        double ret = s.Tvvoz + (s.T2 - s.Tvvoz) * s.Share(r.Tnv, s.Tvvoz);
        double coldWater = 5;
        QSqlQuery hv =
            c.Db.Exec(QStringLiteral("SELECT TempHV FROM istok_networks WHERE IdIstok = ? AND IdNetwork = ?"),
                {pair.Source, pair.Network});
        if (hv.next() && hv.value(0).toDouble() > 0)
            coldWater = hv.value(0).toDouble();
        double hours = 1;
        const std::optional<TMonthMeans> month = r.SetTemp ? std::nullopt : MonthMeans(c.Db, pair, r);
        if (r.SetTemp) {
            supply = r.Supply;
            ret = r.Return > 0 ? r.Return : ret;
            coldWater = r.ColdWater > 0 ? r.ColdWater : coldWater;
        }
        if (month) {
            supply = month->TempP;
            ret = month->TempO > 0 ? month->TempO : ret;
            coldWater = month->TempHV > 0 ? month->TempHV : coldWater;
            hours = month->Hours > 0 ? month->Hours : 1;
        }
        QList<int> ids;
        for (const TPipeRow& p : d.Pipes)
            ids.append(p.Id);
        QHash<int, int> laying;
        ForIds(c.Db, QStringLiteral("SELECT IdElem, UTip, Tip FROM element_classes WHERE IdElem IN (%1)"), ids,
            [&](const QSqlQuery& q) {
                laying.insert(q.value(0).toInt(), q.value(1).toInt() > 0 ? q.value(1).toInt() : q.value(2).toInt());
            });
        QHash<int, std::pair<double, double>> koef;
        ForIds(c.Db, QStringLiteral("SELECT IdSection, KoefP, KoefO FROM section_loss_koef WHERE IdSection IN (%1)"),
            ids, [&](const QSqlQuery& q) {
                koef.insert(q.value(0).toInt(), {q.value(1).toDouble(), q.value(2).toDouble()});
            });
        TRowWriter w(c.Db, QStringLiteral("pipe_heat_losses"),
            {QStringLiteral("IdElem"), QStringLiteral("IdIstok"), QStringLiteral("IdNetwork"), QStringLiteral("KoefP"),
                QStringLiteral("KoefO"), QStringLiteral("QP"), QStringLiteral("QO"), QStringLiteral("Tnv"),
                QStringLiteral("Kind"), QStringLiteral("NormP"), QStringLiteral("NormO"), QStringLiteral("KoefNormP"),
                QStringLiteral("KoefNormO"), QStringLiteral("RasP"), QStringLiteral("RasO"), QStringLiteral("UtechP"),
                QStringLiteral("UtechO"), QStringLiteral("UtechTP"), QStringLiteral("UtechTO"),
                QStringLiteral("UsedChasi"), QStringLiteral("Month"), QStringLiteral("Year")});
        constexpr double kKcalPerW = 0.8598;
        const TSupplyDrop drop(c.Db, pair, r.SetTemp, supply);
        for (const TPipeRow& p : d.Pipes) {
            const double kp = calc::NormativeLossKoef(p.DiamP / 1000);
            const double ko = calc::NormativeLossKoef(p.DiamO / 1000);
            const auto& table = tables.Of(NormTableKind(laying.value(p.Id)));
            const auto [fp, fo] = koef.value(p.Id, {1.0, 1.0});
            const double pipeSupply = drop.Along(p, table.first, fp, coldWater);
            const calc::TPipeLoss lp = calc::PipeLoss(table.first, {p.DiamP, p.LengthP, pipeSupply, fp}, coldWater);
            const calc::TPipeLoss lo = calc::PipeLoss(table.second, {p.DiamO, p.LengthO, ret, fo}, coldWater);
            const std::array<double, 4> old = before.value(p.Id, {0.0, 0.0, 0.0, 0.0});
            const bool norm = r.Kind == 10 || r.Kind == 1, ras = r.Kind == 10 || r.Kind == 0;
            w.Put({p.Id, pair.Source, pair.Network, kp, ko,
                kp * p.LengthP * std::max(0.0, supply - d.SoilTemp) * kKcalPerW,
                ko * p.LengthO * std::max(0.0, ret - d.SoilTemp) * kKcalPerW, r.Tnv, r.Kind,
                norm ? lp.Norm * hours : old[0], norm ? lo.Norm * hours : old[1], fp, fo, ras ? lp.Ras * hours : old[2],
                ras ? lo.Ras * hours : old[3], lp.Utech * hours, lo.Utech * hours, lp.UtechT * hours, lo.UtechT * hours,
                month ? 1 : 0, r.Month, r.Year});
        }
        KeepWalks(c.Db, unchanged);
    }
    return status;
}

// Storing the losses takes a session that may write and full rights to the sections' laying
// data.
bool MayStoreLosses(TCallContext& c)
{
    return !c.Session.ReadOnly() && RoleAccess(c.Db, c.Session.RoleId(), QStringLiteral("Dat_Uch_Prokl")) == 2;
}

// The write gate of a run over several sources, which stores what it computes.
void LossWriteGate(TCallContext& c)
{
    RequireWritable(c);
    if (!MayStoreLosses(c))
        throw EHandlerError(QStringLiteral("%1: нет прав (Dat_Uch_Prokl)").arg(c.Method));
}

// The write gate of a run for one source: one of a pipe, and one the session may not store, store
// nothing (the losses are computed all the same).
void LossRunGate(TCallContext& c)
{
    c.WritesNothing = c.Int(0) > 0 || !MayStoreLosses(c);
}

TDataPacket StoredLossRows(TCallContext& c, const TSchemeRowRef& source, int network);

// CalcUchTeploPoteri(0, var source, var network, var Tnv, set temperature, 0, 0, var air in
// rooms, var air in basements, var year laid, var diameters, no-flow losses, 0, var mass share,
// 0, 0, 0, '', var kind): the heat losses of every pipe of the source's heat networks (one
// type, or all when network is 0) at the outdoor temperature (StoreSectionLosses). A session
// that may not store them (read only, or without full rights to the laying data) has them
// computed all the same, kept for its own reads and the store left as it was.
TRemoteValue CalcUchTeploPoteri(TCallContext& c)
{
    c.RequireUser();
    if (c.Int(0) > 0)
        return PipeLosses(c);
    const TSchemeRowRef source = SourceRow(c, c.Int(1));
    TLossRequest r;
    r.Network = c.Int(2);
    r.Tnv = c.Args.value(3).ToDouble();
    r.UchVvod = c.Int(9);
    r.Kind = c.Int(18);
    // The run with flows passes its mean temperatures (air 5, ground 6, cold water 12, supply
    // 14, return 15); the other requests pass zeros there.
    r.Supply = c.Args.value(14).ToDouble();
    r.Return = c.Args.value(15).ToDouble();
    r.ColdWater = c.Args.value(12).ToDouble();
    r.SetTemp = c.Bool(4) && r.Supply > 0;
    for (int i = 1; i <= 18; ++i)
        if (c.IsByRef(i))
            c.SetRef(i, c.Args.value(i).Variant());
    if (!c.WritesNothing) {
        for (const TPair& pair : HeatPairs(c, source, r.Network))
            c.Session.UnstoredLosses.remove({source.Id, pair.Network});
        return TRemoteValue(InTransaction(c.Db, [&] { return StoreSectionLosses(c, source, r); }));
    }
    c.Db.Begin();
    try {
        const int status = StoreSectionLosses(c, source, r);
        for (const TPair& pair : HeatPairs(c, source, r.Network))
            c.Session.UnstoredLosses.insert({source.Id, pair.Network}, StoredLossRows(c, source, pair.Network));
        c.Db.Rollback();
        return TRemoteValue(status);
    } catch (...) {
        c.Db.Rollback();
        throw;
    }
}

// The sources of CalcAllUchTeploPoteri's first argument: "*" and a source's id for that
// source and those it feeds, else the ids joined by ","; an empty text names none.
QList<TSchemeRowRef> LossSources(TCallContext& c, const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\*\\d{1,9}|\\d{1,9}(,\\d{1,9})*)?$"));
    if (!shape.match(text).hasMatch())
        throw EHandlerError(QStringLiteral("%1: неверный список источников \"%2\"").arg(c.Method, text));
    QList<TSchemeRowRef> r;
    if (text.startsWith(QLatin1Char('*'))) {
        r.append(SourceRow(c, text.mid(1).toInt()));
        for (int id : FedSources(c, r.first()))
            r.append(SourceRow(c, id));
        return r;
    }
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        r.append(SourceRow(c, part.toInt()));
    return r;
}

// CalcAllUchTeploPoteri(sources, var network, var Tnv, set temperature, 0, 0, var air in rooms,
// var air in basements, var year laid, var diameters, no-flow losses, 0, var mass share, month,
// year, var kind): the same for several sources, with the month's stored means when there are
// some.
TRemoteValue CalcAllUchTeploPoteri(TCallContext& c)
{
    c.RequireUser();
    const QList<TSchemeRowRef> sources = LossSources(c, c.Str(0));
    TLossRequest r;
    r.Network = c.Int(1);
    r.Tnv = c.Args.value(2).ToDouble();
    r.UchVvod = c.Int(8);
    r.Month = c.Int(13);
    bool yearOk = false;
    r.Year = c.Str(14).trimmed().toInt(&yearOk);
    if (r.Month < 1 || r.Month > 12 || !yearOk)
        throw EHandlerError(QStringLiteral("%1: неверный месяц или год").arg(c.Method));
    r.Kind = c.Int(15);
    for (int i : {0, 1, 2, 6, 7, 8, 9, 12, 15})
        c.SetRef(i, c.Args.value(i).Variant());
    InTransaction(c.Db, [&] {
        for (const TSchemeRowRef& s : sources)
            StoreSectionLosses(c, s, r);
        return 0;
    });
    return {};
}

// The read of the stored heat losses of the source's pipes on the network, with their ends,
// owner, laying, lengths and diameters: each column named as its field.
struct TLossRowsQuery
{
    QString Sql;
    QVariantList Params;
    QList<TFieldDef> Fields;
};

TLossRowsQuery LossRowsQuery(const TSchemeRowRef& source, int network)
{
    TLossRowsQuery r;
    QStringList columns;
    const auto column = [&](const char* name, T type, const QString& expression) {
        r.Fields.append(TFieldDef {QString::fromLatin1(name), type, 0, false});
        columns.append(QStringLiteral("%1 AS %2").arg(expression, QString::fromLatin1(name)));
    };
    column("Id2D", T::Int32, QStringLiteral("h.IdElem"));
    column("UsedChasi", T::Bool16, QStringLiteral("h.UsedChasi"));
    column("Prokladka", T::Int32, QStringLiteral("CASE WHEN e.UTip > 0 THEN e.UTip ELSE COALESCE(e.Tip, 0) END"));
    column("Prin", T::Int32, QStringLiteral("COALESCE(e.Prin, 0)"));
    column("PrinCap", T::WideString, QStringLiteral("COALESCE(o.Cap, '')"));
    column("UchType", T::Int32, QString::number(AllYear(source) ? kUchAllYear : kUchHeatingSeason));
    // A node's caption: its code, else its building's address parts (the client composes them).
    for (int n : {1, 2}) {
        const char* end = n == 1 ? "_NU" : "_KU";
        const auto part = [&](const char* name, const QString& expression) {
            column((QByteArray(name) + end).constData(), T::WideString,
                expression.contains(QLatin1String("%1")) ? expression.arg(n) : expression);
        };
        part("Cod", QStringLiteral("COALESCE(n%1.Cod, '')"));
        part("ShortCap", QStringLiteral("COALESCE(a%1.ShortCap, '')"));
        part("Number", QStringLiteral("COALESCE(a%1.Number, '')"));
        part("Block", QStringLiteral("COALESCE(a%1.Block, '')"));
        part("Structure", QStringLiteral("COALESCE(a%1.Structure, '')"));
        part("VvodNumber", QStringLiteral("''"));
    }
    column("DlinaP", T::Double, QStringLiteral("COALESCE(sp.DlinaP, 0)"));
    column("DlinaO", T::Double, QStringLiteral("COALESCE(sp.DlinaO, 0)"));
    column("UDiamP", T::Double,
        QStringLiteral("COALESCE(CASE WHEN sp.DiamV_P > 0 THEN sp.DiamV_P ELSE sp.DiamU_P END, 0)"));
    column("UDiamO", T::Double,
        QStringLiteral("COALESCE(CASE WHEN sp.DiamV_O > 0 THEN sp.DiamV_O ELSE sp.DiamU_O END, 0)"));
    for (const auto& [name, stored] : {std::pair {"NormTeploPoteriP", "NormP"}, std::pair {"NormTeploPoteriO", "NormO"},
             std::pair {"KoefNormPoteriP", "KoefNormP"}, std::pair {"KoefNormPoteriO", "KoefNormO"},
             std::pair {"TeploPoteriP", "RasP"}, std::pair {"TeploPoteriO", "RasO"}, std::pair {"NormUtechP", "UtechP"},
             std::pair {"NormUtechO", "UtechO"}, std::pair {"NormUtechTP", "UtechTP"},
             std::pair {"NormUtechTO", "UtechTO"}})
        column(name, T::Double, QStringLiteral("h.") + QString::fromLatin1(stored));
    r.Sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
        QStringLiteral(" FROM pipe_heat_losses h JOIN scheme_rows r ON r.Id = h.IdElem "
                       "LEFT JOIN section_params sp ON sp.IdSection = h.IdElem "
                       "LEFT JOIN element_classes e ON e.IdElem = h.IdElem "
                       "LEFT JOIN directories o ON o.Kind = 'Organiz' AND o.Id = e.Prin "
                       "LEFT JOIN scheme_rows n1 ON n1.Id = abs(r.Nusel) "
                       "LEFT JOIN scheme_rows n2 ON n2.Id = abs(r.Kusel) "
                       "LEFT JOIN addresses a1 ON a1.Id = n1.IdAddress "
                       "LEFT JOIN addresses a2 ON a2.Id = n2.IdAddress "
                       "WHERE h.IdIstok = ? AND h.IdNetwork = ? ORDER BY h.IdElem");
    r.Params = {source.Id, network};
    return r;
}

// The stored heat losses of the source's pipes on the network, as a packet the session keeps.
TDataPacket StoredLossRows(TCallContext& c, const TSchemeRowRef& source, int network)
{
    const TLossRowsQuery read = LossRowsQuery(source, network);
    TDataPacket rows;
    rows.Fields = read.Fields;
    QSqlQuery q = c.Db.Exec(read.Sql, read.Params);
    const int columns = int(rows.Fields.size());
    while (q.next()) {
        TRow row;
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        row[1] = q.value(1).toInt() != 0;
        rows.Rows.append(row);
    }
    return rows;
}

// UchProkladka(var network, var source, 0, 10, 0): the heat losses of the source's pipes on
// the network in dspDop: those the session computed without storing them, else the stored
// (encoded as they are read: a large network's rows never become variants).
TRemoteValue UchProkladkaLosses(TCallContext& c)
{
    int network = 0;
    const TSchemeRowRef source = NetworkAndSource(c, 0, 1, network);
    const auto unstored = c.Session.UnstoredLosses.constFind({source.Id, network});
    if (unstored != c.Session.UnstoredLosses.constEnd() && !MayStoreLosses(c)) {
        c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(*unstored));
        return {};
    }
    const TLossRowsQuery read = LossRowsQuery(source, network);
    TStorage::TEncodedRows rows =
        c.Db.SelectEncoded(read.Sql, read.Params, read.Fields, std::numeric_limits<qint64>::max());
    c.Prepare(
        QStringLiteral("dspDop"), TPreparedProvider::ReadOnlyEncoded(read.Fields, std::move(rows.Bytes), rows.Count));
    return {};
}

// -- The heat-loss run with flows ------------------------------------------------------------

// CalcPotrObem(var network, var source, filter, 0): the water volumes of the heat-use systems of
// the consumers the source feeds on the network, m3, in dspDop ("ZSO" dependent heating, "VNV"
// and "VVV" the two ventilation kinds), from their design loads times the specific volume of
// their kind. The filter, when given, is "(0" and ",id" per consumer and ")": only those.
TRemoteValue CalcPotrObem(TCallContext& c)
{
    int network = 0;
    const TSchemeRowRef source = NetworkAndSource(c, 0, 1, network);
    const QString filter = c.Str(2);
    static const QRegularExpression shape(QStringLiteral("^\\(0(,\\d{1,9})*\\)$"));
    std::optional<QSet<int>> only;
    if (!filter.isEmpty()) {
        if (!shape.match(filter).hasMatch())
            throw EHandlerError(QStringLiteral("CalcPotrObem: неверный список потребителей \"%1\"").arg(filter));
        only.emplace();
        for (const QString& id : filter.mid(1, filter.size() - 2).split(QLatin1Char(',')))
            only->insert(id.toInt());
    }
    double zso = 0, vnv = 0, vvv = 0;
    for (const TPair& pair : HeatPairs(c, source, network)) {
        const TNetworkData d = ReadNetwork(c.Db, pair, kReadSystems);
        for (const TSystemRow& sys : d.Systems) {
            if (only && !only->contains(sys.Consumer))
                continue;
            const double gcal = sys.Load / 1000;
            if (sys.SysType == calc::SysKind::DependentHeating ||
                sys.SysType == calc::SysKind::SerialHotWaterAndHeating ||
                sys.SysType == calc::SysKind::PreHotWaterAndHeating)
                zso += gcal * calc::kHeatingVolumePerGcal;
            else if (sys.SysType == calc::SysKind::VentilationLow)
                vnv += gcal * calc::kVentilationVolumePerGcal;
            else if (sys.SysType == calc::SysKind::VentilationHigh)
                vvv += gcal * calc::kVentilationVolumePerGcal;
        }
    }
    TDataPacket rows;
    for (const char* name : {"ZSO", "VNV", "VVV"})
        rows.Fields.append(TFieldDef {QString::fromLatin1(name), T::Double, 0, false});
    rows.Rows.append(TRow {zso, vnv, vvv});
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// SARZ(0, 0, var network, var source, '', 0, 0, '', 0, 50): the water the automatic regulating
// and protecting devices (the pressure regulators the source reaches) let off in a year, m3.
TRemoteValue SarzVolume(TCallContext& c)
{
    int network = 0;
    const TSchemeRowRef source = NetworkAndSource(c, 2, 3, network);
    int devices = 0;
    for (const TPair& pair : HeatPairs(c, source, network)) {
        const TNetworkData d = ReadNetwork(c.Db, pair, kReadObjects);
        for (int id : d.Reached)
            devices += d.Tip.value(id) == SchemTip::Regul ? 1 : 0;
    }
    return TRemoteValue::Double(devices * calc::kSarzVolumePerYear);
}

} // namespace

QList<TIndexedQuery> ResultStoreQueries()
{
    return {{QStringLiteral("pair's coefficients"), PairKoefRows(),
        {QStringLiteral("calc_systems_pair"), QStringLiteral("sqlite_autoindex_calc_koef_1")}}};
}

TRemoteValue SourcePipeVolumes(TCallContext& c)
{
    int network = 0;
    const TSchemeRowRef source = NetworkAndSource(c, 0, 1, network);
    c.SetRef(2, c.Int(2));
    c.SetRef(3, c.Int(3));
    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("Id2d"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("Prin"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("AllYear"), T::Int32, 0, false}};
    for (const char* name : {"DiamP", "DlinaP", "DiamO", "DlinaO"})
        rows.Fields.append(TFieldDef {QString::fromLatin1(name), T::Double, 0, false});
    const int allYear = AllYear(source) ? 1 : 0;
    for (const TPair& pair : HeatPairs(c, source, network)) {
        const TNetworkData d = ReadNetwork(c.Db, pair, kReadSections);
        QList<int> ids;
        for (const TPipeRow& p : d.Pipes)
            ids.append(p.Id);
        QHash<int, int> prin;
        ForIds(c.Db, QStringLiteral("SELECT IdElem, Prin FROM element_classes WHERE IdElem IN (%1)"), ids,
            [&](const QSqlQuery& q) { prin.insert(q.value(0).toInt(), q.value(1).toInt()); });
        for (const TPipeRow& p : d.Pipes)
            rows.Rows.append(TRow {p.Id, prin.value(p.Id), allYear, p.DiamP, p.LengthP, p.DiamO, p.LengthO});
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

namespace {

// The launch mode: a byte, or an integer from other callers.
TParamSpec ModeArg()
{
    return {T::Byte, true, false, false, T::Int32};
}

} // namespace

int CalculateModel(TStorage& db, int model, int heatMode, const QString& heatParams, bool heatOnly)
{
    QList<std::pair<int, int>> sources;
    QSqlQuery s = db.Exec(QStringLiteral("SELECT Id, Tip FROM scheme_rows WHERE IdObject = ? AND "
                                         "Tip IN (71, 72, 73, 74, 102) ORDER BY Tip, Id"),
        {model});
    while (s.next())
        sources.append({s.value(0).toInt(), s.value(1).toInt()});
    QList<std::pair<int, int>> networks;
    QSqlQuery n = db.Exec(QStringLiteral("SELECT Id, IdBase FROM network_types ORDER BY Id"));
    while (n.next())
        networks.append({n.value(0).toInt(), n.value(1).toInt()});
    TTeller quiet(nullptr);
    int stored = 0;
    for (const auto& [source, tip] : std::as_const(sources))
        for (const auto& [network, kind] : std::as_const(networks)) {
            const TRunFn work = RunOfKind(kind);
            if (!work || (heatOnly && !IsHeat(kind)))
                continue;
            TRun run;
            run.Pair = {source, tip, model, network, kind};
            run.Mode = heatMode;
            if (IsHeat(kind)) {
                const QString bad = run.Params.Parse(heatParams);
                if (!bad.isEmpty())
                    throw EHandlerError(bad);
            }
            // A source that feeds no pipe of the type has nothing to calculate, and a walk to
            // learn so costs as much as one of a district.
            if (!FeedsPipes(db, run.Pair) || ScheduleAnswer(db, run.Pair))
                continue;
            stored += work(db, quiet, run) == 0 ? 1 : 0;
        }
    return stored;
}

QString ResultPairOrder(const QString& alias, int source)
{
    QString order = source > 0 ? QStringLiteral("%1.IdIstok = %2 DESC, ").arg(alias).arg(source) : QString();
    return order +
        QStringLiteral("(SELECT run.RunNo FROM calc_runs run WHERE run.IdIstok = %1.IdIstok AND run.IdNetwork = "
                       "%1.IdNetwork) DESC, %1.IdNetwork, %1.IdIstok")
            .arg(alias);
}

QString ChosenResultRow(
    const QString& table, const QString& alias, const QString& object, const QString& condition, int source)
{
    return QStringLiteral("%2.rowid = (SELECT x.rowid FROM %1 x WHERE x.%3 = %2.%3%4 ORDER BY %5 LIMIT 1)")
        .arg(table, alias, object, condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition,
            ResultPairOrder(QStringLiteral("x"), source));
}

TSchemeRowRef CalcSourceRow(TCallContext& c, int id)
{
    return SourceRow(c, id);
}

void RegisterCalcHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("FindDataErrors"), {Ref(T::Int32), Ref(T::Int32), Ref(T::Int32)}, Reads(), FindDataErrors,
        QStringLiteral("(var source, var network, var kind) the faults that keep the pair from being calculated in "
                       "`dspDop` (`ErrObjType`, `ErrIdObj`, `Msg`); true when any"));
    t.Add(QStringLiteral("DoRaschetTeploSet"),
        {Ref(T::Int32), Ref(T::Int32), ModeArg(), Ref(T::WideString), In(T::WideString)}, WritesResults(RunGate),
        DoRaschetTeploSet,
        QStringLiteral(
            "(var source, var network, var mode, var parameters, '') the heating network's run off the event "
            "loop: 0 stored, 1 no schedule, 2 a bad schedule, 3 not settled or refused"));
    t.Add(QStringLiteral("DoRaschetHVS"), {Ref(T::Int32), Ref(T::Int32), ModeArg()}, WritesResults(RunGate),
        DoRaschetHVS,
        QStringLiteral("(var source, var network, var mode) the cold-water network's run: 0 stored, 1 no heads row, 3 "
                       "not settled or refused"));
    t.Add(QStringLiteral("DoRaschetDrain"), {Ref(T::Int32), Ref(T::Int32), Ref(T::WideString), ModeArg()},
        WritesResults(RunGate), DoRaschetDrain,
        QStringLiteral(
            "(var source, var network, var parameters, var mode) the wastewater network's run: 0 stored, 3 refused"));
    t.Add(QStringLiteral("GetIstokChilds"), {Ref(T::Int32), InOrRef(T::Int32), In(T::Int32)}, Reads(), GetIstokChilds,
        QStringLiteral("(var source, 0, 0) the sources its heat networks feed, in `dspSpisok` (`Id`, `Caption`)"));
    t.Add(QStringLiteral("GetUchParams"), {1}, UchParamsArgs(), Reads(), GetUchFlows,
        QStringLiteral("(var sources, var network, 0 ×6, var list, 1) the calculated flows of the sources' pipes in "
                       "`dspDop` (`Id2d`, `RashodP`, `RashodO`); sources: an id, a negated id with the sources it "
                       "feeds, or 0 and the list's ids"));
    // A temperature the run with flows passes by reference, 0 by value from the other requests.
    const TParamSpec temp {T::Int32, false, false, true, T::Double};
    QList<TParamSpec> losses = {In(T::Int32), Ref(T::Int32), Ref(T::Int32), Ref(T::Double), In(T::Bool16), temp, temp,
        Ref(T::Double), Ref(T::Double), Ref(T::Int32), TParamSpec {T::Byte, true, false, false, T::Int32},
        In(T::Bool16), temp, Ref(T::Double), temp, temp, In(T::Int32), InOrRef(T::WideString), InOrRef(T::Int32)};
    t.Add(QStringLiteral("CalcUchTeploPoteri"), losses, WritesResults(LossRunGate), CalcUchTeploPoteri,
        QStringLiteral(
            "(0, var source, var network, var Tnv, …, var kind) the heat losses of the source's heat pipes at "
            "the outdoor temperature on the normative tables, stored with the calculated losses and the "
            "normative leakage; kind 10 both, 1 normative, 0 calculated; with the temperatures set (the run "
            "with flows), at its mean supply, return and cold-water temperatures, the supply cooling along the "
            "stored flows: 2 when a network has no consistent schedule; with a pipe's id first, that pipe's "
            "losses in `dspDop` and a status; a session that may not store (read only, or without full "
            "`Dat_Uch_Prokl`) has them computed for its own reads and the store left as it was"));
    t.Add(QStringLiteral("CalcAllUchTeploPoteri"),
        {InOrRef(T::WideString), Ref(T::Int32), Ref(T::Double), In(T::Bool16), In(T::Int32), In(T::Int32),
            Ref(T::Double), Ref(T::Double), Ref(T::Int32), TParamSpec {T::Byte, true, false, false, T::Int32},
            In(T::Bool16), In(T::Int32), Ref(T::Double), In(T::Int32), In(T::WideString), Ref(T::Int32)},
        WritesResults(LossWriteGate), CalcAllUchTeploPoteri,
        QStringLiteral("(sources, var network, var Tnv, …, month, year, var kind) the same for \"*id\" (a source and "
                       "those it feeds) or a list of source ids, at the month's stored means when there are some"));
    t.Add(QStringLiteral("UchProkladka"), {10},
        {Ref(T::Int32), Ref(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)}, Reads(), UchProkladkaLosses,
        QStringLiteral("(var network, var source, 0, 10, 0) the heat losses of the source's pipes in `dspDop` (those "
                       "the session computed without storing them, else the stored), "
                       "`UchType` 1 sections working all year (a boiler house's), 2 the heating season (a CTP's)"));
    t.Add(QStringLiteral("CalcPotrObem"), {Ref(T::Int32), Ref(T::Int32), In(T::WideString), In(T::Int32)}, Reads(),
        CalcPotrObem,
        QStringLiteral("(var network, var source, filter, 0) the water volumes of the fed consumers' heat-use systems "
                       "in `dspDop` (`ZSO`, `VNV`, `VVV`, m3); filter \"(0,id,…)\" or empty for all"));
    t.Add(QStringLiteral("SARZ"), {50},
        {In(T::Int32), In(T::Int32), Ref(T::Int32), Ref(T::Int32), In(T::WideString), In(T::Int32), In(T::Int32),
            In(T::WideString), In(T::Int32), In(T::Int32)},
        Reads(), SarzVolume,
        QStringLiteral("(0, 0, var network, var source, '', 0, 0, '', 0, 50) the water the pressure regulators the "
                       "source reaches let off in a year, m3"));
}
