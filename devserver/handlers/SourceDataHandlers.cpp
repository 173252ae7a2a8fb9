// The source-data grids and the source-parameters window:
//   SourceDat(var network, var group, area, var kind, 1, '', 0) lists the rows of a table kind
//     (storage/SourceKinds.h) for a contour (area 0: the elements of the session's model in
//     that contour) or a source (area 1: the elements its pipes reach, of the network when
//     above 0) in dspDop: "PotrId", "IdSys" (the system's id in the system tables, else the
//     element's), "ElId", "Id", "IdPipe", "Id2D", "Cod", "PotrCod", the address parts
//     ("StreetCap", "Number", "Block", "Structure", "VvodNumber"; a pipe has neither code nor
//     address parts but its end objects), and every column's field (and a link's caption field).
//   SourceDat(var model, var group, var record, var kind, 2, descriptor, 0) prepares the one
//     record that a write of the described column edits in dspDop. The descriptor
//     "Table=T, IdField=K, Field=F" must name a column of the kind (it is never put into SQL
//     as it stands); the write needs a writable session, full access to the column's rule and
//     a model the role may change.
//   SourceDat(var network, var area, area kind, -1, 10, '', 0) lists the design loads of the
//     consumers of a contour (kind 0) or of a source (1 and 2: the consumers its pipes reach on
//     the network) in dspDop: "rId", "rTip", "rCod", the address parts ("Structure",
//     "VvodNumber", "Block", "Number", "StreetCap") and "Otop", "GVS", "Vent" in Mcal/h, each
//     the sum of its systems' Nagr + NagrGVS + NagrO (heating: system types 1 and 9;
//     ventilation 6 and 7; every other type hot water).
//   Kadastr(0, var network, areas, 6 or 9) lists the cadastral plots (scheme rows of type 60)
//     that consumers of the areas are bound to ("Id", "Number": the plot's code); areas the
//     ids of contours (6) or of sources (9: the consumers their pipes reach on the network)
//     joined by ",". Kadastr(var plot, var network, areas, 7 or 10) gives the load rows (as
//     SourceDat 10) of the consumers of the areas bound to the plot; 8 or 11 those whose
//     building record names the plot and that are not bound to it.
//   SourceLayers(var network, areas, area kind, consumers, 0) gives the load rows (as SourceDat
//     10) of the listed consumers ("id,id,..."; none for an empty text) that lie in the areas
//     (contours for kind 0, the sources' reach on the network otherwise).
//   SourceUchDat(var network, var group, area, 1, network kind, var diameter kind) and
//     SourceUchDat(var model, var group, var pipe, 2, descriptor, 0): the same for the
//     pipelines of the network kind (200, or 201 for water, 202 for wastewater), diameters
//     of the diameter kind (0 inner, 1 nominal, 2 outer).
//   CTPDat(var network, var source, 0, 0) lists the networks of a source (one row per network
//     it feeds, all or the one above 0) with their heads and temperature regime in dspDop;
//     CTPDat(var network, var object, var object, 1) prepares that one record for a write
//     (heads under "Dat_CTP_Napor", the regime under "TempRezhim").
//   Istochniki(var source, var network) lists the source and the sources (CTPs) its pipes
//     reach in dspSpisok ("Id", "Caption"); GetIstokChilds(var source, var network, 0) the
//     same without the source.
//   ClientQuery(lookup) of the grids' fixed lookup texts, answered in ToolHandlers.cpp.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/NumberRows.h"
#include "storage/Schema.h"
#include "storage/SourceKinds.h"
#include "storage/Storage.h"

#include "calc/Traversal.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace {

using T = TValueType;

TFieldDef Field(const QString& name, T type = T::Int32)
{
    return TFieldDef {name, type, 0, false};
}

const TSourceKind& KindOf(TCallContext& c, int kind, const QString& method)
{
    const TSourceKind* k = FindSourceKind(kind);
    if (!k)
        throw EHandlerError(QStringLiteral("%1: неизвестный вид таблицы %2").arg(method).arg(kind));
    return *k;
}

// What a source's pipes reach (all networks when 0 or below). The pipes' ends are read from
// the index of the network's pipes alone, never from their rows: a town's network has hundreds
// of thousands of them.
calc::TReach ReachOf(TStorage& db, int model, int source, int network)
{
    QList<calc::TEdge> edges;
    QVariantList params {model};
    if (network > 0)
        params.append(network);
    ForNumberRows(db,
        QStringLiteral("SELECT Id, abs(Nusel), abs(Kusel) FROM scheme_rows WHERE Tip = %1 AND IdObject = ?%2")
            .arg(SchemTip::Pipe)
            .arg(network > 0 ? QStringLiteral(" AND IdNetwork = ?") : QString()),
        params, [&](const double* v, int) {
            edges.append({int(v[0]), int(v[1]), int(v[2])});
        });
    return calc::Reach(source, edges);
}

// The elements a source's pipes reach, the source included (all networks when 0 or below).
QSet<int> ReachedFrom(TStorage& db, int model, int source, int network)
{
    const calc::TReach r = ReachOf(db, model, source, network);
    return r.Objects + r.Edges;
}

