// The view modes of the scheme: the rows that colour one kind of object, from the stored
// results of the last calculation (calc_results, calc_koef), the heat-use systems
// (potr_systems), the section data (section_params, valve_params) and the classes of the
// elements (element_classes with the colours of their directories).
//
//   SchemViewMode(kind, mode, var network, selector, sources) prepares dspSpisok. The rows
//     are those of the session's model (which the role must see): of the network given (0:
//     every network) for the selectors 0 (the active source), 1 (with the sources it feeds)
//     and 2 (the sources listed); of every network for selector 3 (the whole model). The
//     sources must be one decimal id (-1: none) for 0 and 1, a list of decimal ids for 2; the
//     stand-in keeps the results per element, so they do not narrow the rows further. A large
//     model's rows are read as dspSpisok is opened, in id ranges side by side, and answered in
//     parts (AnswerInRanges).
//   GetNSI_MUID(var model, -contour, code) prepares dspDop ("Id"): the consumers (code 0) or
//     CTPs (code 7) of the contour and the contours under it (every contour for 0) that carry an
//     identifier of the dispatch system.
//
// Every call only reads; a read-only session may make it.

#include "calc/Traversal.h"
#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "handlers/IndexedQueries.h"
#include "gate/Models.h"
#include "storage/RangeRead.h"
#include "storage/Storage.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <limits>
#include <utility>
#include <vector>

