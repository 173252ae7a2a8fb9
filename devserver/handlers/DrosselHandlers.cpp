// The throttle devices of the last adjustment run (calc_throttles, stored by CalcHandlers.cpp):
//   ResDrossel(var network, var source, code 0 to 8): one row per consumer input of the source
//     with a heat-use system of the code's kind, in dspSpisok; none when the source's last run
//     of the network was no adjustment run. The code comes by value or by reference, as a byte
//     or an integer.
//   ResDrossel(var network, var source, code 100 to 108): the devices of that kind written into
//     the consumers' source data (the columns of storage/SourceKinds under their own rules at
//     full access; read-only columns stay), all of the kind in one transaction or, refused,
//     none.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/CalcShared.h"
#include "handlers/Handlers.h"
#include "storage/SourceKinds.h"
#include "storage/Storage.h"

#include "calc/HeatNetwork.h"

#include <algorithm>

namespace {

using T = TValueType;
namespace K = calc::SysKind;

// The table codes and the system kind each lists.
constexpr int kTableKinds[] = {K::DependentHeating, K::SerialHotWaterAndHeating, K::MixedHotWater, K::ParallelHotWater,
    K::OpenHotWater, K::VentilationHigh, K::VentilationLow, K::PreHotWaterAndHeating, K::IndependentHeating};

// The export codes: the system kind, its source-data table kinds (consumer, CTP) and the
// fields each device value goes to (empty: the kind's table has no such column).
struct TExportKind
{
    int Code;
    int SysType;
    int ConsumerKind, CtpKind;
    const char* Kol;
    const char* Diam;
    bool Elevator;
};
constexpr TExportKind kExportKinds[] = {
    {100, K::DependentHeating, 1, 10, "Kol", "Diam", true},
    {101, K::IndependentHeating, 0, 11, "Kol", "Diam", false},
    {102, K::VentilationLow, 7, 70, "Kol", "Diam", false},
    {103, K::VentilationHigh, 8, 80, "Kol", "Diam", false},
    {104, K::ParallelHotWater, 2, 20, "Kol", "Diam", false},
    {105, K::MixedHotWater, 3, 30, "Kol", "Diam", false},
    {106, K::SerialHotWaterAndHeating, 5, 50, "Kol", "Diam", true},
    {107, K::OpenHotWater, 4, 40, "KolShaib", "DiamShaib", false},
    {108, K::PreHotWaterAndHeating, 9, 90, "Kol", "Diam", true},
};

// The two by-reference integers and the code as the caller passed it come back as they went.
TSchemeRowRef DrosselSource(TCallContext& c)
{
    const TSchemeRowRef source = CalcSourceRow(c, c.Int(1));
    c.SetRef(0, c.Int(0));
    c.SetRef(1, source.Id);
    if (c.IsByRef(2))
        c.SetRef(2, c.Int(2));
    return source;
}

// The network condition: the one network type, or every heating type, where a system sized by
// the adjustment runs of several keeps one row, the one its results show (one device per input).
QString HeatNetwork(int network)
{
    if (network > 0)
        return QStringLiteral("t.IdNetwork = %1").arg(network);
    const QString heat = QStringLiteral(" IN (SELECT Id FROM network_types WHERE IdBase BETWEEN 0 AND 1)");
    return QStringLiteral("t.IdNetwork") + heat + QStringLiteral(" AND ") +
        ChosenResultRow(QStringLiteral("calc_throttles"), QStringLiteral("t"), QStringLiteral("IdSystem"),
            QStringLiteral("x.IdIstok = t.IdIstok AND x.IdNetwork") + heat);
}

THandlerFn Table(int sysType)
{
    return [sysType](TCallContext& c) -> TRemoteValue {
        const TSchemeRowRef source = DrosselSource(c);
        // Each window reads its own names; the pre-connected table's ZSO head and the elevator
        // fields under both spellings are the same values, its hot-water and bypass washers none.
        const struct
        {
            const char* Name;
            T Type;
            const char* Value;
        } columns[] = {{"IdObj", T::Int32, "r.Id"}, {"Tip", T::Int32, "r.Tip"}, {"Cod", T::WideString, "r.Cod"},
            {"Structure", T::WideString, "r.Structure"}, {"VvodNumber", T::WideString, "r.VvodNumber"},
            {"Block", T::WideString, "r.Block"}, {"Number", T::WideString, "r.Number"},
            {"StreetCap", T::WideString, "r.ShortCap"}, {"NaznCap", T::WideString, "COALESCE(d.Cap, '')"},
            {"NaVvode", T::Double, "t.NaVvode"}, {"NaporPodpor", T::Double, "t.NaporPodpor"},
            {"DiamPodpor_N", T::Double, "t.DiamPodpor"}, {"DiamKam_n", T::Double, "t.DiamKam"},
            {"NumElev_n", T::Int32, "CAST(t.NumElev AS INTEGER)"}, {"Soplo_n", T::Double, "t.Soplo"},
            {"KoefSm_n", T::Double, "t.KoefSm"}, {"NaporSoplo", T::Double, "t.NaporSoplo"},
            {"Kol_n", T::Int32, "CAST(t.Kol AS INTEGER)"}, {"Diam_n", T::Double, "t.Diam"},
            {"NaporSh", T::Double, "t.NaporSh"}, {"NaVVodeZSO", T::Double, "t.NaVvode"}, {"KolGVS_N", T::Int32, "0"},
            {"DiamGVS_N", T::Double, "0"}, {"NaporShGVS", T::Double, "0"}, {"KolB_N", T::Int32, "0"},
            {"DiamB_N", T::Double, "0"}, {"NaporShB", T::Double, "0"}};
        QList<TFieldDef> fields;
        QStringList select;
        for (const auto& col : columns) {
            fields.append(TFieldDef {QString::fromLatin1(col.Name), col.Type, 0, false});
            select.append(QStringLiteral("%1 AS %2").arg(QLatin1String(col.Value), QLatin1String(col.Name)));
        }
        const QString sql = QStringLiteral(
            "SELECT %1 FROM calc_throttles t JOIN scheme_rows r ON r.Id = t.IdPotr LEFT JOIN element_classes e ON "
            "e.IdElem = r.Id LEFT JOIN directories d ON d.Kind = 'Nazn' AND d.Id = e.Nazn "
            "WHERE t.IdIstok = ? AND t.SysType = ? AND %2 ORDER BY r.Id, t.IdSystem")
                                .arg(select.join(QStringLiteral(", ")), HeatNetwork(c.Int(0)));
        c.Prepare(
            QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(c.Db.Select(sql, {source.Id, sysType}, fields)));
        return {};
    };
}

// Why the session may not write the column; empty when it may.
QString ColumnRefusal(TCallContext& c, const TSourceKind& kind, const QString& field)
{
    for (const TSourceColumn& col : kind.Columns)
        if (col.Field == field) {
            if (col.Rule.isEmpty())
                return {}; // read only: not written
            return RuleWriteRefusal(c, col.Rule);
        }
    return {};
}

// The fields a kind's devices go to.
QStringList ExportFields(const TExportKind& k)
{
    QStringList fields {QLatin1String(k.Kol), QLatin1String(k.Diam)};
    if (k.Elevator)
        fields << QStringLiteral("NumElev") << QStringLiteral("DiamKam") << QStringLiteral("Soplo");
    return fields;
}

// One system's devices as the export writes them.
struct TRowValues
{
    int System, Consumer, Tip, Model;
    QVariantList Values;
};

// The devices of the kind the source's last adjustment run sized, in the order of the fields.
QList<TRowValues> DeviceRows(TStorage& db, const TExportKind& k, int source, int network)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT t.IdSystem, t.IdPotr, r.Tip, r.IdObject, t.Kol, t.Diam, "
                                         "t.NumElev, t.DiamKam, t.Soplo, t.KoefSm FROM calc_throttles t JOIN "
                                         "scheme_rows r ON r.Id = t.IdPotr WHERE t.IdIstok = ? AND t.SysType = "
                                         "? AND ") +
            HeatNetwork(network) + QStringLiteral(" ORDER BY t.IdSystem"),
        {source, k.SysType});
    QList<TRowValues> rows;
    while (q.next()) {
        TRowValues r {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), {}};
        const bool elevator = q.value(9).toDouble() >= 0;
        r.Values << q.value(4) << q.value(5);
        if (k.Elevator)
            r.Values << (elevator ? q.value(6) : 0) << (elevator ? q.value(7) : 0) << (elevator ? q.value(8) : 0);
        rows.append(std::move(r));
    }
    return rows;
}