QString IdList(const QSet<int>& ids)
{
    QStringList parts;
    for (int id : ids)
        parts.append(QString::number(id));
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(QLatin1Char(','));
}

// What the rows of the grids read where the stand-in keeps no column of that name: the
// pipes' diameters of the chosen kind and their lengths, from the section.
QString ReadExpression(const TSourceColumn& col, int diamKind, const QString& fallback)
{
    static const char* const kinds[] = {"V", "U", "N"};
    const QString d = QString::fromLatin1(kinds[diamKind >= 0 && diamKind <= 2 ? diamKind : 0]);
    if (col.Field == QLatin1String("UDiamP"))
        return QStringLiteral("COALESCE(sp.Diam%1_P, 0)").arg(d);
    if (col.Field == QLatin1String("UDiamO"))
        return QStringLiteral("COALESCE(sp.Diam%1_O, 0)").arg(d);
    if (col.Table == QLatin1String("PipeProkladParams")) {
        if (col.Field == QLatin1String("DiamP"))
            return QStringLiteral("COALESCE(sp.DiamV_P, 0)");
        if (col.Field == QLatin1String("DiamO"))
            return QStringLiteral("COALESCE(sp.DiamV_O, 0)");
        if (col.Field == QLatin1String("DlinaP") || col.Field == QLatin1String("DlinaO"))
            return QStringLiteral("COALESCE(sp.%1, 0)").arg(col.Field);
    }
    if (col.Field == QLatin1String("AbonNumber"))
        return QStringLiteral("e.AbonNumber");
    return fallback;
}

// What a place's key is joined on in the rows of the grids (alias e the element, s its system).
QString KeyExpression(const TSourcePlace& p, const TSourceKind& k)
{
    if (p.KeyOf == TSourcePlace::TKeyOf::Address)
        return QStringLiteral("e.IdAddress");
    return p.BySystem() && k.SysType >= 0 ? QStringLiteral("s.Id") : QStringLiteral("e.Id");
}

// The stored value as the column's type: a number or a date the passport keeps as text is read
// as what it stands for (a date as the instant of its local midnight), NULL when it is none.
QString StoredValue(const TSourcePlace& p, const TSourceColumn& col, const QString& alias)
{
    const QString v = alias + QLatin1Char('.') + QuoteIdent(p.Column);
    if (!p.KeptAsText(col))
        return v;
    if (col.Type == T::DateTime)
        return QStringLiteral("(CAST(strftime('%s', %1, 'utc') AS INTEGER) * 1000)").arg(TextAsDateSql(v));
    return TextAsNumberSql(v);
}

// The lookups of the link columns: the exact text the client sends, the rows it stands for
// (Id, Caption; one parameter, the model, where it has "#IdObject#") and a caption by id.
struct TLookup
{
    QString Text;
    QString Rows;
    QString CaptionById; // %1: the id expression
};

const QList<TLookup>& Lookups()
{
    static const QList<TLookup> lookups = {
        {QStringLiteral("SELECT Id, Cap as Caption FROM Organizations ORDER by Caption"),
            QStringLiteral("SELECT Id, Cap AS Caption FROM directories WHERE Kind = 'Organiz' ORDER BY Caption"),
            QStringLiteral("(SELECT Cap FROM directories WHERE Kind = 'Organiz' AND Id = %1)")},
        {QStringLiteral("SELECT Id, Cap as Caption FROM Nazn ORDER by Caption"),
            QStringLiteral("SELECT Id, Cap AS Caption FROM directories WHERE Kind = 'Nazn' ORDER BY Caption"),
            QStringLiteral("(SELECT Cap FROM directories WHERE Kind = 'Nazn' AND Id = %1)")},
        {QStringLiteral("SELECT Id, FIO as Caption FROM OtvetTable ORDER by FIO"),
            QStringLiteral("SELECT Id, Cap AS Caption FROM directories WHERE Kind = 'Otvet' ORDER BY Caption"),
            QStringLiteral("(SELECT Cap FROM directories WHERE Kind = 'Otvet' AND Id = %1)")},
        {QStringLiteral("SELECT Id, Cap as Caption FROM IsolTypes ORDER by Caption"),
            QStringLiteral("SELECT Id, Cap AS Caption FROM isolations ORDER BY Caption"),
            QStringLiteral("(SELECT Cap FROM isolations WHERE Id = %1)")},
        {QStringLiteral("SELECT Id, Cap as Caption FROM Materials ORDER by Cap"),
            QStringLiteral("SELECT Id, Caption FROM pipe_materials ORDER BY Caption"),
            QStringLiteral("(SELECT Caption FROM pipe_materials WHERE Id = %1)")},
        {QStringLiteral("SELECT Id, Caption FROM TKTypes ORDER by Caption"),
            QStringLiteral("SELECT Id, Caption FROM tk_types ORDER BY Caption"),
            QStringLiteral("(SELECT Caption FROM tk_types WHERE Id = %1)")},
        {QStringLiteral("SELECT Id, Cod as Caption FROM Schem WHERE IdObject=#IdObject# and Tip=60 ORDER by Caption"),
            QStringLiteral(
                "SELECT Id, Cod AS Caption FROM scheme_rows WHERE IdObject = ? AND Tip = 60 ORDER BY Caption"),
            QStringLiteral("(SELECT Cod FROM scheme_rows WHERE Id = %1 AND Tip = 60)")},
    };
    return lookups;
}

