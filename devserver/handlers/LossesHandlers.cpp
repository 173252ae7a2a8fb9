// Heat losses and operating regimes:
//   GetSumNagr('', var source, var network, code): the summed design loads of the
//     consumers that the source feeds on the network (every consumer at an end of a
//     pipe of that network reachable from the source), Mcal/h: code 3 heating
//     (dependent and independent heating, and the heating part of the combined
//     hot-water schemes), code 4 hot water of the parallel scheme.
//   TeploKoef(var model, op, set): the heat-use regimes of the model (its own and
//     those offered in every model): op 0 with set 0 lists them in dspSpisok, with
//     a set id prepares that one set there, writable (caption and coefficients);
//     op 1 creates a set in the model and returns its id in the third argument;
//     op 3 deletes the set. Writes need a writable session with full access to
//     "fn_Edit".
//   Istochniki and GetIstokChilds, the sources a source feeds, are answered with the
//     source data and the calculation.
//   IstokTempers(var network, "(id1,id2,...)", var year, var month, op): op 1 the
//     actual monthly values of the listed sources in the session's model, in
//     dspSpisok ("IdI", "Caption", "NaznCap", "KolChasov", "TempP", "TempO",
//     "TempVoz", "TempGrunt", "TempHV"; zeros where none is stored); op 3 stores
//     for them the supply and return temperatures of their schedules on the
//     network at the month's stored air temperature (fn_Edit, writable session).
//   PlotnostVoda(0, var t, 0, 5), GetNormTempersPodPom(var, var): the density of water and the
//     air of rooms and basements for the heat-loss run with flows (its periods and water
//     temperatures are the normative temperatures' directory: DirectoryHandlers.cpp).
//   The monthly batch of ClientQuery (IstokTempersBatch): the delete of the shown
//     pairs and one insert per source, read strictly, applied with bound values in
//     one transaction.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Apply.h"
#include "storage/Storage.h"

#include "calc/HeatLoss.h"
#include "calc/HeatNetwork.h"
#include "calc/Traversal.h"

#include <QRegularExpression>

#include <algorithm>
#include <QSet>

#include <cmath>

namespace {

using T = TValueType;

constexpr int kSumHeating = 3;
constexpr int kSumHotWater = 4;

} // namespace

QList<int> FedConsumers(TCallContext& c, int source, int network)
{
    const std::optional<TSchemeRowRef> row = GateReadRow(c, source);
    if (!row)
        return {};
    QList<calc::TEdge> edges;
    QSqlQuery pipes = c.Db.Exec(
        QStringLiteral(
            "SELECT Id, abs(Nusel), abs(Kusel) FROM scheme_rows WHERE Tip = ? AND IdNetwork = ? AND IdObject = ?"),
        {SchemTip::Pipe, network, row->Model});
    while (pipes.next())
        edges.append({pipes.value(0).toInt(), pipes.value(1).toInt(), pipes.value(2).toInt()});
    const QList<int> reached = calc::Reach(source, edges).Order;
    QList<int> consumers;
    for (int id : reached) {
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?"),
            {id, SchemTip::Potreb, row->Model});
        if (q.next())
            consumers.append(id);
    }
    return consumers;
}