namespace {

using T = TValueType;

// The heat-use system type (potr_systems.SysType) of each coefficient and connected-load mode.
struct TSystemMode
{
    int Mode;
    int SysType;
    const char* Caption;
};
constexpr TSystemMode kKoefModes[] = {{1, 1, "dependent heating"}, {2, 2, "parallel hot water"},
    {3, 3, "two-stage mixed hot water"}, {4, 4, "two-stage serial hot water with heating"},
    {5, 5, "throttled or open hot water"}, {6, 6, "low-level ventilation"}, {7, 7, "high-level ventilation"},
    {9, 9, "independent heating"}, {10, 10, "pre-connected hot water"}, {11, 11, "cold water"}};
constexpr TSystemMode kNagrModes[] = {{21, 1, "dependent heating"}, {22, 2, "parallel hot water"},
    {23, 3, "two-stage mixed hot water"}, {24, 4, "two-stage serial hot water with heating"},
    {25, 5, "throttled or open hot water"}, {27, 6, "low-level ventilation"}, {28, 7, "high-level ventilation"},
    {29, 9, "independent heating"}, {30, 10, "pre-connected hot water"}, {32, 11, "cold water"}};

// The laying periods and their colours, by the year of the last renewal.
constexpr int kPeriodOld = 0x3C14DC; // before 1980
constexpr int kPeriodMid = 0x00A5FF; // 1980 to 1999
constexpr int kPeriodNew = 0x32CD32; // from 2000

// The rows a call may read: the model, the network condition on r.IdNetwork and its values.
struct TScope
{
    int Model = 0;
    QString Where; // "r.IdObject = ?" and the network
    QVariantList Params;
};

TScope ScopeOf(TCallContext& c)
{
    const int network = c.Int(2);
    const int selector = c.Int(3);
    const QString sources = c.Str(4);
    bool ok = false;
    switch (selector) {
    case 0:
    case 1:
        sources.toInt(&ok, 10);
        ok = ok && sources.trimmed() == sources;
        break;
    case 2:
    case 3:
        ok = ParseIdList(sources).has_value();
        break;
    default:
        break;
    }
    if (!ok)
        throw EHandlerError(
            QStringLiteral("SchemViewMode: неверный список источников \"%1\" (выбор %2)").arg(sources).arg(selector));
    c.SetRef(2, network);
    TScope s;
    s.Model = SessionModel(c);
    GateRead(c, s.Model);
    s.Where = QStringLiteral("r.IdObject = ?");
    s.Params = {s.Model};
    if (selector != 3 && network > 0) {
        s.Where += QStringLiteral(" AND r.IdNetwork = ?");
        s.Params << network;
    }
    return s;
}

TFieldDef F(const char* name, T type = T::Int32)
{
    return {QString::fromLatin1(name), type, 0, false};
}

// Prepares the rows of the select (its columns in the order of fields) in provider. A mode of a
// large model answers hundreds of thousands of rows: they are encoded as they are read, never
// held as variants.
TRemoteValue Answer(TCallContext& c, const QString& provider, const QString& sql, const QVariantList& params,
    const QList<TFieldDef>& fields)
{
    TStorage::TEncodedRows rows = c.Db.SelectEncoded(sql, params, fields, std::numeric_limits<qint64>::max());
    c.Prepare(provider, TPreparedProvider::ReadOnlyEncoded(fields, std::move(rows.Bytes), rows.Count));
    return {};
}

const QString kIdSpanSql = QStringLiteral("SELECT (SELECT min(Id) FROM scheme_rows WHERE IdObject = ? AND Tip = ?), "
                                          "(SELECT max(Id) FROM scheme_rows WHERE IdObject = ? AND Tip = ?)");

// The least and the greatest id of the model's rows of those kinds; first > last without any.
std::pair<qint64, qint64> IdSpan(TStorage& db, int model, const QList<int>& tips)
{
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (int tip : tips) {
        QSqlQuery q = db.Exec(kIdSpanSql, {model, tip, model, tip});
        if (q.next() && !q.value(0).isNull()) {
            first = std::min(first, q.value(0).toLongLong());
            last = std::max(last, q.value(1).toLongLong());
        }
    }
    return {first, last};
}

// A mode of a large model reads its rows as the client opens them, in this many id ranges side
// by side, and answers each range as a part of its own as soon as it and those before it are
// read: the client decodes one while the next are read. A model whose rows of the kind span
// fewer ids is read at once, by the call.
constexpr int kRanges = 8;
constexpr qint64 kRangedSpan = 20000;

// As Answer, for the rows of the model's kinds: rangeSql is sql with the condition of an id
// range, its two placeholders after those of params and before those of paramsAfter.
TRemoteValue AnswerInRanges(TCallContext& c, const QString& provider, const QString& sql, const QString& rangeSql,
    const QVariantList& params, const QVariantList& paramsAfter, const QList<TFieldDef>& fields, int model,
    const QList<int>& tips)
{
    const auto [first, last] = IdSpan(c.Db, model, tips);
    if (first > last || last - first < kRangedSpan)
        return Answer(c, provider, sql, params + paramsAfter, fields);
    // The span only shares the rows out: the first and the last range are open, so that a row
    // written between the call and the open is read as a read of the whole would read it.
    std::vector<qint64> bounds = EvenIdRanges(first, last, kRanges);
    bounds.front() = std::numeric_limits<qint64>::min();
    bounds.back() = std::numeric_limits<qint64>::max();
    const auto read = [=](TStorage& db, const QStringList&, const TPreparedProvider::TPartSink& part) {
        // Each range but the last goes out as a part where the client takes parts.
        QByteArray rest;
        qsizetype count = 0;
        const auto take = [&](std::size_t range, TStorage::TEncodedRows&& rows) {
            if (part && range + 1 < bounds.size() - 1) {
                if (rows.Count > 0)
                    part(fields, rows.Bytes, rows.Count);
                return;
            }
            rest += rows.Bytes;
            count += rows.Count;
        };
        if (!SelectEncodedInRanges(db.File(), rangeSql, params, paramsAfter, fields, bounds, take)) {
            TStorage::TEncodedRows rows =
                db.SelectEncoded(sql, params + paramsAfter, fields, std::numeric_limits<qint64>::max());
            return TPreparedProvider::ReadOnlyEncoded(fields, std::move(rows.Bytes), rows.Count);
        }
        return TPreparedProvider::ReadOnlyEncoded(fields, std::move(rest), count);
    };
    c.Prepare(provider, TPreparedProvider::ReadOnlyRead(fields, read));
    return {};
}

// SELECT select FROM scheme_rows r joins WHERE where AND r.Tip IN (tips) and more, ordered by id; ranged, of the
// rows in an id range, whose two placeholders come before those of more.
QString ViewRowsSql(const QStringList& select, const QString& joins, const QString& where, const QList<int>& tips,
    const QString& more, bool ranged)
{
    QStringList tipList;
    for (int t : tips)
        tipList << QString::number(t);
    return QStringLiteral("SELECT %1 FROM scheme_rows r %2 WHERE %3 AND r.Tip IN (%4)%5%6 ORDER BY r.Id")
        .arg(select.join(QStringLiteral(", ")), joins, where, tipList.join(QLatin1Char(',')),
            ranged ? QStringLiteral(" AND r.Id > ? AND r.Id <= ?") : QString(),
            more.isEmpty() ? QString() : QStringLiteral(" AND ") + more);
}

// SELECT columns (each named as its field) FROM scheme_rows r joins WHERE scope AND r.Tip IN (tips) and more, ordered
// by id. The values of the placeholders: those of the columns, the scope's, those of more.
THandlerFn ViewRows(QList<const char*> columns, QString joins, QList<int> tips, QString more, QList<TFieldDef> fields,
    QVariantList moreParams = {}, QVariantList columnParams = {})
{
    return [=](TCallContext& c) -> TRemoteValue {
        const TScope s = ScopeOf(c);
        // Each column under the name of its field.
        QStringList select;
        for (int i = 0; i < columns.size() && i < fields.size(); ++i)
            select << QStringLiteral("%1 AS %2").arg(QLatin1String(columns[i]), fields[i].Name);
        return AnswerInRanges(c, QStringLiteral("dspSpisok"), ViewRowsSql(select, joins, s.Where, tips, more, false),
            ViewRowsSql(select, joins, s.Where, tips, more, true), columnParams + s.Params, moreParams, fields, s.Model,
            tips);
    };
}

const QString kResults = QStringLiteral("JOIN calc_results x ON x.IdElem = r.Id");
const QString kPipeResults =
    QStringLiteral("JOIN section_params p ON p.IdSection = r.Id LEFT JOIN calc_results x ON x.IdElem = r.Id");

// The colour of an element's class in a directory.
QString ClassColorJoin(const char* column, const char* kind)
{
    return QStringLiteral(
        "JOIN element_classes e ON e.IdElem = r.Id JOIN directories d ON d.Kind = '%1' AND d.Id = e.%2")
        .arg(QLatin1String(kind), QLatin1String(column));
}

TRemoteValue DispatchMarks(TCallContext& c)
{
    const int model = c.Int(0);
    GateRead(c, model);
    c.SetRef(0, model);
    const int kontur = -c.Int(1);
    const int tip = c.Int(2) == 0 ? SchemTip::Potreb : SchemTip::CTP;
    const QString sql = kontur > 0
        ? QStringLiteral(
              "WITH RECURSIVE k(Id) AS (SELECT ? UNION SELECT n.Id FROM konturs n JOIN k ON n.IdFrom = k.Id) "
              "SELECT r.Id FROM scheme_rows r WHERE r.IdObject = ? AND r.Tip = ? AND r.IdKontur IN "
              "(SELECT Id FROM k) AND r.Muid NOT IN ('', '0') ORDER BY r.Id")
        : QStringLiteral("SELECT r.Id FROM scheme_rows r WHERE ? <= 0 AND r.IdObject = ? AND r.Tip = ? AND "
                         "r.Muid NOT IN ('', '0') ORDER BY r.Id");
    return Answer(c, QStringLiteral("dspDop"), sql, {kontur, model, tip}, {F("Id")});
}

} // namespace

