// What the information windows of calculated results read, from the last calculation's rows:
//   GetPotrCod(var consumer, var model): the consumer's address parts in dspDop ("StreetCap",
//     "Number", "Block", "Structure", "VvodNumber"); no row for an object not of the model.
//   DoQuery(var id, var network, var source, 1, 10011 … 10115): one heat-use system of a
//     consumer or CTP as the source's calculation left it, in dspPotrSystem (every result
//     column of calc_systems and the object's "Cod"); no row when it has no such system under
//     the source (a network 0 or below stands for every type).
//   DoQuery(var section, var network, 0, var diameter kind, 1201) and DoQuery(var section, var
//     network, var source, var diameter kind, 1211): a two-pipe and a single-pipe section's
//     results in dspPotrSystem: lengths, the diameters of the kind ("UDiamP", "UDiamO") and the
//     inner ones ("DiamP", "DiamO", mm), end heads, ground at the end, losses, flows, closures,
//     end temperatures and the names of its end objects ("SchemID_NU", "Cod_NU", "ShortCap_NU"
//     … "_KU"), "Nusel", "Kusel"; no row for a section without results.
//   DoQuery(var source, var model, var network, 1, 7001): a source's set and established
//     values ("Cod", "Geo", "NaporP", "NaporO", "FixRashod", "UseFixRashod", "MaxRashod",
//     "FixPodpitka", "UseFixPodpitka", "MaxPodpitka", "UseNaporP", "UseNaporO", "NaporPN",
//     "NaporON", "RashodP", "RashodO", "TempPN", "TempON"); no row before its first run.
//   DoQuery(var id, var network, var source, 0, 4001): the heads at a chamber or node ("Geo",
//     "NaporP", "NaporO"); no row for an object the calculation did not reach.
//   GetDiamProekt(var section, var source, var loss from, var loss to, 0): the catalogue pipes
//     (calc/PipeCatalog.h) whose specific loss at the section's calculated flow lies within
//     the range, per line: "aType" and "IsPod" 1 supply, 0 return (cold water: supply only),
//     "DiamU", "DiamN", "Stenka", "DiamV", by diameter.
// An object reached by several runs shows one of them, the same in every window
// (ResultPairOrder): the asked source's, else the latest run's.
// Each read passes the gate: an object of a model closed to the role is refused.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/CalcShared.h"
#include "handlers/Handlers.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include "calc/PipeCatalog.h"

namespace {

using T = TValueType;

constexpr int kWaterKind = 2;
constexpr int kDiamKindCode = 10; // the code of the inner diameters; nominal and outer follow
constexpr double kHeatRoughness = 0.5; // mm, as the calculation takes a pipe without its own
constexpr double kWaterRoughness = 1.0;

const QString kPotrSystem = QStringLiteral("dspPotrSystem");

// The stored system type of each system code the windows ask for.
struct TSystemCode
{
    int Code;
    int SysType;
};
constexpr TSystemCode kSystemCodes[] = {{10011, 1}, {10012, 9}, {10021, 2}, {10031, 3}, {10081, 4}, {10051, 5},
    {10061, 7}, {10071, 6}, {10091, 10}, {10115, 11}};

// The object's scheme row through the gate (a closed model is refused); nothing when there is
// no such row.
std::optional<TSchemeRowRef> Readable(TCallContext& c, int id)
{
    return GateReadRow(c, id);
}

TRemoteValue GetPotrCod(TCallContext& c)
{
    c.RequireUser();
    const int id = c.Int(0);
    const int model = ModelForRead(c, c.Int(1));
    QList<TFieldDef> fields;
    for (const char* f : {"StreetCap", "Number", "Block", "Structure", "VvodNumber"})
        fields.append({QLatin1String(f), T::WideString, 0, false});
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT ShortCap AS StreetCap, Number, Block, Structure, VvodNumber "
                                       "FROM scheme_rows WHERE Id = ? AND IdObject = ?"),
                {id, model}, fields)));
    return {};
}