const TLookup* FindLookup(const QString& text)
{
    for (const TLookup& l : Lookups())
        if (l.Text == text)
            return &l;
    return nullptr;
}

// The rows of a kind for one group.
void ListRows(TCallContext& c, const TSourceKind& k, int model, int network, int group, int area, int diamKind)
{
    const bool systems = k.SysType >= 0;
    const QString rec = systems ? QStringLiteral("s.Id") : QStringLiteral("e.Id");
    QList<TFieldDef> fields = {Field(QStringLiteral("PotrId")), Field(QStringLiteral("IdSys")),
        Field(QStringLiteral("ElId")), Field(QStringLiteral("Id")), Field(QStringLiteral("IdPipe")),
        Field(QStringLiteral("Id2D"))};
    QString select = QStringLiteral("SELECT e.Id AS PotrId, %1 AS IdSys, e.Id AS ElId, e.Id AS Id, e.Id AS IdPipe, "
                                    "e.Id AS Id2D")
                         .arg(rec);
    // A pipe is named by its ends: its own code and address parts, empty on a pipe, are not
    // sent for each of a contour's many pipes.
    if (k.Tip != SchemTip::Pipe) {
        fields << Field(QStringLiteral("Cod"), T::WideString) << Field(QStringLiteral("PotrCod"), T::WideString)
               << Field(QStringLiteral("StreetCap"), T::WideString) << Field(QStringLiteral("Number"), T::WideString)
               << Field(QStringLiteral("Block"), T::WideString) << Field(QStringLiteral("Structure"), T::WideString)
               << Field(QStringLiteral("VvodNumber"), T::WideString);
        select += QStringLiteral(", e.Cod AS Cod, e.Cod AS PotrCod, e.ShortCap AS StreetCap, e.Number AS Number, "
                                 "e.Block AS Block, e.Structure AS Structure, e.VvodNumber AS VvodNumber");
    }
    fields << Field(QStringLiteral("Nusel")) << Field(QStringLiteral("Kusel"));
    select += QStringLiteral(", e.Nusel AS Nusel, e.Kusel AS Kusel");
    QString joins = systems
        ? QStringLiteral(" JOIN potr_systems s ON s.IdPotr = e.Id AND s.SysType = %1").arg(k.SysType)
        : QString();
    if (k.Tip == SchemTip::Pipe)
        AddLineEndColumns(QStringLiteral("e"), fields, select, joins);
    joins += QStringLiteral(" LEFT JOIN section_params sp ON sp.IdSection = e.Id");
    // storage table and key -> its alias in the joins; the section's row is joined once
    QHash<QString, QString> aliases = {{QStringLiteral("section_params.IdSection"), QStringLiteral("sp")}};
    for (const TSourceColumn& col : k.Columns) {
        const TSourcePlace p = SourcePlace(k, col);
        const QString place = p.Table + QLatin1Char('.') + p.Key;
        QString alias = aliases.value(place);
        if (alias.isEmpty()) {
            alias = QStringLiteral("t%1").arg(aliases.size());
            aliases.insert(place, alias);
            joins += QStringLiteral(" LEFT JOIN %1 %2 ON %2.%3 = %4").arg(p.Table, alias, p.Key, KeyExpression(p, k));
        }
        const QString value = ReadExpression(col, diamKind, StoredValue(p, col, alias));
        select += QStringLiteral(", %1 AS %2").arg(value, col.Field);
        fields.append(Field(col.Field, col.Type));
        if (!col.FieldCap.isEmpty()) {
            const TLookup* l = FindLookup(col.Lookup);
            select += QStringLiteral(", COALESCE(%1, '') AS %2")
                          .arg(l ? l->CaptionById.arg(value) : QStringLiteral("''"), col.FieldCap);
            fields.append(Field(col.FieldCap, T::WideString));
        }
    }
    QString where = QStringLiteral(" WHERE e.IdObject = ? AND e.Tip = ?");
    QVariantList params = {model, k.Tip};
    if (area == 0) {
        where += QStringLiteral(" AND e.IdKontur = ?");
        params.append(group);
    } else {
        where += QStringLiteral(" AND e.Id IN (%1)").arg(IdList(ReachedFrom(c.Db, model, group, network)));
    }
    if (k.Tip == SchemTip::Pipe && network > 0) {
        where += QStringLiteral(" AND e.IdNetwork = ?");
        params.append(network);
    }
    // A contour of a hundred thousand pipes answers in one packet: its rows are encoded as they
    // are read, never held as variants.
    TStorage::TEncodedRows rows = c.Db.SelectEncoded(select + QStringLiteral(" FROM scheme_rows e") + joins + where +
            QStringLiteral(" ORDER BY e.Id") + (systems ? QStringLiteral(", ") + rec : QString()),
        params, fields, std::numeric_limits<qint64>::max());
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnlyEncoded(fields, std::move(rows.Bytes), rows.Count));
}