// Writes the rows into the source data: each field in the column its kind's table keeps it in,
// those without a column or read only left alone.
void WriteDevices(TStorage& db, const TExportKind& k, const QList<TRowValues>& rows)
{
    const TSourceKind* kinds[] = {FindSourceKind(k.ConsumerKind), FindSourceKind(k.CtpKind)};
    const QStringList fields = ExportFields(k);
    for (const TRowValues& r : rows) {
        const TSourceKind* kind = r.Tip == 72 ? kinds[1] : kinds[0];
        if (!kind)
            continue;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const auto col = std::find_if(kind->Columns.begin(), kind->Columns.end(),
                [&](const TSourceColumn& x) { return x.Field == fields[i]; });
            if (col == kind->Columns.end() || col->Rule.isEmpty())
                continue;
            const TSourcePlace p = SourcePlace(*kind, *col);
            const int key = p.BySystem() ? r.System : r.Consumer;
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (?)").arg(p.Table, p.Key), {key});
            db.Exec(
                QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(p.Table, p.Column, p.Key), {r.Values[i], key});
        }
    }
}

// The export's write gate: every consumer and CTP it writes, each column under its rule.
TWriteGateFn ExportGate(const TExportKind& k)
{
    return [&k](TCallContext& c) {
        const TSchemeRowRef source = DrosselSource(c);
        const TSourceKind* kinds[] = {FindSourceKind(k.ConsumerKind), FindSourceKind(k.CtpKind)};
        const QStringList fields = ExportFields(k);
        // A write: a read-only session or a rule short of full access is refused even where
        // there is nothing to write.
        for (const QString& f : std::as_const(fields)) {
            const QString refusal = ColumnRefusal(c, *kinds[0], f);
            if (!refusal.isEmpty())
                throw EHandlerError(refusal);
        }
        const QList<TRowValues> rows = DeviceRows(c.Db, k, source.Id, c.Int(0));
        // Every check first: a refused kind changes nothing.
        for (const TRowValues& r : std::as_const(rows)) {
            const TSourceKind* kind = r.Tip == 72 ? kinds[1] : kinds[0];
            if (!kind)
                throw EHandlerError(
                    QStringLiteral("ResDrossel: у объекта %1 нет таблицы исходных данных").arg(r.Consumer));
            GateWrite(c, r.Model, r.Tip, TSchemeWrite::SourceColumn);
            for (const QString& f : std::as_const(fields)) {
                const QString refusal = ColumnRefusal(c, *kind, f);
                if (!refusal.isEmpty())
                    throw EHandlerError(refusal);
            }
        }
        if (rows.isEmpty())
            c.WritesNothing = true;
    };
}

