// The result tables of a calculation (what the runs of CalcHandlers.cpp stored):
//   DoQuery(internal, var network, var source, var diameter kind, code): the rows of one source
//     in dspSchema (pipes, 1200 heating, 1210 cold water) or dspPotrSystem (consumers by the
//     kind of their system: 1001 dependent heating, 1002 parallel and 1003 mixed hot water,
//     100110 independent heating, 1005 open hot water, 1006 and 1007 ventilation of inner and
//     outer air, 1008 serial hot water with heating, 1009 pre-connected hot water with
//     heating, 10114 cold water), 1220 the wastewater sections and 10116 the wastewater
//     consumers (their discharge in l/s, the level of the water at the outlet and the ground
//     level, "Rashod_F", "Napor", "Geo"). Internal 1 adds, under 1200, the sections inside buildings:
//     "Id2D" 0, "Kusel" the code of the system they lead to.
//   GetDiamProekt(section or 0, var source, var lower, var upper, 0): the recommended inner
//     diameters of the source's sections (or of that one section), one row per line, in dspDop;
//     GetDiamProekt(0, var section, 0, 0, 1): the section's inner diameters become the
//     recommended ones, under "Dat_Uch_HydroParams" at full access; again, nothing changes.
//   GetDiamProektHVS(var source, var lower, var upper): the same list for a cold-water network,
//     one row per section.
// The choice of a diameter is calc/PipeCatalog's; the limits of the last list a session asked
// for are those of its replacements.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/CalcShared.h"
#include "handlers/Handlers.h"
#include "storage/Limits.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include "calc/PipeCatalog.h"

#include <QPointF>
#include <QVariant>

#include <limits>