// The column a descriptor names, strictly read.
const TSourceColumn& DescribedColumn(const TSourceKind& k, const QString& descriptor, const QString& method)
{
    static const QRegularExpression re(QStringLiteral("^Table=(\\w+), IdField=(\\w+), Field=(\\w+)$"));
    const QRegularExpressionMatch m = re.match(descriptor);
    if (m.hasMatch())
        for (const TSourceColumn& col : k.Columns)
            if (col.Table == m.captured(1) && col.IdField == m.captured(2) && col.Field == m.captured(3))
                return col;
    throw EHandlerError(QStringLiteral("%1: столбец \"%2\" не из таблицы вида %3").arg(method, descriptor).arg(k.Kind));
}

// Where a write of a described column of a grid's record goes, and why the session may not make
// it beyond the model's gate (empty: it may).
struct TColumnWrite
{
    const TSourceColumn& Col;
    TSourcePlace Place;
    int Key = 0;
    QString Refusal;
};

// The column write for the record id the grid holds.
TColumnWrite ColumnWrite(
    TCallContext& c, const TSourceKind& k, int model, int record, const QString& descriptor, const QString& method)
{
    GateRead(c, model);
    const TSourceColumn& col = DescribedColumn(k, descriptor, method);
    int element = record;
    if (k.SysType >= 0) {
        QSqlQuery q = c.Db.Exec(
            QStringLiteral("SELECT IdPotr FROM potr_systems WHERE Id = ? AND SysType = ?"), {record, k.SysType});
        element = q.next() ? q.value(0).toInt() : 0;
    }
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, element);
    if (!row || row->Model != model || row->Tip != k.Tip)
        throw EHandlerError(QStringLiteral("%1: запись %2 не найдена").arg(method).arg(record));
    const TSourcePlace p = SourcePlace(k, col);
    int key = p.BySystem() && k.SysType >= 0 ? record : element;
    const QString rule = RuleOfNetwork(col.Rule, NetworkBaseOf(c.Db, element));
    QString refusal;
    if (rule.isEmpty())
        refusal = QStringLiteral("Столбец \"%1\" только для чтения").arg(col.Field);
    else if (RoleAccess(c.Db, c.Caller.RoleId(), rule) != 2)
        refusal = QStringLiteral("Нет полного доступа к правилу \"%1\"").arg(rule);
    // The building record is the address's: a consumer without an address has none.
    if (p.KeyOf == TSourcePlace::TKeyOf::Address) {
        QSqlQuery a = c.Db.Exec(QStringLiteral("SELECT IdAddress FROM scheme_rows WHERE Id = ?"), {element});
        key = a.next() ? a.value(0).toInt() : 0;
        if (key <= 0 && refusal.isEmpty())
            refusal = QStringLiteral("У потребителя не указан адрес: данных строения нет");
    }
    return {col, p, key, refusal};
}

// A grid's record open for a write makes its row where it has none only for a session that may
// write the column in the model, for the apply to find.
void ColumnWriteGate(
    TCallContext& c, const TSourceKind& k, int model, int record, const QString& descriptor, const QString& method)
{
    GateWriteIfAllowed(
        c, model, k.Tip, TSchemeWrite::SourceColumn, ColumnWrite(c, k, model, record, descriptor, method).Refusal);
}

// The one record a write of the column edits, for the record id the grid holds.
void PrepareWrite(
    TCallContext& c, const TSourceKind& k, int model, int record, const QString& descriptor, const QString& method)
{
    const TColumnWrite w = ColumnWrite(c, k, model, record, descriptor, method);
    const TSourceColumn& col = w.Col;
    const TSourcePlace& p = w.Place;
    const int key = w.Key;
    if (c.ModelWriteGated)
        c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (?)").arg(p.Table, p.Key), {key});
    TPreparedProvider prov;
    prov.Packet = c.Db.Select(QStringLiteral("SELECT t.%1, %2 AS %3 FROM %4 t WHERE t.%1 = ?")
                                  .arg(p.Key, StoredValue(p, col, QStringLiteral("t")), QuoteIdent(col.Field), p.Table),
        {key}, {TFieldDef {p.Key, T::Int32, 0, true}, Field(col.Field, col.Type)});
    if (col.Field != p.Column)
        prov.ColumnOf.insert(col.Field, p.Column);
    if (prov.Packet.Rows.isEmpty())
        prov.Packet.Rows.append(TRow {key, QVariant()});
    prov.Table = p.Table;
    prov.KeyFields = {p.Key};
    prov.CanInsert = false;
    prov.CanDelete = false;
    prov.FixedFields = {p.Key};
    GateProvider(c, prov, model, k.Tip, TSchemeWrite::SourceColumn);
    if (!w.Refusal.isEmpty())
        prov.WriteRefusal = w.Refusal;
    // A table of the model's rows stays confined to rows the model has (the gate's scope).
    c.Prepare(QStringLiteral("dspDop"), std::move(prov));
}

void SetRefs(TCallContext& c, std::initializer_list<int> positions)
{
    for (int i : positions)
        if (c.IsByRef(i))
            c.SetRef(i, c.Int(i));
}