THandlerFn SystemRow(int sysType)
{
    return [sysType](TCallContext& c) -> TRemoteValue {
        const int id = c.Int(0);
        const int network = c.Int(1);
        const int source = c.Int(2);
        const bool found = Readable(c, id).has_value();
        QList<TFieldDef> fields = AllTableFields(QStringLiteral("calc_systems"));
        fields.append({QStringLiteral("Cod"), T::WideString, 0, false});
        c.Prepare(kPotrSystem,
            TPreparedProvider::ReadOnly(c.Db.Select(
                QStringLiteral("SELECT %1, r.Cod FROM calc_systems s JOIN scheme_rows r ON r.Id = s.IdPotr "
                               "WHERE s.IdPotr = ? AND s.IdIstok = ? AND s.SysType = ? AND (? <= 0 OR s.IdNetwork = ?) "
                               "ORDER BY %2, s.IdSystem LIMIT 1")
                    .arg(ColumnList(fields.mid(0, fields.size() - 1), QStringLiteral("s")),
                        ResultPairOrder(QStringLiteral("s"), source)),
                {found ? id : kNoRow, source, sysType, network, network}, fields)));
        return {};
    };
}

THandlerFn SectionRow(bool twoPipe)
{
    return [twoPipe](TCallContext& c) -> TRemoteValue {
        const int id = c.Int(0);
        const int network = c.Int(1);
        // The two-pipe window names no source.
        const int source = twoPipe ? 0 : c.Int(2);
        const std::optional<TSchemeRowRef> row = Readable(c, id);
        const QPair<QString, QString> diams =
            DiamColumns(kDiamKindCode + std::clamp(c.Int(3), 0, 2)).value_or(QPair<QString, QString>());
        QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
            {QStringLiteral("Nusel"), T::Int32, 0, false}, {QStringLiteral("Kusel"), T::Int32, 0, false}};
        QString select = QStringLiteral("SELECT r.Id, r.Nusel, r.Kusel");
        const auto add = [&](const QString& name, const QString& expr) {
            fields.append({name, T::Double, 0, false});
            select += QStringLiteral(", %1 AS %2").arg(expr, name);
        };
        add(QStringLiteral("DlinaP"), QStringLiteral("COALESCE(s.DlinaP, 0)"));
        add(QStringLiteral("UDiamP"), QStringLiteral("COALESCE(s.%1, 0)").arg(diams.first));
        // The inner diameter the calculation took: the nominal bore where none is stored.
        add(QStringLiteral("DiamP"), QStringLiteral("COALESCE(NULLIF(s.DiamV_P, 0), s.DiamU_P, 0)"));
        if (twoPipe) {
            add(QStringLiteral("DlinaO"), QStringLiteral("COALESCE(NULLIF(s.DlinaO, 0), s.DlinaP, 0)"));
            add(QStringLiteral("UDiamO"), QStringLiteral("COALESCE(s.%1, 0)").arg(diams.second));
            add(QStringLiteral("DiamO"),
                QStringLiteral("COALESCE(NULLIF(s.DiamV_O, 0), NULLIF(s.DiamU_O, 0), NULLIF(s.DiamV_P, 0), "
                               "s.DiamU_P, 0)"));
        }
        const QStringList results = twoPipe
            ? QStringList {QStringLiteral("NaporPK"), QStringLiteral("NaporOK"), QStringLiteral("GeoK"),
                  QStringLiteral("PoteriP"), QStringLiteral("PoteriO"), QStringLiteral("RashodP"),
                  QStringLiteral("RashodO"), QStringLiteral("StepP"), QStringLiteral("StepO"), QStringLiteral("TempPK"),
                  QStringLiteral("TempOK")}
            : QStringList {QStringLiteral("NaporPK"), QStringLiteral("GeoK"), QStringLiteral("PoteriP"),
                  QStringLiteral("RashodP"), QStringLiteral("StepP")};
        for (const QString& f : results)
            add(f, QStringLiteral("p.") + f);
        QString joins = QStringLiteral(" JOIN calc_pipes p ON p.IdElem = r.Id LEFT JOIN section_params s ON "
                                       "s.IdSection = r.Id");
        AddLineEndColumns(QStringLiteral("r"), fields, select, joins);
        c.Prepare(kPotrSystem,
            TPreparedProvider::ReadOnly(c.Db.Select(select + QStringLiteral(" FROM scheme_rows r") + joins +
                    QStringLiteral(" WHERE r.Id = ? AND r.Tip = 2 AND (? <= 0 OR p.IdNetwork = ?) ORDER BY ") +
                    ResultPairOrder(QStringLiteral("p"), source) + QStringLiteral(" LIMIT 1"),
                {row ? id : kNoRow, network, network}, fields)));
        return {};
    };
}