namespace {

TRemoteValue GetSumNagr(TCallContext& c)
{
    const int source = c.Int(1);
    const int network = c.Int(2);
    const int code = c.Int(3);
    double sum = 0;
    for (int consumer : FedConsumers(c, source, network)) {
        const QString sql = code == kSumHeating
            ? QStringLiteral("SELECT COALESCE(SUM(CASE WHEN SysType IN (1, 9) THEN Nagr WHEN SysType IN (4, 10) "
                             "THEN NagrO ELSE 0 END), 0) FROM potr_systems WHERE IdPotr = ?")
            : QStringLiteral("SELECT COALESCE(SUM(Nagr), 0) FROM potr_systems WHERE IdPotr = ? AND SysType = 2");
        QSqlQuery q = c.Db.Exec(sql, {consumer});
        if (q.next())
            sum += q.value(0).toDouble();
    }
    return TRemoteValue::Double(sum);
}

// -- TeploKoef ---------------------------------------------------------------------------

const QString kKoefTable = QStringLiteral("teplo_koef");

const QString kEditRule = QStringLiteral("fn_Edit");

// A model's own sets are its rows, written under "fn_Edit"; the sets common to every model lie
// in none and follow the rule alone.
void KoefGate(TCallContext& c)
{
    GateModelWrite(c, c.Int(0), kEditRule);
}

TRemoteValue TeploKoefRead(TCallContext& c)
{
    const int set = c.Int(2);
    if (set != 0)
        RequireModel(c, c.Int(0));
    // The list, as before any model is open: a model the role does not see adds no sets.
    const int model = set != 0 || ModelVisible(c.Db, c.Int(0), c.Session.RoleId()) ? c.Int(0) : 0;
    const QList<TFieldDef> fields = AllTableFields(kKoefTable, {QStringLiteral("Id")});
    const QString select = QStringLiteral("SELECT %1 FROM teplo_koef WHERE IdObject IN (0, ?)").arg(ColumnList(fields));
    if (set == 0) {
        c.Prepare(QStringLiteral("dspSpisok"),
            TPreparedProvider::ReadOnly(c.Db.Select(select + QStringLiteral(" ORDER BY Id"), {model}, fields)));
        return {};
    }
    TPreparedProvider p;
    p.Packet = c.Db.Select(select + QStringLiteral(" AND Id = ?"), {model, set}, fields);
    p.Table = kKoefTable;
    p.KeyFields = {QStringLiteral("Id")};
    p.CanInsert = false;
    p.CanDelete = false;
    p.FixedFields = {QStringLiteral("Id"), QStringLiteral("IdObject")};
    p.Scope = {{QStringLiteral("Id"), set}};
    const int owner =
        p.Packet.Rows.isEmpty() ? 0 : p.Packet.Rows[0].value(p.Packet.FieldIndex(QStringLiteral("IdObject"))).toInt();
    p.WriteRefusal = owner > 0 ? ModelWriteRefusal(c, owner, kEditRule) : RuleWriteRefusal(c, kEditRule);
    c.Prepare(QStringLiteral("dspSpisok"), std::move(p));
    return {};
}

TRemoteValue TeploKoefNew(TCallContext& c)
{
    const int model = c.Int(0);
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("INSERT INTO teplo_koef (IdObject, Caption) VALUES (?, ?)"), {model, QStringLiteral("Новый")});
    const int id = q.lastInsertId().toInt();
    c.SetRef(2, id);
    return {};
}

TRemoteValue TeploKoefDelete(TCallContext& c)
{
    const int model = c.Int(0);
    c.Db.Exec(QStringLiteral("DELETE FROM teplo_koef WHERE Id = ? AND IdObject IN (0, ?)"), {c.Int(2), model});
    return {};
}

// -- sources and their monthly temperatures ----------------------------------------------

QString SourceCaption(TCallContext& c, int id)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = ?"), {id});
    return q.next() ? q.value(0).toString() : QString();
}

// "(1,2,3)": the ids, or an error for anything else.
QList<int> IdList(const QString& text, const QString& method)
{
    static const QRegularExpression shape(QStringLiteral("^\\((\\d{1,9}(?:,\\d{1,9})*)\\)$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        throw EHandlerError(QStringLiteral("%1: неверный список источников \"%2\"").arg(method, text));
    QList<int> ids;
    for (const QString& part : m.captured(1).split(QLatin1Char(',')))
        ids.append(part.toInt());
    return ids;
}

const QStringList kTemperFields = {QStringLiteral("KolChasov"), QStringLiteral("TempP"), QStringLiteral("TempO"),
    QStringLiteral("TempVoz"), QStringLiteral("TempGrunt"), QStringLiteral("TempHV")};