TRemoteValue SourceList(TCallContext& c)
{
    const int model = SessionModel(c);
    GateRead(c, model);
    const TSourceKind& k = KindOf(c, c.Int(3), QStringLiteral("SourceDat"));
    ListRows(c, k, model, c.Int(0), c.Int(1), c.Int(2), 0);
    SetRefs(c, {0, 1, 3});
    return {};
}

// The load rows of the consumers whose scheme rows meet the condition (alias e).
TDataPacket LoadRows(TCallContext& c, const QString& where, const QVariantList& params)
{
    const QString sum = QStringLiteral("COALESCE((SELECT sum(s.Nagr + s.NagrGVS + s.NagrO) FROM potr_systems s "
                                       "WHERE s.IdPotr = e.Id AND s.SysType %1), 0)");
    return c.Db.Select(QStringLiteral("SELECT e.Id AS rId, e.Tip AS rTip, e.Cod AS rCod, e.Structure AS Structure, "
                                      "e.VvodNumber AS VvodNumber, e.Block AS Block, e.Number AS Number, "
                                      "e.ShortCap AS StreetCap, ") +
            sum.arg(QStringLiteral("IN (1, 9)")) + QStringLiteral(" AS Otop, ") +
            sum.arg(QStringLiteral("NOT IN (1, 9, 6, 7)")) + QStringLiteral(" AS GVS, ") +
            sum.arg(QStringLiteral("IN (6, 7)")) + QStringLiteral(" AS Vent FROM scheme_rows e WHERE e.Tip = 1 AND ") +
            where + QStringLiteral(" ORDER BY e.Id"),
        params,
        {Field(QStringLiteral("rId")), Field(QStringLiteral("rTip")), Field(QStringLiteral("rCod"), T::WideString),
            Field(QStringLiteral("Structure"), T::WideString), Field(QStringLiteral("VvodNumber"), T::WideString),
            Field(QStringLiteral("Block"), T::WideString), Field(QStringLiteral("Number"), T::WideString),
            Field(QStringLiteral("StreetCap"), T::WideString), Field(QStringLiteral("Otop"), T::Double),
            Field(QStringLiteral("GVS"), T::Double), Field(QStringLiteral("Vent"), T::Double)});
}

TRemoteValue SourceLoads(TCallContext& c)
{
    const int model = SessionModel(c);
    GateRead(c, model);
    const int network = c.Int(0);
    const int area = c.Int(1);
    TDataPacket rows = c.Int(2) == 0
        ? LoadRows(c, QStringLiteral("e.IdObject = ? AND e.IdKontur = ?"), {model, area})
        : LoadRows(c,
              QStringLiteral("e.IdObject = ? AND e.Id IN (%1)").arg(IdList(ReachedFrom(c.Db, model, area, network))),
              {model});
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    SetRefs(c, {0, 1});
    return {};
}

// The consumers of the areas (the text at argument 1 or 2) of a plot or polygon operation: a
// condition on alias e with its values.
std::pair<QString, QVariantList> PlotAreas(
    TCallContext& c, int model, bool contours, int areasArg = 2, int network = -1)
{
    const std::optional<QList<int>> ids = ParseIdList(c.Str(areasArg));
    if (!ids)
        throw EHandlerError(QStringLiteral("%1: список областей не принят").arg(c.Method));
    QSet<int> consumers;
    if (contours) {
        for (int kontur : *ids) {
            QSqlQuery q =
                c.Db.Exec(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip = 1 AND IdKontur = ?"),
                    {model, kontur});
            while (q.next())
                consumers.insert(q.value(0).toInt());
        }
    } else {
        for (int source : *ids)
            consumers.unite(ReachedFrom(c.Db, model, source, network >= 0 ? network : c.Int(1)));
    }
    return {QStringLiteral("e.IdObject = ? AND e.Id IN (%1)").arg(IdList(consumers)), {model}};
}

TRemoteValue KadastrPlots(TCallContext& c)
{
    const int model = SessionModel(c);
    GateRead(c, model);
    const int op = c.Int(3);
    const auto [areas, params] = PlotAreas(c, model, op == 6);
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral(
                "SELECT DISTINCT k.Id AS Id, k.Cod AS Number FROM scheme_rows e JOIN building_kadastr b ON "
                "b.IdPotr = e.Id JOIN scheme_rows k ON k.Id = b.IdKadastr AND k.Tip = 60 WHERE e.Tip = 1 AND ") +
                areas + QStringLiteral(" ORDER BY k.Id"),
            params, {Field(QStringLiteral("Id")), Field(QStringLiteral("Number"), T::WideString)})));
    SetRefs(c, {1});
    return {};
}