THandlerFn Export(const TExportKind& k)
{
    return [&k](TCallContext& c) -> TRemoteValue {
        const QList<TRowValues> rows = DeviceRows(c.Db, k, DrosselSource(c).Id, c.Int(0));
        InTransaction(c.Db, [&] {
            WriteDevices(c.Db, k, rows);
            return 0;
        });
        return {};
    };
}

} // namespace

void ExportThrottles(TStorage& db, int source, int network)
{
    for (const TExportKind& k : kExportKinds)
        WriteDevices(db, k, DeviceRows(db, k, source, network));
}

void RegisterDrosselHandlers(THandlerTable& t)
{
    const QList<TParamSpec> args = {Ref(T::Int32), Ref(T::Int32), {T::Byte, false, false, true, T::Int32}};
    for (int code = 0; code < int(std::size(kTableKinds)); ++code)
        t.Add(QStringLiteral("ResDrossel"), {code}, args, Reads(), Table(kTableKinds[code]),
            QStringLiteral("(var network, var source, %1) the throttle devices of the last adjustment run at the "
                           "source's inputs with a system of kind %2 in `dspSpisok`")
                .arg(code)
                .arg(kTableKinds[code]));
    for (const TExportKind& k : kExportKinds)
        t.Add(QStringLiteral("ResDrossel"), {k.Code}, args, WritesModelRows(ExportGate(k)), Export(k),
            QStringLiteral("(var network, var source, %1) the devices of kind %2 into the consumers' source data, "
                           "each column under its rule at full access, in one transaction")
                .arg(k.Code)
                .arg(k.SysType));
}