TRemoteValue IstokTempersRead(TCallContext& c)
{
    c.RequireUser();
    const int network = c.Int(0);
    const QList<int> ids = IdList(c.Str(1), QStringLiteral("IstokTempers"));
    const int model = SessionModel(c);
    GateRead(c, model);
    TDataPacket p;
    p.Fields = {{QStringLiteral("IdI"), T::Int32, 0, false}, {QStringLiteral("Caption"), T::WideString, 255, false},
        {QStringLiteral("NaznCap"), T::WideString, 100, false}, {QStringLiteral("KolChasov"), T::Int32, 0, false}};
    for (int i = 1; i < kTemperFields.size(); ++i)
        p.Fields.append({kTemperFields[i], T::Double, 0, false});
    QSqlQuery net = c.Db.Exec(QStringLiteral("SELECT Caption FROM network_types WHERE Id = ?"), {network});
    const QString netCaption = net.next() ? net.value(0).toString() : QString();
    for (int id : ids) {
        const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
        if (!row || row->Model != model)
            continue;
        TRow r {id, SourceCaption(c, id), netCaption, 0, 0.0, 0.0, 0.0, 0.0, 0.0};
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT KolChasov, TempP, TempO, TempVoz, TempGrunt, TempHV FROM "
                                               "istok_tempers WHERE IdIstok = ? AND IdObject = ? AND IdNetwork = ? "
                                               "AND Month = ? AND Year = ?"),
            {id, model, network, c.Int(3), c.Int(2)});
        if (q.next())
            for (int f = 0; f < kTemperFields.size(); ++f)
                r[3 + f] = f == 0 ? QVariant(q.value(0).toInt()) : QVariant(q.value(f).toDouble());
        p.Rows.append(r);
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(p)));
    return {};
}

// The supply and return temperature of a regime at outdoor temperature t: quality regulation
// of the heating load, cut at the upper cut-off and held at the lower break; the return
// falls from the supply by the design drop in proportion to the load.
std::optional<std::pair<double, double>> RegimeTemperatures(TCallContext& c, int source, int network, double t)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_vhod, Tvod_vs, Tvod_ns FROM "
                                           "istok_networks WHERE IdIstok = ? AND IdNetwork = ?"),
        {source, network});
    if (!q.next())
        return std::nullopt;
    const double tnvoz = q.value(0).toDouble(), tvvoz = q.value(1).toDouble(), tp = q.value(2).toDouble();
    const double to = q.value(3).toDouble(), tvhod = q.value(4).toDouble(), tvs = q.value(5).toDouble();
    const double tns = q.value(6).toDouble();
    if (tp <= 0 || to <= 0 || tvvoz <= tnvoz)
        return std::nullopt;
    const double load = std::clamp((tvvoz - t) / (tvvoz - tnvoz), 0.0, 1.0);
    double supply = tvvoz + std::pow(load, 0.8) * ((tvhod + to) / 2 - tvvoz) + load * (tp - to - (tvhod - to) / 2);
    if (tvs != 0 && supply >= tvs)
        supply = tvs;
    if (tns != 0 && supply <= tns)
        supply = tns;
    return std::make_pair(supply, supply - (tp - to) * load);
}

// A source's monthly temperatures are rows of the session's model.
void IstokTempersGate(TCallContext& c)
{
    GateModelWrite(c, SessionModel(c), kEditRule);
}

TRemoteValue IstokTempersCompute(TCallContext& c)
{
    const int network = c.Int(0);
    const QList<int> ids = IdList(c.Str(1), QStringLiteral("IstokTempers"));
    const int model = SessionModel(c);
    const int year = c.Int(2);
    const int month = c.Int(3);
    InTransaction(c.Db, [&] {
        for (int id : ids) {
            const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
            if (!row || row->Model != model)
                continue;
            QSqlQuery air = c.Db.Exec(QStringLiteral("SELECT TempVoz FROM istok_tempers WHERE IdIstok = ? AND "
                                                     "IdObject = ? AND IdNetwork = ? AND Month = ? AND Year = ?"),
                {id, model, network, month, year});
            const double t = air.next() ? air.value(0).toDouble() : 0.0;
            const auto temps = RegimeTemperatures(c, id, network, t);
            if (!temps)
                continue;
            c.Db.Exec(QStringLiteral("INSERT INTO istok_tempers (IdIstok, IdObject, IdNetwork, Month, Year, TempP, "
                                     "TempO, TempVoz) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(IdIstok, IdObject, "
                                     "IdNetwork, Month, Year) DO UPDATE SET TempP = excluded.TempP, TempO = "
                                     "excluded.TempO"),
                {id, model, network, month, year, temps->first, temps->second, t});
        }
        return 0;
    });
    return {};
}

} // namespace