TRemoteValue KadastrLoads(TCallContext& c)
{
    const int model = SessionModel(c);
    GateRead(c, model);
    const int op = c.Int(3);
    auto [areas, params] = PlotAreas(c, model, op == 7 || op == 8);
    const bool bound = op == 7 || op == 10;
    params << c.Int(0);
    const QString bind = QStringLiteral("e.Id IN (SELECT IdPotr FROM building_kadastr WHERE IdKadastr = ?)");
    QString where = areas + QStringLiteral(" AND ") + bind;
    if (!bound) {
        where = areas +
            QStringLiteral(" AND e.IdAddress IN (SELECT IdAddr FROM buildings WHERE Kadastr = ?) AND NOT ") + bind;
        params << c.Int(0);
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(LoadRows(c, where, params)));
    SetRefs(c, {0, 1});
    return {};
}

TRemoteValue SourceLayers(TCallContext& c)
{
    const int model = SessionModel(c);
    GateRead(c, model);
    const std::optional<QList<int>> listed = ParseIdList(c.Str(3));
    if (!listed)
        throw EHandlerError(QStringLiteral("SourceLayers: список потребителей не принят"));
    const auto [areas, params] = PlotAreas(c, model, c.Int(2) == 0, 1, c.Int(0));
    QSet<int> ids(listed->begin(), listed->end());
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(LoadRows(c, areas + QStringLiteral(" AND e.Id IN (%1)").arg(IdList(ids)), params)));
    SetRefs(c, {0});
    return {};
}

void SourceWriteGate(TCallContext& c)
{
    const TSourceKind& k = KindOf(c, c.Int(3), QStringLiteral("SourceDat"));
    ColumnWriteGate(c, k, c.Int(0), c.Int(2), c.Str(5), QStringLiteral("SourceDat"));
}

TRemoteValue SourceWrite(TCallContext& c)
{
    const TSourceKind& k = KindOf(c, c.Int(3), QStringLiteral("SourceDat"));
    PrepareWrite(c, k, c.Int(0), c.Int(2), c.Str(5), QStringLiteral("SourceDat"));
    SetRefs(c, {0, 1, 2, 3});
    return {};
}

int PipeKind(const QString& networkBase)
{
    const QString b = networkBase.trimmed();
    return b == QLatin1String("2") ? 201 : b == QLatin1String("3") ? 202 : 200;
}

TRemoteValue PipeList(TCallContext& c)
{
    const int model = SessionModel(c);
    GateRead(c, model);
    const TSourceKind& k = KindOf(c, PipeKind(c.Str(4)), QStringLiteral("SourceUchDat"));
    ListRows(c, k, model, c.Int(0), c.Int(1), c.Int(2), c.Int(5));
    SetRefs(c, {0, 1, 5});
    return {};
}

// The table kind of a pipe's record follows the pipe's network: water and wastewater have tables
// of their own.
const TSourceKind& PipeWriteKind(TCallContext& c)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT COALESCE(t.IdBase, 0) FROM scheme_rows r LEFT JOIN network_types t "
                                           "ON t.Id = r.IdNetwork WHERE r.Id = ?"),
        {c.Int(2)});
    const int base = q.next() ? q.value(0).toInt() : 0;
    return KindOf(c, PipeKind(QString::number(base)), QStringLiteral("SourceUchDat"));
}

void PipeWriteGate(TCallContext& c)
{
    ColumnWriteGate(c, PipeWriteKind(c), c.Int(0), c.Int(2), c.Str(4), QStringLiteral("SourceUchDat"));
}

TRemoteValue PipeWrite(TCallContext& c)
{
    const int pipe = c.Int(2);
    PrepareWrite(c, PipeWriteKind(c), c.Int(0), pipe, c.Str(4), QStringLiteral("SourceUchDat"));
    SetRefs(c, {0, 1, 2});
    return {};
}

// ---- Sources and their networks

const QStringList kRegimeFields = {QStringLiteral("NaporP"), QStringLiteral("NaporO"), QStringLiteral("Tnvoz"),
    QStringLiteral("Tvvoz"), QStringLiteral("Tvod_p"), QStringLiteral("Tvod_o"), QStringLiteral("Tvod_vhod"),
    QStringLiteral("Tvod_ns"), QStringLiteral("Tvod_vs")};

TRemoteValue CtpList(TCallContext& c)
{
    const int network = c.Int(0);
    const int source = c.Int(1);
    QList<TFieldDef> fields = {Field(QStringLiteral("Id")), Field(QStringLiteral("IdNetwork")),
        Field(QStringLiteral("Cod"), T::WideString), Field(QStringLiteral("CapNetwork"), T::WideString)};
    QString select =
        QStringLiteral("SELECT n.IdIstok AS Id, n.IdNetwork, r.Cod AS Cod, COALESCE(t.Caption, '') AS CapNetwork");
    for (const QString& f : kRegimeFields) {
        fields.append(Field(f, T::Double));
        select += QStringLiteral(", n.") + f;
    }
    const int row = RowForRead(c, source);
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(select +
                QStringLiteral(" FROM istok_networks n JOIN scheme_rows r ON "
                               "r.Id = n.IdIstok LEFT JOIN network_types t ON "
                               "t.Id = n.IdNetwork WHERE n.IdIstok = ? AND "
                               "(? <= 0 OR n.IdNetwork = ?) ORDER BY n.IdNetwork"),
            {row, network, network}, fields)));
    SetRefs(c, {0, 1});
    return {};
}