namespace {

using T = TValueType;

constexpr int kPipeHeat = 1200;
constexpr int kPipeWater = 1210;
constexpr int kPipeDrain = 1220;
constexpr int kDrainConsumers = 10116;
constexpr int kDrainKind = 3;
constexpr int kHeatKindFirst = 0;
constexpr int kHeatKindLast = 1;
constexpr int kWaterKind = 2;
constexpr double kHeatRoughness = 0.5; // mm, as the heating run
constexpr double kWaterRoughness = 1.0; // mm, as the cold-water run
constexpr double kDefaultLower = 5; // mm/m, before a session has listed any
constexpr double kDefaultUpper = 8;
const char* const kLimitsProperty = "vdDiamLimits";

// The query codes of the consumer tables and the system kind each lists.
struct TSystemQuery
{
    int Code;
    int SysType;
};
constexpr TSystemQuery kSystemQueries[] = {
    {1001, 1}, {1002, 2}, {1003, 3}, {100110, 9}, {1005, 5}, {1006, 7}, {1007, 6}, {1008, 4}, {1009, 10}, {10114, 11}};

// The node-code prefix of each system kind (the client's SystemSuffix names them).
QString SystemCodePrefix(int sysType)
{
    switch (sysType) {
    case 1:
        return QStringLiteral("Zav");
    case 2:
        return QStringLiteral("GVSpar");
    case 3:
        return QStringLiteral("GVS2sm");
    case 4:
        return QStringLiteral("GVS2sp");
    case 5:
        return QStringLiteral("GVSel");
    case 6:
        return QStringLiteral("Vnv");
    case 7:
        return QStringLiteral("Vvv");
    case 10:
        return QStringLiteral("GVS1p");
    default:
        return QStringLiteral("Sys");
    }
}

// The network condition of a result read: one network type, or every type of the kinds.
QString NetworkCondition(const QString& column, int network, int firstKind, int lastKind)
{
    if (network > 0)
        return QStringLiteral("%1 = %2").arg(column).arg(network);
    return QStringLiteral("%1 IN (SELECT Id FROM network_types WHERE IdBase BETWEEN %2 AND %3)")
        .arg(column)
        .arg(firstKind)
        .arg(lastKind);
}

// The same for the systems of calc_systems under the alias cs: a system of a consumer on two
// networks of the kinds (heating and hot water) keeps a row of each network's run, and a list of
// every network of the kinds takes the one of the source's the information windows show, so
// that it lists the system once.
QString SystemNetworkCondition(int network, int firstKind, int lastKind)
{
    const QString cond = NetworkCondition(QStringLiteral("cs.IdNetwork"), network, firstKind, lastKind);
    if (network > 0)
        return cond;
    return cond + QStringLiteral(" AND ") +
        ChosenResultRow(QStringLiteral("calc_systems"), QStringLiteral("cs"), QStringLiteral("IdSystem"),
            QStringLiteral("x.IdIstok = cs.IdIstok AND ") +
                NetworkCondition(QStringLiteral("x.IdNetwork"), network, firstKind, lastKind));
}

// The three by-reference integers every result read gives back as it got them.
TSchemeRowRef ResultSource(TCallContext& c)
{
    const TSchemeRowRef source = CalcSourceRow(c, c.Int(2));
    c.SetRef(1, c.Int(1));
    c.SetRef(2, source.Id);
    if (c.IsByRef(3))
        c.SetRef(3, c.Int(3));
    return source;
}

// The diameter columns of a kind: 0 inner, 1 nominal, 2 outer.
QString DiamColumn(int kind, QChar line)
{
    const char* prefix = kind == 1 ? "DiamU_" : kind == 2 ? "DiamN_" : "DiamV_";
    return QLatin1String(prefix) + line;
}

QList<TFieldDef> Fields(std::initializer_list<std::pair<const char*, T>> list)
{
    QList<TFieldDef> r;
    for (const auto& [name, type] : list)
        r.append(TFieldDef {QString::fromLatin1(name), type, 0, false});
    return r;
}

// The section rows of a source, heating (both lines) or cold water (one line).
TRemoteValue PipeResults(TCallContext& c, bool heat)
{
    const TSchemeRowRef source = ResultSource(c);
    const int network = c.Int(1);
    const int kind = std::clamp(c.Int(3), 0, 2);
    QList<TFieldDef> fields = Fields({{"InfoZad", T::Bool16}, {"Id", T::Int32}, {"Id2D", T::Int32},
        {"Nusel", T::WideString}, {"Kusel", T::WideString}});
    QString select =
        QStringLiteral("SELECT 0 AS InfoZad, p.Id AS Id, p.Id AS Id2D, CAST(abs(p.Nusel) AS TEXT) AS Nusel, "
                       "CAST(abs(p.Kusel) AS TEXT) AS Kusel");
    QString joins;
    AddLineEndColumns(QStringLiteral("p"), fields, select, joins);
    fields += Fields({{"DlinaP", T::Double}, {"UDiamP", T::Double}, {"UDiamO", T::Double}, {"NaporPK", T::Double},
        {"NaporOK", T::Double}, {"PoteriP", T::Double}, {"PoteriO", T::Double}, {"RashodP", T::Double},
        {"RashodO", T::Double}, {"StepP", T::Double}, {"StepO", T::Double}});
    select +=
        QStringLiteral(", COALESCE(s.DlinaP, 0) AS DlinaP, COALESCE(s.%1, 0) AS UDiamP, COALESCE(s.%2, 0) AS "
                       "UDiamO, cp.NaporPK, cp.NaporOK, cp.PoteriP, cp.PoteriO, cp.RashodP, cp.RashodO, cp.StepP, "
                       "cp.StepO")
            .arg(QuoteIdent(DiamColumn(kind, QLatin1Char('P'))), QuoteIdent(DiamColumn(kind, QLatin1Char('O'))));
    const QString sql = select +
        QStringLiteral(" FROM calc_pipes cp JOIN scheme_rows p ON p.Id = cp.IdElem LEFT JOIN section_params s ON "
                       "s.IdSection = p.Id") +
        joins + QStringLiteral(" WHERE cp.IdIstok = ? AND ") +
        NetworkCondition(QStringLiteral("cp.IdNetwork"), network, heat ? kHeatKindFirst : kWaterKind,
            heat ? kHeatKindLast : kWaterKind) +
        QStringLiteral(" ORDER BY p.Id");
    TDataPacket rows = c.Db.Select(sql, {source.Id}, fields);
    if (heat && c.Int(0) == 1) {
        // A section inside a building for each heat-use system reached: from the consumer to
        // its system, no length of the scheme's, the system's flow and heads.
        QStringList cols;
        for (const TFieldDef& f : std::as_const(fields)) {
            const QString& n = f.Name;
            QString v;
            if (n == QLatin1String("InfoZad") || n == QLatin1String("Id2D"))
                v = QStringLiteral("0");
            else if (n == QLatin1String("Id"))
                v = QStringLiteral("-cs.IdSystem");
            else if (n == QLatin1String("Nusel"))
                v = QStringLiteral("CAST(r.Id AS TEXT)");
            else if (n == QLatin1String("Kusel"))
                v = QStringLiteral("cs.SysType");
            else if (n.endsWith(QLatin1String("_NU")))
                v = n.startsWith(QLatin1String("SchemID"))
                    ? QStringLiteral("r.Id")
                    : QStringLiteral("COALESCE(r.%1, '')").arg(QuoteIdent(n.chopped(3)));
            else if (n.endsWith(QLatin1String("_KU")))
                v = f.Type == T::Int32 ? QStringLiteral("0") : QStringLiteral("''");
            else if (n == QLatin1String("NaporPK") || n == QLatin1String("NaporOK"))
                v = QStringLiteral("cs.") + n;
            else if (n == QLatin1String("RashodP"))
                v = QStringLiteral("cs.Rashod_F");
            else if (n == QLatin1String("RashodO"))
                v = QStringLiteral("-cs.Rashod_F");
            else
                v = QStringLiteral("0");
            cols.append(v + QStringLiteral(" AS ") + QuoteIdent(n));
        }
        const TDataPacket inner = c.Db.Select(
            QStringLiteral("SELECT %1 FROM calc_systems cs JOIN scheme_rows r ON r.Id = cs.IdPotr WHERE cs.IdIstok = ? "
                           "AND cs.SysType <> 11 AND %2 ORDER BY cs.IdSystem")
                .arg(cols.join(QStringLiteral(", ")), SystemNetworkCondition(network, kHeatKindFirst, kHeatKindLast)),
            {source.Id}, fields);
        const int kusel = rows.FieldIndex(QStringLiteral("Kusel"));
        for (TRow row : inner.Rows) {
            row[kusel] = SystemCodePrefix(row[kusel].toInt()) + QLatin1Char('_') + row[1].toString().mid(1);
            rows.Rows.append(std::move(row));
        }
    }
    c.Prepare(QStringLiteral("dspSchema"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue HeatPipeResults(TCallContext& c)
{
    return PipeResults(c, true);
}

TRemoteValue WaterPipeResults(TCallContext& c)
{
    return PipeResults(c, false);
}

// The wastewater sections of a source (the treatment facility): the run's flow in l/s,
// velocity, fill and fall, the section's kind (0 channel, 1 tray), roughness and slope as
// entered (where none is entered, the slope the run took from the wells' inverts).
TRemoteValue DrainPipeResults(TCallContext& c)
{
    const TSchemeRowRef source = ResultSource(c);
    const int kind = std::clamp(c.Int(3), 0, 2);
    QList<TFieldDef> fields =
        Fields({{"Id", T::Int32}, {"Id2D", T::Int32}, {"Nusel", T::WideString}, {"Kusel", T::WideString}});
    QString select = QStringLiteral(
        "SELECT p.Id AS Id, p.Id AS Id2D, CAST(abs(p.Nusel) AS TEXT) AS Nusel, CAST(abs(p.Kusel) AS TEXT) AS Kusel");
    QString joins;
    AddLineEndColumns(QStringLiteral("p"), fields, select, joins);
    fields += Fields({{"UchType", T::Int32}, {"DlinaP", T::Double}, {"UDiamP", T::Double}, {"SherP", T::Double},
        {"Uklon", T::Double}, {"Rashod", T::Double}, {"Velocity", T::Double}, {"HD", T::Double}, {"Poteri", T::Double},
        {"StepP", T::Double}});
    select +=
        QStringLiteral(", COALESCE(s.UchType, 0) AS UchType, COALESCE(s.DlinaP, 0) AS DlinaP, COALESCE(s.%1, 0) "
                       "AS UDiamP, COALESCE(s.SherP, 0) AS SherP, COALESCE(NULLIF(s.Uklon, 0), cp.Uklon, 0) AS "
                       "Uklon, COALESCE(cp.Rashod, 0) AS Rashod, COALESCE(cp.Velocity, 0) AS Velocity, "
                       "COALESCE(cp.HD, 0) AS HD, COALESCE(cp.Poteri, 0) AS Poteri, COALESCE(cp.StepP, 0) AS StepP")
            .arg(QuoteIdent(DiamColumn(kind, QLatin1Char('P'))));
    const QString sql = select +
        QStringLiteral(" FROM calc_pipes cp JOIN scheme_rows p ON p.Id = cp.IdElem LEFT JOIN section_params s ON "
                       "s.IdSection = p.Id") +
        joins + QStringLiteral(" WHERE cp.IdIstok = ? AND ") +
        NetworkCondition(QStringLiteral("cp.IdNetwork"), c.Int(1), kDrainKind, kDrainKind) +
        QStringLiteral(" ORDER BY p.Id");
    c.Prepare(QStringLiteral("dspSchema"), TPreparedProvider::ReadOnly(c.Db.Select(sql, {source.Id}, fields)));
    return {};
}

// The consumers that drain to a source (the treatment facility), as the wastewater run left them.
TRemoteValue DrainConsumerResults(TCallContext& c)
{
    const TSchemeRowRef source = ResultSource(c);
    const QList<TFieldDef> fields =
        Fields({{"Id", T::Int32}, {"Tip", T::Int32}, {"Cod", T::WideString}, {"Structure", T::WideString},
            {"VvodNumber", T::WideString}, {"Block", T::WideString}, {"Number", T::WideString},
            {"StreetCap", T::WideString}, {"Rashod_F", T::Double}, {"Napor", T::Double}, {"Geo", T::Double}});
    const QString sql =
        QStringLiteral(
            "SELECT r.Id AS Id, r.Tip AS Tip, r.Cod AS Cod, r.Structure AS Structure, r.VvodNumber AS "
            "VvodNumber, r.Block AS Block, r.Number AS Number, r.ShortCap AS StreetCap, COALESCE(n.Rashod_F, "
            "0) AS Rashod_F, COALESCE(n.Napor, 0) AS Napor, COALESCE(n.Geo, 0) AS Geo FROM calc_nodes n JOIN "
            "scheme_rows r ON r.Id = n.IdElem WHERE n.IdIstok = ? AND r.Tip = ? AND ") +
        NetworkCondition(QStringLiteral("n.IdNetwork"), c.Int(1), kDrainKind, kDrainKind) +
        QStringLiteral(" ORDER BY r.Id");
    c.Prepare(QStringLiteral("dspPotrSystem"),
        TPreparedProvider::ReadOnly(c.Db.Select(sql, {source.Id, SchemTip::Potreb}, fields)));
    return {};
}

// The consumer rows of a source for the system kind of the query code: the consumer's head and
// every number the run stores of its system. They are read when opened, of the fields the open
// names, so that a table of a hundred thousand consumers reads and sends only its own columns.
THandlerFn SystemResults(int sysType)
{
    return [sysType](TCallContext& c) -> TRemoteValue {
        const TSchemeRowRef source = ResultSource(c);
        const bool water = sysType == 11;
        QList<TFieldDef> fields =
            Fields({{"Id", T::Int32}, {"IdObj", T::Int32}, {"Tip", T::Int32}, {"Cod", T::WideString},
                {"Structure", T::WideString}, {"VvodNumber", T::WideString}, {"Block", T::WideString},
                {"Number", T::WideString}, {"StreetCap", T::WideString}, {"NaznCap", T::WideString}});
        QStringList exprs = {QStringLiteral("r.Id"), QStringLiteral("r.Id"), QStringLiteral("r.Tip"),
            QStringLiteral("r.Cod"), QStringLiteral("r.Structure"), QStringLiteral("r.VvodNumber"),
            QStringLiteral("r.Block"), QStringLiteral("r.Number"), QStringLiteral("r.ShortCap"),
            QStringLiteral("COALESCE(d.Cap, '')")};
        for (const TFieldDef& f : AllTableFields(QStringLiteral("calc_systems"),
                 {QStringLiteral("IdSystem"), QStringLiteral("IdPotr"), QStringLiteral("SysType"),
                     QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")})) {
            if (f.Key || fields.size() > 200)
                continue;
            fields.append(TFieldDef {f.Name, T::Double, 0, false});
            exprs.append(QStringLiteral("cs.") + QuoteIdent(f.Name));
        }
        const QString where = QStringLiteral(" WHERE cs.IdIstok = ? AND cs.SysType = ? AND ") +
            SystemNetworkCondition(c.Int(1), water ? kWaterKind : kHeatKindFirst, water ? kWaterKind : kHeatKindLast) +
            QStringLiteral(" ORDER BY cs.IdPotr, cs.IdSystem");
        const QVariantList params = {source.Id, sysType};
        c.Prepare(QStringLiteral("dspPotrSystem"),
            TPreparedProvider::ReadOnlyRead(fields,
                [fields, exprs, where, params](
                    TStorage& db, const QStringList& wanted, const TPreparedProvider::TPartSink& part) {
                    QStringList select;
                    QList<TFieldDef> sent;
                    for (int i = 0; i < fields.size(); ++i)
                        if (wanted.isEmpty() || wanted.contains(fields[i].Name, Qt::CaseInsensitive)) {
                            select.append(exprs[i] + QStringLiteral(" AS ") + QuoteIdent(fields[i].Name));
                            sent.append(fields[i]);
                        }
                    if (sent.isEmpty())
                        return TPreparedProvider::ReadOnly({});
                    const bool purpose =
                        wanted.isEmpty() || wanted.contains(QStringLiteral("NaznCap"), Qt::CaseInsensitive);
                    const QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM calc_systems cs JOIN scheme_rows r ON r.Id = cs.IdPotr") +
                        (purpose ? QStringLiteral(" LEFT JOIN element_classes e ON e.IdElem = r.Id LEFT JOIN "
                                                  "directories d ON d.Kind = 'Nazn' AND d.Id = e.Nazn")
                                 : QString()) +
                        where;
                    TStorage::TEncodedRows rows =
                        db.SelectEncoded(sql, params, sent, std::numeric_limits<qint64>::max(), -1,
                            part ? [&](const QByteArray& bytes, qsizetype count) { part(sent, bytes, count); }
                                 : std::function<void(const QByteArray&, qsizetype)>(),
                            Limits::kPartBytes);
                    return TPreparedProvider::ReadOnlyEncoded(sent, std::move(rows.Bytes), rows.Count);
                }));
        return {};
    };
}

struct TLimits
{
    double Lower = kDefaultLower;
    double Upper = kDefaultUpper;
};

TLimits SessionLimits(TCallContext& c)
{
    const QVariant v = c.Session.property(kLimitsProperty);
    if (!v.isValid())
        return {};
    const QPointF p = v.toPointF();
    return {p.x(), p.y()};
}

// Reads the limits of a list call (arguments 2 and 3) and keeps them for the session's
// replacements.
TLimits ListLimits(TCallContext& c, int lowerArg)
{
    TLimits l {c.Args.value(lowerArg).ToDouble(), c.Args.value(lowerArg + 1).ToDouble()};
    if (!(l.Lower >= 0) || !(l.Upper >= l.Lower))
        throw EHandlerError(
            QStringLiteral("%1: неверные пределы удельных потерь %2 - %3").arg(c.Method).arg(l.Lower).arg(l.Upper));
    c.SetRef(lowerArg, l.Lower);
    c.SetRef(lowerArg + 1, l.Upper);
    c.Session.setProperty(kLimitsProperty, QPointF(l.Lower, l.Upper));
    return l;
}

// One line of a section as the diameter lists read it.
struct TLineFlow
{
    int Section = 0;
    bool Supply = true;
    double Flow = 0;
    double Length = 0;
    double Diam = 0; // current inner
};

QList<TFieldDef> DiamFields(QString& select, QString& joins)
{
    QList<TFieldDef> fields = Fields({{"Id2D", T::Int32}, {"Nusel", T::WideString}, {"Kusel", T::WideString}});
    select =
        QStringLiteral("SELECT p.Id AS Id2D, CAST(abs(p.Nusel) AS TEXT) AS Nusel, CAST(abs(p.Kusel) AS TEXT) AS Kusel");
    AddLineEndColumns(QStringLiteral("p"), fields, select, joins);
    return fields;
}

// The recommended pipes of the source's sections (or of one section) of a heating network: a
// row per line, supply first.
TRemoteValue DiamList(TCallContext& c)
{
    c.RequireUser();
    const int section = c.Int(0);
    if (section != 0)
        return SectionDiamCandidates(c);
    const TSchemeRowRef source = CalcSourceRow(c, c.Int(1));
    c.SetRef(0, section);
    c.SetRef(1, source.Id);
    const TLimits limits = ListLimits(c, 2);
    QString select, joins;
    QList<TFieldDef> fields = DiamFields(select, joins);
    const int head = int(fields.size());
    fields += Fields({{"DId", T::Int32}, {"aType", T::Int32}, {"IsPod", T::Int32}, {"DlinaP", T::Double},
        {"DiamP", T::Double}, {"DlinaO", T::Double}, {"DiamO", T::Double}, {"DiamU", T::Double}, {"DiamN", T::Double},
        {"Stenka", T::Double}, {"DiamV", T::Double}});
    select += QStringLiteral(", COALESCE(s.DlinaP, 0) AS DlinaP, COALESCE(s.DiamV_P, 0) AS DiamP, COALESCE(s.DlinaO, "
                             "0) AS DlinaO, COALESCE(s.DiamV_O, 0) AS DiamO, cp.RashodP, cp.RashodO");
    const TDataPacket base = c.Db.Select(select +
            QStringLiteral(" FROM calc_pipes cp JOIN scheme_rows p ON p.Id = cp.IdElem LEFT JOIN section_params s ON "
                           "s.IdSection = p.Id") +
            joins + QStringLiteral(" WHERE cp.IdIstok = ? AND (? = 0 OR p.Id = ?) AND ") +
            NetworkCondition(QStringLiteral("cp.IdNetwork"), 0, kHeatKindFirst, kHeatKindLast) +
            QStringLiteral(" ORDER BY p.Id"),
        {source.Id, section, section},
        fields.mid(0, head) +
            Fields({{"DlinaP", T::Double}, {"DiamP", T::Double}, {"DlinaO", T::Double}, {"DiamO", T::Double},
                {"RashodP", T::Double}, {"RashodO", T::Double}}));
    TDataPacket rows;
    rows.Fields = fields;
    for (const TRow& b : base.Rows) {
        for (int supply : {1, 0}) {
            const double flow = b[head + (supply ? 4 : 5)].toDouble();
            const calc::TCatalogPipe& p =
                calc::RecommendedPipe(flow, limits.Lower, limits.Upper, kHeatRoughness, calc::kHotWater);
            TRow r = b.mid(0, head);
            r << p.Id << supply << supply << b[head] << b[head + 1] << b[head + 2] << b[head + 3] << p.Nominal
              << p.Outer << p.Wall << p.Inner();
            rows.Rows.append(std::move(r));
        }
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// The cold-water list: one row per section, its one line.
TRemoteValue DiamListWater(TCallContext& c)
{
    c.RequireUser();
    const TSchemeRowRef source = CalcSourceRow(c, c.Int(0));
    c.SetRef(0, source.Id);
    const TLimits limits = ListLimits(c, 1);
    QString select, joins;
    QList<TFieldDef> fields = DiamFields(select, joins);
    const int head = int(fields.size());
    select += QStringLiteral(", COALESCE(s.DlinaP, 0) AS Dlina, COALESCE(s.DiamV_P, 0) AS Diam, cp.RashodP");
    const TDataPacket base = c.Db.Select(select +
            QStringLiteral(" FROM calc_pipes cp JOIN scheme_rows p ON p.Id = cp.IdElem LEFT JOIN section_params s ON "
                           "s.IdSection = p.Id") +
            joins + QStringLiteral(" WHERE cp.IdIstok = ? AND ") +
            NetworkCondition(QStringLiteral("cp.IdNetwork"), 0, kWaterKind, kWaterKind) +
            QStringLiteral(" ORDER BY p.Id"),
        {source.Id}, fields + Fields({{"Dlina", T::Double}, {"Diam", T::Double}, {"RashodP", T::Double}}));
    fields += Fields({{"DId", T::Int32}, {"Dlina", T::Double}, {"Diam", T::Double}, {"DiamU", T::Double},
        {"DiamN", T::Double}, {"Stenka", T::Double}, {"DiamV", T::Double}});
    TDataPacket rows;
    rows.Fields = fields;
    for (const TRow& b : base.Rows) {
        const calc::TCatalogPipe& p = calc::RecommendedPipe(
            b[head + 2].toDouble(), limits.Lower, limits.Upper, kWaterRoughness, calc::kColdWater);
        TRow r = b.mid(0, head);
        r << p.Id << b[head] << b[head + 1] << p.Nominal << p.Outer << p.Wall << p.Inner();
        rows.Rows.append(std::move(r));
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// GetDiamProekt(0, var section, 0, 0, 1): both lines of the section take the recommended inner
// diameter at their calculated flows and the session's limits.
// Its write gate: the section's model, and its hydraulic parameters' rule.
void DiamReplaceGate(TCallContext& c)
{
    const int id = c.Int(1);
    const std::optional<TSchemeRowRef> row = GateReadRow(c, id);
    if (!row || row->Tip != SchemTip::Pipe)
        throw EHandlerError(QStringLiteral("GetDiamProekt: участок %1 не найден").arg(id));
    const QString refusal = RuleWriteRefusal(c, QStringLiteral("Dat_Uch_HydroParams"));
    if (!refusal.isEmpty())
        throw EHandlerError(refusal);
    GateWrite(c, row->Model, row->Tip, TSchemeWrite::SourceColumn);
}

TRemoteValue DiamReplace(TCallContext& c)
{
    const int id = c.Int(1);
    c.SetRef(1, id);
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT p.RashodP, p.RashodO FROM calc_pipes p WHERE p.IdElem = ? AND ") +
            NetworkCondition(QStringLiteral("p.IdNetwork"), 0, kHeatKindFirst, kHeatKindLast) +
            QStringLiteral(" ORDER BY ") + ResultPairOrder(QStringLiteral("p")) + QStringLiteral(" LIMIT 1"),
        {id});
    if (!q.next())
        throw EHandlerError(QStringLiteral("GetDiamProekt: для участка %1 нет результатов расчета").arg(id));
    const TLimits l = SessionLimits(c);
    const auto inner = [&](double flow) {
        return calc::RecommendedPipe(flow, l.Lower, l.Upper, kHeatRoughness, calc::kHotWater).Inner();
    };
    const double p = inner(q.value(0).toDouble()), o = inner(q.value(1).toDouble());
    InTransaction(c.Db, [&] {
        c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO section_params (IdSection) VALUES (?)"), {id});
        c.Db.Exec(QStringLiteral("UPDATE section_params SET DiamV_P = ?, DiamV_O = ? WHERE IdSection = ?"), {p, o, id});
        return 0;
    });
    return {};
}

TParamSpec Limit()
{
    return {T::Single, true, false, false, T::Double};
}

} // namespace

void RegisterResultHandlers(THandlerTable& t)
{
    const QList<TParamSpec> query = {InOrRef(T::Int32), Ref(T::Int32), Ref(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("DoQuery"), {kPipeHeat}, query, Reads(), HeatPipeResults,
        QStringLiteral("(internal, var network, var source, var diameter kind, 1200) the heating sections' results of "
                       "the source in `dspSchema`; internal 1 adds those inside buildings"));
    t.Add(QStringLiteral("DoQuery"), {kPipeWater}, query, Reads(), WaterPipeResults,
        QStringLiteral("(0, var network, var source, var diameter kind, 1210) the cold-water sections' results of "
                       "the source in `dspSchema`"));
    t.Add(QStringLiteral("DoQuery"), {kPipeDrain}, query, Reads(), DrainPipeResults,
        QStringLiteral("(0, var network, var source, var diameter kind, 1220) the wastewater sections' results of "
                       "the treatment facility in `dspSchema`"));
    t.Add(QStringLiteral("DoQuery"), {kDrainConsumers}, query, Reads(), DrainConsumerResults,
        QStringLiteral("(0, var network, var source, 0, 10116) the wastewater consumers' discharge, outlet level and "
                       "ground in `dspPotrSystem`"));
    for (const TSystemQuery& s : kSystemQueries)
        t.Add(QStringLiteral("DoQuery"), {s.Code}, query, Reads(), SystemResults(s.SysType),
            QStringLiteral("(0, var network, var source, 0, %1) the results of the consumers' systems of kind %2 in "
                           "`dspPotrSystem`")
                .arg(s.Code)
                .arg(s.SysType));
    t.Add(QStringLiteral("GetDiamProekt"), {0}, {InOrRef(T::Int32), Ref(T::Int32), Limit(), Limit(), In(T::Int32)},
        Reads(), DiamList,
        QStringLiteral("(0, var source, var lower, var upper, 0) the recommended inner diameters of the source's "
                       "heating sections, a row per line, in `dspDop`; (var section, var source, var lower, var "
                       "upper, 0) the catalogue pipes whose specific loss at the section's flows lies in the range, "
                       "per line (aType, IsPod, DiamU, DiamN, Stenka, DiamV)"));
    t.Add(QStringLiteral("GetDiamProekt"), {1},
        {In(T::Int32), Ref(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32)},
        WritesModelRows(DiamReplaceGate), DiamReplace,
        QStringLiteral("(0, var section, 0, 0, 1) the section's inner diameters become the recommended ones "
                       "(`Dat_Uch_HydroParams` at full access)"));
    t.Add(QStringLiteral("GetDiamProektHVS"), {Ref(T::Int32), Limit(), Limit()}, Reads(), DiamListWater,
        QStringLiteral("(var source, var lower, var upper) the recommended inner diameters of the source's cold-water "
                       "sections in `dspDop`"));
}