TRemoteValue SourceRow(TCallContext& c)
{
    const int id = c.Int(0);
    const int network = c.Int(2);
    const std::optional<TSchemeRowRef> row = Readable(c, id);
    QList<TFieldDef> fields = {{QStringLiteral("Cod"), T::WideString, 0, false}};
    QString select = QStringLiteral("SELECT r.Cod");
    const auto add = [&](const char* name, const QString& expr, T type = T::Double) {
        fields.append({QLatin1String(name), type, 0, false});
        select += QStringLiteral(", %1 AS %2").arg(expr, QLatin1String(name));
    };
    add("Geo", QStringLiteral("r.Geo"));
    add("NaporP", QStringLiteral("COALESCE(n.NaporP, 0)"));
    add("NaporO", QStringLiteral("COALESCE(n.NaporO, 0)"));
    for (const char* f : {"FixRashod", "MaxRashod", "FixPodpitka", "MaxPodpitka", "NaporPN", "NaporON", "RashodP",
             "RashodO", "TempPN", "TempON"})
        add(f, QStringLiteral("k.") + QLatin1String(f));
    for (const char* f : {"UseFixRashod", "UseFixPodpitka", "UseNaporP", "UseNaporO"})
        add(f, QStringLiteral("k.%1 <> 0").arg(QLatin1String(f)), T::Bool16);
    c.Prepare(kPotrSystem,
        TPreparedProvider::ReadOnly(c.Db.Select(select +
                QStringLiteral(" FROM scheme_rows r JOIN calc_sources k ON k.IdIstok = r.Id LEFT JOIN istok_networks n "
                               "ON n.IdIstok = k.IdIstok AND n.IdNetwork = k.IdNetwork WHERE r.Id = ? AND "
                               "(? <= 0 OR k.IdNetwork = ?) ORDER BY ") +
                ResultPairOrder(QStringLiteral("k"), id) + QStringLiteral(" LIMIT 1"),
            {row ? id : kNoRow, network, network}, fields)));
    return {};
}

TRemoteValue NodeHeads(TCallContext& c)
{
    const int id = c.Int(0);
    const int network = c.Int(1);
    const int source = c.Int(2);
    const std::optional<TSchemeRowRef> row = Readable(c, id);
    const QList<TFieldDef> fields = TableFields(
        QStringLiteral("calc_nodes"), {QStringLiteral("Geo"), QStringLiteral("NaporP"), QStringLiteral("NaporO")});
    c.Prepare(kPotrSystem,
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT n.Geo, n.NaporP, n.NaporO FROM calc_nodes n WHERE n.IdElem = ? AND (? <= 0 OR "
                           "n.IdNetwork = ?) ORDER BY ") +
                ResultPairOrder(QStringLiteral("n"), source) + QStringLiteral(" LIMIT 1"),
            {row ? id : kNoRow, network, network}, fields)));
    return {};
}