TRemoteValue CtpRecord(TCallContext& c)
{
    const int network = c.Int(0);
    const int object = c.Int(1);
    const std::optional<TSchemeRowRef> row = GateReadRow(c, object);
    if (!row || !SchemTip::IsSource(row->Tip))
        throw EHandlerError(QStringLiteral("CTPDat: источник %1 не найден").arg(object));
    QList<TFieldDef> fields = {TFieldDef {QStringLiteral("IdIstok"), T::Int32, 0, true},
        TFieldDef {QStringLiteral("IdNetwork"), T::Int32, 0, true}};
    for (const QString& f : kRegimeFields)
        fields.append(Field(f, T::Double));
    TPreparedProvider p;
    p.Packet = c.Db.Select(
        QStringLiteral("SELECT %1 FROM istok_networks WHERE IdIstok = ? AND IdNetwork = ?").arg(ColumnList(fields)),
        {object, network}, fields);
    p.Table = QStringLiteral("istok_networks");
    p.KeyFields = {QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")};
    p.CanInsert = false;
    p.CanDelete = false;
    p.FixedFields = {QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")};
    // The heads and the regime each under their own rule: a field under a rule the role does
    // not have at full access stays as it is.
    const bool heads = RoleAccess(c.Db, c.Caller.RoleId(), QStringLiteral("Dat_CTP_Napor")) == 2;
    const bool regime = RoleAccess(c.Db, c.Caller.RoleId(), QStringLiteral("TempRezhim")) == 2;
    FixFieldsOfRule(c, p, QStringLiteral("Dat_CTP_Napor"), kRegimeFields.mid(0, 2));
    FixFieldsOfRule(c, p, QStringLiteral("TempRezhim"), kRegimeFields.mid(2));
    GateProvider(c, p, row->Model, row->Tip, TSchemeWrite::SourceColumn);
    if (!heads && !regime && p.WriteRefusal.isEmpty())
        p.WriteRefusal = QStringLiteral("Нет полного доступа к правилам \"Dat_CTP_Napor\" и \"TempRezhim\"");
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
    SetRefs(c, {0, 1, 2});
    return {};
}

TRemoteValue FedSources(TCallContext& c, bool withSource)
{
    const int source = c.Int(0);
    const int network = c.Int(1);
    const std::optional<TSchemeRowRef> row = GateReadRow(c, source);
    TDataPacket p;
    p.Fields = {TFieldDef {QStringLiteral("Id"), T::Int32, 0, true}, Field(QStringLiteral("Caption"), T::WideString)};
    if (row) {
        // The source first, then the reached CTPs by name. The model's CTPs (a few thousand)
        // are read and the reached ones kept: the reached objects of a large town would make
        // a statement of megabytes.
        const QSet<int> reached = ReachOf(c.Db, row->Model, source, network).Objects;
        if (withSource) {
            QSqlQuery s = c.Db.Exec(QStringLiteral("SELECT Id, Cod FROM scheme_rows WHERE Id = ?"), {source});
            if (s.next())
                p.Rows.append(TRow {s.value(0).toInt(), s.value(1).toString()});
        }
        // Sorted here as SQLite sorts texts (by their UTF-8 bytes): asked to sort them, it
        // walks the whole model in the order of names to spare the sort of a few rows.
        std::vector<std::tuple<QByteArray, int, QString>> ctps;
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Id, Cod FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
            {row->Model, SchemTip::CTP});
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (id != source && reached.contains(id)) {
                QString cod = q.value(1).toString();
                ctps.emplace_back(cod.toUtf8(), id, std::move(cod));
            }
        }
        std::sort(ctps.begin(), ctps.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
        });
        for (auto& [key, id, cod] : ctps)
            p.Rows.append(TRow {id, std::move(cod)});
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(p)));
    SetRefs(c, {0, 1});
    return {};
}

// The purposes of a network at a source, in dspSpisok: a source with a regime on the network
// has those istok_purposes lists, else one, trunk (BaseNazn 0) for a boiler house and
// distribution (1) for a CTP; numbered by their base (TipSetei 1 trunk, 2 distribution), with
// the working hours of the last year whose monthly means are stored (0 when none are).
TRemoteValue NetworkPurposes(TCallContext& c)
{
    c.RequireUser();
    const int source = -c.Int(0);
    const int network = c.Int(1);
    const std::optional<TSchemeRowRef> row = GateReadRow(c, source);
    TDataPacket p;
    p.Fields = {Field(QStringLiteral("TipSetei"), T::Int32), Field(QStringLiteral("BaseNazn"), T::Int32),
        Field(QStringLiteral("KolChasov"), T::Int32), Field(QStringLiteral("NaznCap"), T::WideString)};
    if (row && SchemTip::IsSource(row->Tip)) {
        QSqlQuery q = c.Db.Exec(
            QStringLiteral("SELECT 1 FROM istok_networks WHERE IdIstok = ? AND IdNetwork = ?"), {source, network});
        if (q.next()) {
            QSqlQuery h = c.Db.Exec(QStringLiteral("SELECT COALESCE(SUM(KolChasov), 0) FROM istok_tempers WHERE "
                                                   "IdIstok = ? AND IdObject = ? AND IdNetwork = ? AND Year = (SELECT "
                                                   "MAX(Year) FROM istok_tempers WHERE IdIstok = ? AND IdNetwork = ?)"),
                {source, row->Model, network, source, network});
            const int hours = h.next() ? h.value(0).toInt() : 0;
            QList<int> bases;
            QSqlQuery b = c.Db.Exec(QStringLiteral("SELECT BaseNazn FROM istok_purposes WHERE IdIstok = ? AND "
                                                   "IdNetwork = ? AND BaseNazn IN (0, 1) ORDER BY BaseNazn"),
                {source, network});
            while (b.next())
                bases.append(b.value(0).toInt());
            if (bases.isEmpty())
                bases.append(row->Tip == SchemTip::CTP ? 1 : 0);
            for (int base : bases)
                p.Rows.append(TRow {
                    base + 1, base, hours, base == 0 ? QStringLiteral("Магистральные") : QStringLiteral("Разводящие")});
        }
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(p)));
    SetRefs(c, {1});
    return {};
}

} // namespace