QList<TIndexedQuery> ViewModeQueries()
{
    const QString kinds = QStringLiteral("scheme_rows_model_kinds");
    const QString byId = QStringLiteral("INTEGER PRIMARY KEY");
    const QString network = QStringLiteral("r.IdObject = ? AND r.IdNetwork = ?");
    const QStringList koef = {QStringLiteral("r.Id AS ObjId"), QStringLiteral("k.Koef AS Koef")};
    const QString koefJoin = QStringLiteral("JOIN calc_koef k ON k.IdElem = r.Id");
    const QStringList diam = {QStringLiteral("r.Id AS Id2D"), QStringLiteral("p.DiamV_P AS DiamP")};
    const QString diamJoin = QStringLiteral("JOIN section_params p ON p.IdSection = r.Id");
    const QList<int> consumers = {SchemTip::Potreb, SchemTip::CTP};
    const QString sysType = QStringLiteral("k.SysType = ?");
    const QString koefIndex = QStringLiteral("sqlite_autoindex_calc_koef_1");
    QList<TIndexedQuery> r;
    for (bool ranged : {false, true}) {
        const QString part = ranged ? QStringLiteral(" in an id range") : QString();
        r.append({QStringLiteral("consumers' coefficients") + part,
            ViewRowsSql(koef, koefJoin, network, consumers, sysType, ranged), {kinds, koefIndex}});
        r.append({QStringLiteral("pipes' diameters") + part,
            ViewRowsSql(diam, diamJoin, network, {SchemTip::Pipe}, {}, ranged), {kinds, byId}});
    }
    r.append({QStringLiteral("the span of a kind's ids"), kIdSpanSql, {kinds}});
    return r;
}