// The client calls these through src/losses/LossesCalls.h and src/shell/ServerCalls.h (the list).
// -- the directories of the heat-loss run with flows ----------------------------------------

namespace {

// PlotnostVoda(0, var temperature, 0, 5): the density of water at the temperature, kg/m3.
TRemoteValue PlotnostVoda(TCallContext& c)
{
    const double t = c.Args.value(1).ToDouble();
    c.SetRef(1, t);
    return TRemoteValue::Double(calc::WaterDensity(t));
}

// GetNormTempersPodPom(var rooms, var basements): the air temperatures that pipes indoors and in
// basements lose their heat to, °C.
TRemoteValue GetNormTempersPodPom(TCallContext& c)
{
    c.RequireUser();
    c.SetRef(0, calc::kRoomAir);
    c.SetRef(1, calc::kBasementAir);
    return {};
}

} // namespace

void RegisterLossesHandlers(THandlerTable& t)
{
    const QList<TParamSpec> sumArgs = {In(T::WideString), Ref(T::Int32), Ref(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("GetSumNagr"), {kSumHeating}, sumArgs, Reads(), GetSumNagr,
        QStringLiteral("the heating load of the consumers the source feeds on the network, Mcal/h"));
    t.Add(QStringLiteral("GetSumNagr"), {kSumHotWater}, sumArgs, Reads(), GetSumNagr,
        QStringLiteral("the parallel hot-water load of the consumers the source feeds on the network, Mcal/h"));

    const QList<TParamSpec> koefArgs = {Ref(T::Int32), In(T::Int32), InOrRef(T::Int32)};
    t.Add(QStringLiteral("TeploKoef"), {0}, koefArgs, Reads(), TeploKoefRead,
        QStringLiteral("the heat-use regimes of the model in `dspSpisok` (set 0), or one set, writable (fn_Edit)"));
    t.Add(QStringLiteral("TeploKoef"), {1}, koefArgs, WritesModelRows(KoefGate), TeploKoefNew,
        QStringLiteral("creates a heat-use regime in the model, its id by reference (fn_Edit)"));
    t.Add(QStringLiteral("TeploKoef"), {3}, koefArgs, WritesModelRows(KoefGate), TeploKoefDelete,
        QStringLiteral("deletes a heat-use regime (fn_Edit)"));

    const QList<TParamSpec> temperArgs = {Ref(T::Int32), In(T::WideString), Ref(T::Int32), Ref(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("IstokTempers"), {1}, temperArgs, Reads(), IstokTempersRead,
        QStringLiteral("the actual monthly values of the listed sources in `dspSpisok`"));
    t.Add(QStringLiteral("IstokTempers"), {3}, temperArgs, WritesModelRows(IstokTempersGate), IstokTempersCompute,
        QStringLiteral("stores the schedules' supply and return temperatures of the listed sources (fn_Edit)"));

    t.Add(QStringLiteral("PlotnostVoda"), {5},
        {In(T::Int32), {T::Int32, true, false, false, T::Double}, In(T::Int32), In(T::Int32)}, Reads(), PlotnostVoda,
        QStringLiteral("(0, var temperature, 0, 5) the density of water, kg/m3"));
    t.Add(QStringLiteral("GetNormTempersPodPom"), {Ref(T::Double), Ref(T::Double)}, Reads(), GetNormTempersPodPom,
        QStringLiteral("(var rooms, var basements) the air temperatures of rooms and basements, °C"));
}

// -- the monthly batch of ClientQuery ----------------------------------------------------------

namespace {

struct TTemperInsert
{
    int Source, Model, Network, Hours, Month, Year;
    double Values[5];
};

} // namespace

bool IsIstokTempersBatch(const QString& batch)
{
    return batch.startsWith(QLatin1String("BEGIN TRANSACTION \rDELETE FROM IstokTempers "));
}

int IstokTempersBatchModel(const QString& batch)
{
    static const QRegularExpression model(QStringLiteral("^DELETE FROM IstokTempers WHERE IdObject=(\\d{1,9}) "));
    const QRegularExpressionMatch m = model.match(batch.section(QLatin1Char('\r'), 1, 1));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int IstokTempersBatch(TCallContext& c, const QString& batch)
{
    const QString num = QStringLiteral("(-?\\d+(?:\\.\\d+)?(?:[eE][-+]?\\d+)?)");
    static const QRegularExpression del(QStringLiteral(
        "^DELETE FROM IstokTempers WHERE IdObject=(\\d{1,9}) AND IdNetwork  IN \\((\\d{1,9}(?:,\\d{1,9})*)\\) AND "
        "Month=(\\d{1,2}) AND Year=(\\d{4}) AND IdIstok in \\((\\d{1,9}(?:,\\d{1,9})*)\\) $"));
    const QRegularExpression ins(
        QStringLiteral("^ INSERT INTO IstokTempers \\(IdIstok,IdObject,IdNetwork,KolChasov,Month,"
                       "Year,TempP,TempO,TempVoz,TempGrunt,TempHV\\) VALUES \\((\\d{1,9}),"
                       "(\\d{1,9}),(\\d{1,9}),(-?\\d{1,9}),(\\d{1,2}),(\\d{4}),%1,%1,%1,%1,%1\\)$")
            .arg(num));
    const QStringList lines = batch.split(QLatin1Char('\r'));
    auto refuse = [](int line) { return EHandlerError(QStringLiteral("ClientQuery: строка %1 не принята").arg(line)); };
    if (lines.size() < 4 || lines.first() != QLatin1String("BEGIN TRANSACTION ") ||
        lines.last() != QLatin1String(" COMMIT TRANSACTION") || !lines[lines.size() - 2].isEmpty())
        throw refuse(1);
    const QRegularExpressionMatch d = del.match(lines[1]);
    if (!d.hasMatch())
        throw refuse(2);
    const int model = d.captured(1).toInt();
    QSet<int> networks;
    for (const QString& id : d.captured(2).split(QLatin1Char(',')))
        networks.insert(id.toInt());
    const int month = d.captured(3).toInt();
    const int year = d.captured(4).toInt();
    QSet<int> sources;
    for (const QString& id : d.captured(5).split(QLatin1Char(',')))
        sources.insert(id.toInt());
    QList<TTemperInsert> inserts;
    for (int i = 2; i < lines.size() - 2; ++i) {
        const QRegularExpressionMatch m = ins.match(lines[i]);
        if (!m.hasMatch())
            throw refuse(i + 1);
        TTemperInsert r {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
            m.captured(5).toInt(), m.captured(6).toInt(), {}};
        for (int v = 0; v < 5; ++v) {
            r.Values[v] = m.captured(7 + v).toDouble();
            if (!std::isfinite(r.Values[v]))
                throw refuse(i + 1);
        }
        // Each insert stays within what the delete named.
        if (r.Model != model || r.Month != month || r.Year != year || !networks.contains(r.Network) ||
            !sources.contains(r.Source) || month < 1 || month > 12)
            throw refuse(i + 1);
        inserts.append(r);
    }
    GateModelWrite(c, model, kEditRule);
    return InTransaction(c.Db, [&] {
        int changed = 0;
        for (int network : networks)
            for (int source : sources)
                changed += c.Db.Exec(QStringLiteral("DELETE FROM istok_tempers WHERE IdObject = ? AND IdNetwork = ? "
                                                    "AND Month = ? AND Year = ? AND IdIstok = ?"),
                                   {model, network, month, year, source})
                               .numRowsAffected();
        for (const TTemperInsert& r : inserts) {
            const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, r.Source);
            if (!row || row->Model != model)
                throw EHandlerError(
                    QStringLiteral("ClientQuery: источник %1 не из модели %2").arg(r.Source).arg(model));
            c.Db.Exec(
                QStringLiteral("INSERT INTO istok_tempers (IdIstok, IdObject, IdNetwork, KolChasov, Month, Year, "
                               "TempP, TempO, TempVoz, TempGrunt, TempHV) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.Source, r.Model, r.Network, r.Hours, r.Month, r.Year, r.Values[0], r.Values[1], r.Values[2],
                    r.Values[3], r.Values[4]});
            ++changed;
        }
        return changed;
    });
}