bool SourceLookupQuery(TCallContext& c)
{
    const TLookup* l = FindLookup(c.Str(0));
    if (!l)
        return false;
    // The lookup reads only need a column that offers it at read access or more.
    bool allowed = false;
    for (const TSourceKind& k : SourceKinds())
        for (const TSourceColumn& col : k.Columns)
            allowed = allowed || (col.Lookup == l->Text && RoleAccess(c.Db, c.Caller.RoleId(), col.Rule) >= 1);
    if (!allowed)
        throw EHandlerError(QStringLiteral("ClientQuery: нет прав на справочник"));
    const int model = SessionModel(c);
    QVariantList params;
    if (l->Rows.contains(QLatin1Char('?'))) {
        GateRead(c, model);
        params.append(model);
    }
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(l->Rows, params,
            {TFieldDef {QStringLiteral("Id"), T::Int32, 0, true}, Field(QStringLiteral("Caption"), T::WideString)})));
    return true;
}

void RegisterSourceDataHandlers(THandlerTable& t)
{
    const QList<TParamSpec> dat = {Ref(T::Int32), Ref(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), In(T::Int32),
        In(T::WideString), In(T::Int32)};
    t.Add(QStringLiteral("SourceDat"), {1}, dat, Reads(), SourceList,
        QStringLiteral("the rows of a source-data table kind for a contour or a source"));
    t.Add(QStringLiteral("SourceDat"), {2}, dat, WritesModelRows(SourceWriteGate), SourceWrite,
        QStringLiteral("the record a write of one described column edits"));
    t.Add(QStringLiteral("SourceDat"), {10}, dat, Reads(), SourceLoads,
        QStringLiteral("the design loads of the consumers of a contour or a source"));
    t.Add(QStringLiteral("SourceLayers"),
        {InOrRef(T::Int32), In(T::WideString), In(T::Int32), In(T::WideString), In(T::Int32)}, Reads(), SourceLayers,
        QStringLiteral("the load rows of the listed consumers that lie in the areas"));
    const QList<TParamSpec> plots = {InOrRef(T::Int32), InOrRef(T::Int32), In(T::WideString), In(T::Int32)};
    for (int op : {6, 9})
        t.Add(QStringLiteral("Kadastr"), {op}, plots, Reads(), KadastrPlots,
            QStringLiteral("the cadastral plots that consumers of the areas are bound to"));
    for (int op : {7, 8, 10, 11})
        t.Add(QStringLiteral("Kadastr"), {op}, plots, Reads(), KadastrLoads,
            QStringLiteral("the load rows of the consumers of the areas on one cadastral plot"));
    const QList<TParamSpec> uch = {
        Ref(T::Int32), Ref(T::Int32), InOrRef(T::Int32), In(T::Int32), In(T::WideString), InOrRef(T::Int32)};
    t.Add(QStringLiteral("SourceUchDat"), {1}, uch, Reads(), PipeList,
        QStringLiteral("the pipelines of the network kind for a contour or a source"));
    t.Add(QStringLiteral("SourceUchDat"), {2}, uch, WritesModelRows(PipeWriteGate), PipeWrite,
        QStringLiteral("the pipe record a write of one described column edits"));
    const QList<TParamSpec> ctp = {Ref(T::Int32), Ref(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("CTPDat"), {0}, ctp, Reads(), CtpList,
        QStringLiteral("the networks of a source with their heads and regime"));
    t.Add(QStringLiteral("CTPDat"), {1}, ctp, Reads(), CtpRecord,
        QStringLiteral("the record of a source on one network, for a write"));
    t.Add(
        QStringLiteral("Istochniki"), {InOrRef(T::Int32), Ref(T::Int32)}, Reads(),
        [](TCallContext& c) { return c.Int(0) < 0 ? NetworkPurposes(c) : FedSources(c, true); },
        QStringLiteral(
            "(var source, var network) a source and the sources its pipes reach; with the source's id "
            "negated, the purposes of the network at the source (`TipSetei`, `BaseNazn`, `KolChasov`, `NaznCap`)"));
}