// The client calls these through src/scheme/objects/SchemCalls.h (SchemViewMode, GetNsiMuid).
TRemoteValue NetworkReachedFrom(TCallContext& c, const QString& badIdMessage)
{
    const int network = c.Int(2);
    const QString idText = c.Str(4);
    bool ok = false;
    const int start = idText.trimmed().toInt(&ok, 10);
    if (!ok || start <= 0)
        throw EHandlerError(badIdMessage.arg(idText));
    c.SetRef(2, network);

    const std::optional<TSchemeRowRef> startRow = GateReadRow(c, start);
    const int idObject = startRow ? startRow->Model : 0;

    // The pipes of the network by the objects at their ends (an outlet end is negative).
    QList<calc::TEdge> edges;
    QSqlQuery pipes = c.Db.Exec(
        QStringLiteral(
            "SELECT Id, abs(Nusel), abs(Kusel) FROM scheme_rows WHERE Tip = ? AND IdNetwork = ? AND IdObject = ?"),
        {SchemTip::Pipe, network, idObject});
    while (pipes.next())
        edges.append({pipes.value(0).toInt(), pipes.value(1).toInt(), pipes.value(2).toInt()});
    const QList<int> order = calc::Reach(start, edges).Order; // pipes and objects in the order they are reached

    TDataPacket rows;
    rows.Fields = {TFieldDef {QStringLiteral("Tip"), TValueType::Int32, 0, false},
        TFieldDef {QStringLiteral("Id"), TValueType::Int32, 0, true}};
    for (int id : order) {
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Tip FROM scheme_rows WHERE Id = ?"), {id});
        if (q.next())
            rows.Rows.append(TRow {q.value(0).toInt(), id});
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

void RegisterViewModeHandlers(THandlerTable& t)
{
    const QString method = QStringLiteral("SchemViewMode");
    const auto add = [&](int kind, int mode, THandlerFn fn, const QString& about) {
        t.Add(method, {kind, mode}, SchemViewModeArgs(), Reads(), std::move(fn), about);
    };
    const QList<int> potrAndCtp = {SchemTip::Potreb, SchemTip::CTP};
    for (const TSystemMode& m : kKoefModes)
        add(1, m.Mode,
            ViewRows({"r.Id", "k.Koef"}, QStringLiteral("JOIN calc_koef k ON k.IdElem = r.Id"), potrAndCtp,
                QStringLiteral("k.SysType = ?"), {F("ObjId"), F("Koef", T::Double)}, {m.SysType}),
            QStringLiteral("the coefficient of %1 of consumers and CTPs, `ObjId`, `Koef`")
                .arg(QLatin1String(m.Caption)));
    add(1, 19,
        ViewRows({"r.Id", "MIN(k.Koef)"}, QStringLiteral("JOIN calc_koef k ON k.IdElem = r.Id"), potrAndCtp,
            QStringLiteral("k.SysType IN (1, 9) GROUP BY r.Id"), {F("ObjId"), F("Koef", T::Double)}),
        QStringLiteral("the coefficient of the worse-supplied heating system, `ObjId`, `Koef`"));
    add(1, 61,
        ViewRows({"r.Id", "k.Teplo"}, QStringLiteral("JOIN calc_koef k ON k.IdElem = r.Id"), potrAndCtp,
            QStringLiteral("k.SysType = 1"), {F("ObjId"), F("Koef", T::Double)}),
        QStringLiteral("the supplied heat of dependent heating, `ObjId`, `Koef`"));
    for (const TSystemMode& m : kNagrModes)
        add(1, m.Mode,
            ViewRows({"DISTINCT r.Id"}, QStringLiteral("JOIN potr_systems s ON s.IdPotr = r.Id"), {SchemTip::Potreb},
                QStringLiteral("s.SysType = ?"), {F("ObjId")}, {m.SysType}),
            QStringLiteral("the consumers with %1, `ObjId`").arg(QLatin1String(m.Caption)));
    add(1, 31,
        ViewRows({"r.Id", "x.Sposob", "x.Napor", "x.PerepadElev", "x.Sopr"}, kResults, {SchemTip::Potreb}, {},
            {F("ObjId"), F("Sposob"), F("Napor", T::Double), F("PerepadElev", T::Double), F("Sopr", T::Double)}),
        QStringLiteral("the inlet of consumers, `ObjId`, `Sposob`, `Napor`, `PerepadElev`, `Sopr`"));
    add(1, 41,
        ViewRows({"r.Id", "x.PotrVisota", "x.Geo", "x.NaporObr"}, kResults, {SchemTip::Potreb}, {},
            {F("IdObj"), F("PotrVisota", T::Double), F("Geo", T::Double), F("Napor", T::Double)}),
        QStringLiteral("the head in the return line of consumers, `IdObj`, `PotrVisota`, `Geo`, `Napor`"));
    add(1, 50,
        ViewRows(
            {"r.Id", "d.Color"}, ClassColorJoin("Prin", "Organiz"), {SchemTip::Potreb}, {}, {F("Id"), F("PrinColor")}),
        QStringLiteral("the owners of consumers, `Id`, `PrinColor`"));
    add(1, 51,
        ViewRows(
            {"r.Id", "d.Color"}, ClassColorJoin("Nazn", "Nazn"), {SchemTip::Potreb}, {}, {F("Id"), F("NaznColor")}),
        QStringLiteral("the purpose of consumers, `Id`, `NaznColor`"));

    const QList<int> pipe = {SchemTip::Pipe};
    add(2, 1,
        ViewRows({"r.Id", "p.RashodP", "p.RashodO", "COALESCE(x.PoteriP, 0)", "COALESCE(x.PoteriO, 0)", "p.DlinaP",
                     "p.DlinaO", "COALESCE(x.StepP, 0)", "COALESCE(x.StepO, 0)"},
            kPipeResults, pipe, {},
            {F("Id2D"), F("RashodP", T::Double), F("RashodO", T::Double), F("PoteriP", T::Double),
                F("PoteriO", T::Double), F("DlinaP", T::Double), F("DlinaO", T::Double), F("StepP", T::Double),
                F("StepO", T::Double)}),
        QStringLiteral("the flows, head losses, lengths and closures of pipes, `Id2D`, `RashodP`, `RashodO`, "
                       "`PoteriP`, `PoteriO`, `DlinaP`, `DlinaO`, `StepP`, `StepO`"));
    add(2, 2,
        ViewRows({"r.Id", "p.DiamV_P", "p.DiamV_O"}, QStringLiteral("JOIN section_params p ON p.IdSection = r.Id"),
            pipe, {}, {F("Id2D"), F("DiamP", T::Double), F("DiamO", T::Double)}),
        QStringLiteral("the inner diameters of pipes, `Id2D`, `DiamP`, `DiamO`"));
    add(2, 3, ViewRows({"r.Id", "d.Color"}, ClassColorJoin("Prin", "Organiz"), pipe, {}, {F("Id2D"), F("PrinColor")}),
        QStringLiteral("the owners of pipes, `Id2D`, `PrinColor`"));
    add(2, 4,
        ViewRows({"r.Id", "e.UTip", "e.Tip"}, QStringLiteral("JOIN element_classes e ON e.IdElem = r.Id"), pipe, {},
            {F("Id2D"), F("UTip"), F("Tip")}),
        QStringLiteral("the laying codes of pipes and their sections, `Id2D`, `UTip`, `Tip`"));
    add(2, 5,
        ViewRows({"r.Id", "p.RashodP", "p.RashodO", "COALESCE(x.StepP, 0)", "COALESCE(x.StepO, 0)"}, kPipeResults, pipe,
            {},
            {F("Id2D"), F("RashodP", T::Double), F("RashodO", T::Double), F("StepP", T::Double),
                F("StepO", T::Double)}),
        QStringLiteral("the flows and closures of pipes, `Id2D`, `RashodP`, `RashodO`, `StepP`, `StepO`"));
    add(2, 6,
        ViewRows({"r.Id",
                     "CASE WHEN CAST(p.DataRem AS INTEGER) < 1980 THEN ? WHEN CAST(p.DataRem AS INTEGER) < 2000 THEN ? "
                     "ELSE ? END"},
            QStringLiteral("JOIN section_params p ON p.IdSection = r.Id"), pipe, QStringLiteral("p.DataRem <> ''"),
            {F("Id2D"), F("Color")}, {}, {kPeriodOld, kPeriodMid, kPeriodNew}),
        QStringLiteral("the laying period of pipes by the year of their renewal, `Id2D`, `Color`"));
    add(2, 7, ViewRows({"r.Id"}, kResults, pipe, QStringLiteral("(x.StepP > 0 OR x.StepO > 0)"), {F("Id2D")}),
        QStringLiteral("the closed pipes, `Id2D`"));
    add(2, 8,
        ViewRows(
            {"r.Id", "d.Color"}, ClassColorJoin("Prin", "Organiz"), {SchemTip::Kanal}, {}, {F("Id"), F("PrinColor")}),
        QStringLiteral("the owners of channel sections, `Id`, `PrinColor`"));
    add(10, 1,
        ViewRows({"r.Id", "(v.InfoZad <> 0 OR (v.Pod = 0 AND v.Obr = 0))", "CAST(v.StepP AS INTEGER)",
                     "CAST(v.StepO AS INTEGER)"},
            QStringLiteral("JOIN valve_params v ON v.IdValve = r.Id"), {SchemTip::Zadvizhka}, {},
            {F("Id"), F("InfoZad", T::Bool16), F("StepP"), F("StepO")}),
        QStringLiteral("the valves with their closures (on neither line: it only informs), `Id`, `InfoZad`, `StepP`, "
                       "`StepO`"));
    add(11, 1, ViewRows({"r.Id"}, kResults, {SchemTip::Regul}, QStringLiteral("x.InCalc <> 0"), {F("Id")}),
        QStringLiteral("the regulators that took part in the calculation, `Id`"));
    add(72, 1,
        ViewRows({"r.Id", "d.Color"}, ClassColorJoin("Balance", "Balance"), {SchemTip::CTP}, {}, {F("Id"), F("Color")}),
        QStringLiteral("the balance status of CTPs, `Id`, `Color`"));
    for (int role = 1; role <= 2; ++role)
        add(73, role, ViewRows({"r.Id"}, kResults, {SchemTip::PNS}, QStringLiteral("x.Role = ?"), {F("Id")}, {role}),
            role == 1 ? QStringLiteral("the pump stations working in the calculation, `Id`")
                      : QStringLiteral("the pump stations on standby, `Id`"));

    const QList<TParamSpec> nsiArgs = {Ref(T::Int32), In(T::Int32), In(T::Int32)};
    for (int code : {0, 7})
        t.Add(QStringLiteral("GetNSI_MUID"), {code}, nsiArgs, Reads(), DispatchMarks,
            code == 0 ? QStringLiteral("the consumers of the contour known to the dispatch system, in `dspDop` (`Id`)")
                      : QStringLiteral("the CTPs of the contour known to the dispatch system, in `dspDop` (`Id`)"));
}