TRemoteValue GetDiamProekt(TCallContext& c)
{
    c.RequireUser();
    const int id = c.Int(0);
    const double limit0 = c.Args.value(2).ToDouble(), limit1 = c.Args.value(3).ToDouble();
    QList<TFieldDef> fields = {
        {QStringLiteral("aType"), T::Int32, 0, false}, {QStringLiteral("IsPod"), T::Int32, 0, false}};
    for (const char* f : {"DiamU", "DiamN", "Stenka", "DiamV"})
        fields.append({QLatin1String(f), T::Double, 0, false});
    TDataPacket rows;
    rows.Fields = fields;
    const std::optional<TSchemeRowRef> row = Readable(c, id);
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT p.RashodP, p.RashodO, COALESCE(t.IdBase, 0), COALESCE(s.SherP, 0), "
                                 "COALESCE(s.SherO, 0) FROM calc_pipes p JOIN scheme_rows r ON r.Id = p.IdElem "
                                 "LEFT JOIN network_types t ON t.Id = r.IdNetwork LEFT JOIN section_params s ON "
                                 "s.IdSection = r.Id WHERE p.IdElem = ? ORDER BY ") +
                ResultPairOrder(QStringLiteral("p"), c.Int(1)) + QStringLiteral(" LIMIT 1"),
            {row ? id : kNoRow});
    if (q.next()) {
        const bool water = q.value(2).toInt() == kWaterKind;
        const calc::TWater medium = water ? calc::kColdWater : calc::kHotWater;
        const double rough = water ? kWaterRoughness : kHeatRoughness;
        const auto line = [&](int aType, double flow, double sher) {
            for (const calc::TCatalogPipe& p : calc::PipesWithin(flow, limit0, limit1, sher > 0 ? sher : rough, medium))
                rows.Rows.append(TRow {aType, aType, p.Nominal, p.Outer, p.Wall, p.Inner()});
        };
        line(1, q.value(0).toDouble(), q.value(3).toDouble());
        if (!water)
            line(0, q.value(1).toDouble(), q.value(4).toDouble());
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// A limit of the specific-loss range: a single by reference, as the client passes it.
} // namespace

// The client calls these through src/calc/info/InfoCalls.h.
void RegisterResultInfoHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("GetPotrCod"), {Ref(T::Int32), Ref(T::Int32)}, Reads(), GetPotrCod,
        QStringLiteral("(var consumer, var model) the consumer's address parts in `dspDop` (`StreetCap`, `Number`, "
                       "`Block`, `Structure`, `VvodNumber`)"));
    for (const TSystemCode& s : kSystemCodes)
        t.Add(QStringLiteral("DoQuery"), {s.Code}, DoQueryArgs(), Reads(), SystemRow(s.SysType),
            QStringLiteral("one calculated heat-use system (type %1) of a consumer or CTP under the source in "
                           "`dspPotrSystem`")
                .arg(s.SysType));
    const QList<TParamSpec> sectionArgs = {
        InOrRef(T::Int32), Ref(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("DoQuery"), {1201}, sectionArgs, Reads(), SectionRow(true),
        QStringLiteral("a two-pipe section's calculated hydraulics with its end objects in `dspPotrSystem`"));
    t.Add(QStringLiteral("DoQuery"), {1211}, sectionArgs, Reads(), SectionRow(false),
        QStringLiteral("a single-pipe section's calculated hydraulics with its end objects in `dspPotrSystem`"));
    t.Add(QStringLiteral("DoQuery"), {7001}, DoQueryArgs(), Reads(), SourceRow,
        QStringLiteral("a source's set and established values in `dspPotrSystem`"));
    t.Add(QStringLiteral("DoQuery"), {4001}, DoQueryArgs(), Reads(), NodeHeads,
        QStringLiteral("the calculated heads at a chamber or node in `dspPotrSystem` (`Geo`, `NaporP`, `NaporO`)"));
}

TRemoteValue SectionDiamCandidates(TCallContext& c)
{
    return GetDiamProekt(c);
}
