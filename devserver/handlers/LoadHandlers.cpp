// Loading a model's scheme: the scheme rows in packets by kind (LoadSchem),
// the texts (EditTxt), the diameters of section labels (GetUchParams), the
// end valves of the pipes at a chamber (TKarm) and the graphics of listed
// objects (LoadInfo).
//
// A packet request answers the next rows of its kind after the last id
// given, in ascending id order, at most the packet size (never more than
// kMaxPacket) and no more than Limits::kPacketBytes of values (but at least
// one row); the client asks again with the id of the last row until an
// answer is empty. A contour id above 0 limits the rows to that contour and
// its nested contours at every depth; 0 is the whole model.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "handlers/IndexedQueries.h"
#include "storage/Limits.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <tuple>

namespace {

using T = TValueType;

constexpr int kMaxPacket = 15000;
// Packets of a load read at once: the next one and those after it, each on a thread of its own
// while the client takes the one in hand (SQLite reads a packet on one core).
constexpr int kPacketsAhead = 4;
constexpr int kIdChunk = 500; // ids bound per statement of LoadInfo

// Kinds of LoadSchem rows.
constexpr int kElements = 0;
constexpr int kPipeLabels = SchemTip::PipeLab;
constexpr int kCounts = 10;
constexpr int kPipeValves = 15;
constexpr int kUchLabels = SchemTip::UchLab;
constexpr int kMuidChambers = 13;
constexpr int kMuidSections = 14;
// GetUchParams' code for the pipes of the channel sections.
constexpr int kLinksCode = 15;

// The scheme rows (alias) of a model, or of a contour with its nested contours.
struct TScope
{
    QString With; // goes before SELECT
    QString Where; // a condition on the alias
    QVariantList Params;
};

TScope SchemeScope(TCallContext& c, const QString& alias, int model, int kontur)
{
    if (kontur < 0)
        throw EHandlerError(QStringLiteral("%1: неверный контур %2").arg(c.Method).arg(kontur));
    TScope s;
    s.Where = alias + QStringLiteral(".IdObject = ?");
    if (kontur > 0) {
        if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM konturs WHERE Id = ? AND IdObject = ?"), {kontur, model}).next())
            throw EHandlerError(QStringLiteral("Контур %1 не найден в объекте %2").arg(kontur).arg(model));
        s.With = kKonturSubtreeCte;
        s.Params = {kontur, model};
        s.Where += QStringLiteral(" AND %1.IdKontur IN (SELECT Id FROM sub)").arg(alias);
    }
    s.Params.append(model);
    return s;
}

// Rows answered whole, encoded as they are read: the answers a load takes last are ready to go
// out the moment they are asked for, with no tree of values built and walked on the way.
TPreparedProvider EncodedRows(TCallContext& c, const QString& sql, const QVariantList& params, QList<TFieldDef> fields)
{
    TStorage::TEncodedRows rows = c.Db.SelectEncoded(sql, params, fields, std::numeric_limits<qint64>::max());
    return TPreparedProvider::ReadOnlyEncoded(std::move(fields), std::move(rows.Bytes), rows.Count);
}

// The valve marks of pipes: the valve (a row of type 10) that each end is
// bound to, with its state. A valve without a state row counts as being on
// both pipes and open.
QList<TFieldDef> ValveFields()
{
    QList<TFieldDef> f = {TFieldDef {QStringLiteral("Id"), T::Int32, 0, true}};
    for (const QString& end : {QStringLiteral("N"), QStringLiteral("K")}) {
        f.append(TFieldDef {end + QStringLiteral("Id"), T::Int32, 0, false});
        f.append(TFieldDef {end + QStringLiteral("Pod"), T::Bool16, 0, false});
        f.append(TFieldDef {end + QStringLiteral("Obr"), T::Bool16, 0, false});
        f.append(TFieldDef {end + QStringLiteral("StepP"), T::Double, 0, false});
        f.append(TFieldDef {end + QStringLiteral("StepO"), T::Double, 0, false});
    }
    return f;
}

const QString kValveSelect =
    QStringLiteral("SELECT r.Id AS Id, "
                   "COALESCE(nv.Id, 0) AS NId, COALESCE(np.Pod, 1) AS NPod, COALESCE(np.Obr, 1) AS NObr, "
                   "COALESCE(np.StepP, 0) AS NStepP, COALESCE(np.StepO, 0) AS NStepO, "
                   "COALESCE(kv.Id, 0) AS KId, COALESCE(kp.Pod, 1) AS KPod, COALESCE(kp.Obr, 1) AS KObr, "
                   "COALESCE(kp.StepP, 0) AS KStepP, COALESCE(kp.StepO, 0) AS KStepO "
                   "FROM scheme_rows r "
                   "LEFT JOIN scheme_rows nv ON r.Nusel <> 0 AND nv.Id = abs(r.Nusel) AND nv.Tip = 10 "
                   "LEFT JOIN valve_params np ON np.IdValve = nv.Id "
                   "LEFT JOIN scheme_rows kv ON r.Kusel <> 0 AND kv.Id = abs(r.Kusel) AND kv.Tip = 10 "
                   "LEFT JOIN valve_params kp ON kp.IdValve = kv.Id "
                   "WHERE r.Tip = 2 AND ");

const QStringList kSectionColumns = {QStringLiteral("DiamV_P"), QStringLiteral("DiamV_O"), QStringLiteral("DiamU_P"),
    QStringLiteral("DiamU_O"), QStringLiteral("DiamN_P"), QStringLiteral("DiamN_O")};

// LoadSchem(var model, kind, packet size, last id, var contour, flag). The
// flag asks for consumers' full names; the rows always carry both the short
// and the full street name, so it changes nothing here. The scheme rows of the
// model, or of the contour with its nested contours; every kind checks them
// before its own row runs.
TScope LoadScope(TCallContext& c)
{
    return SchemeScope(c, QStringLiteral("r"), c.Int(0), c.Int(4));
}

TRemoteValue LoadCounts(TCallContext& c)
{
    const TScope scope = LoadScope(c);
    const QList<TFieldDef> fields = {
        TFieldDef {QStringLiteral("elTip"), T::Int32, 0, true}, TFieldDef {QStringLiteral("cnt"), T::Int32, 0, false}};
    // A whole model's counts are kept as its rows change; a contour's are counted.
    TDataPacket rows = !scope.With.isEmpty()
        ? c.Db.Select(scope.With +
                  QStringLiteral("SELECT r.Tip AS elTip, count(*) AS cnt FROM scheme_rows r "
                                 "WHERE %1 GROUP BY r.Tip ORDER BY r.Tip")
                      .arg(scope.Where),
              scope.Params, fields)
        : c.Db.Select(QStringLiteral("SELECT Tip AS elTip, Cnt AS cnt FROM scheme_row_counts "
                                     "WHERE IdObject = ? AND Cnt > 0 ORDER BY Tip"),
              scope.Params, fields);
    c.Prepare(QStringLiteral("dspSchema"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

void ReadAheadFollowingKinds(TCallContext& c, int kind);

TRemoteValue LoadValveMarks(TCallContext& c)
{
    const TScope scope = LoadScope(c);
    c.Prepare(QStringLiteral("dspSchema"),
        EncodedRows(c,
            scope.With + kValveSelect + scope.Where +
                QStringLiteral(" AND (nv.Id IS NOT NULL OR kv.Id IS NOT NULL) ORDER BY r.Id"),
            scope.Params, ValveFields()));
    ReadAheadFollowingKinds(c, kPipeValves);
    return {};
}

// The place of "Id" among a packet's fields.
int KeyField(const QList<TFieldDef>& fields)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name == QLatin1String("Id"))
            return i;
    return -1;
}

// What a load asks for after the rows of a kind, in the order it asks: the first packet of each
// label kind that follows (asked for with a flag of 0), then the valve marks of the pipes (size
// and last id 0), and last the pipes of the channel sections (GetUchParams code 15, as
// LoadCalls sends it). Read ahead while the client takes the packets before them, each on a
// thread of its own, instead of one after another once the rows before are in; every packet's
// answer and the valves' name them again, so that they are kept until asked for.
void ReadAheadFollowingKinds(TCallContext& c, int kind)
{
    static constexpr std::array kOrder = {kElements, kPipeLabels, kUchLabels, kPipeValves};
    const auto at = std::find(kOrder.begin(), kOrder.end(), kind);
    if (at == kOrder.end())
        return;
    const auto set = [&c](QList<TRemoteValue>& args, int i, int v) {
        args[i] = TRemoteValue::FromVariant(c.Args[i].Type(), v);
    };
    for (auto next = at + 1; next != kOrder.end(); ++next) {
        QList<TRemoteValue> args = c.Args;
        set(args, 1, *next);
        set(args, 3, 0);
        set(args, 5, 0);
        if (*next == kPipeValves)
            set(args, 2, 0);
        c.ReadAhead(args);
    }
    QList<TRemoteValue> links = {TRemoteValue::Int32(0), TRemoteValue::Int32(c.Int(4))};
    for (int i = 0; i < 6; ++i)
        links.append(TRemoteValue::Int32(0));
    links << TRemoteValue::WideString(QString()) << TRemoteValue::Int32(kLinksCode);
    c.ReadAheadCall({QStringLiteral("GetUchParams"), links, {1}});
}

// What a packet of one kind reads: its fields, columns, joins and kinds.
struct TPacketQuery
{
    QList<TFieldDef> Fields;
    QString Select, Join, Tips;
};

// The elements are read in id order from the last id through the index of each model's
// elements (scheme_rows_model_elements), the labels through the index of the model's rows by kind.
std::optional<TPacketQuery> PacketQuery(int kind)
{
    TPacketQuery q;
    q.Fields = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    q.Select = ColumnList(q.Fields, QStringLiteral("r"));
    switch (kind) {
    case kElements:
        // A row whose encoding is kept is answered with it, its columns left unread.
        q.Tips = QStringLiteral("r.Tip NOT IN (5, 51)");
        q.Fields = TStorage::SchemeElementFields();
        q.Select = QStringLiteral("w.Row AS %1").arg(QLatin1String(TStorage::kWireRowColumn));
        for (const TFieldDef& f : q.Fields)
            q.Select += f.Name == QLatin1String("Id")
                ? QStringLiteral(", r.Id AS Id")
                : QStringLiteral(", CASE WHEN w.Row IS NULL THEN r.%1 END AS %1").arg(QuoteIdent(f.Name));
        q.Join = QStringLiteral("LEFT JOIN scheme_rows_wire w ON w.Id = r.Id");
        break;
    case kPipeLabels:
        // A pipe label shows the data of the pipe it labels (its "Cod").
        q.Tips = QStringLiteral("r.Tip = 5");
        q.Fields += TableFields(QStringLiteral("section_params"),
            kSectionColumns +
                QStringList {QStringLiteral("DlinaP"), QStringLiteral("RashodP"), QStringLiteral("DlinaO"),
                    QStringLiteral("RashodO"), QStringLiteral("DataRem")});
        q.Select.clear();
        for (const TFieldDef& f : q.Fields)
            q.Select += (q.Select.isEmpty() ? QString() : QStringLiteral(", ")) +
                (FindTable(QStringLiteral("scheme_rows"))->Column(f.Name) ? QStringLiteral("r.")
                                                                          : QStringLiteral("s.")) +
                QuoteIdent(f.Name);
        q.Join = QStringLiteral("LEFT JOIN section_params s ON s.IdSection = CAST(r.Cod AS INTEGER)");
        break;
    case kUchLabels:
        // A section label shows the length of the channel section it labels.
        q.Tips = QStringLiteral("r.Tip = 51");
        q.Fields.append(TFieldDef {QStringLiteral("Dlina"), T::Double, 0, false});
        q.Select += QStringLiteral(", s.DlinaP AS Dlina");
        q.Join = QStringLiteral("LEFT JOIN section_params s ON s.IdSection = CAST(r.Cod AS INTEGER)");
        break;
    default:
        return std::nullopt;
    }
    return q;
}

// The packet's rows after an id (its values: the scope's, the last id, the packet's size), and
// the id that ends the packet after an id (the scope's, the id, the packet's size less one).
QString PacketSql(const TPacketQuery& q, const TScope& scope)
{
    return scope.With +
        QStringLiteral("SELECT %1 FROM scheme_rows r %2 WHERE %3 AND %4 AND r.Id > ? ORDER BY r.Id LIMIT ?")
            .arg(q.Select, q.Join, scope.Where, q.Tips);
}

QString PacketEndSql(const TPacketQuery& q, const TScope& scope)
{
    return scope.With +
        QStringLiteral("SELECT r.Id FROM scheme_rows r %1 WHERE %2 AND %3 AND r.Id > ? ORDER BY r.Id LIMIT 1 OFFSET ?")
            .arg(q.Join, scope.Where, q.Tips);
}

// A packet of the rows of one kind after the last id.
TRemoteValue LoadPacket(TCallContext& c, int kind)
{
    const TScope scope = LoadScope(c);
    const std::optional<TPacketQuery> query = PacketQuery(kind);
    if (!query)
        throw EHandlerError(QStringLiteral("LoadSchem: неизвестный вид строк %1").arg(kind));
    const QList<TFieldDef>& fields = query->Fields;
    const int size = c.Int(2);
    if (size < 1)
        throw EHandlerError(QStringLiteral("LoadSchem: неверный размер пакета %1").arg(size));
    QVariantList params = scope.Params;
    params << c.Int(3) << qMin(size, kMaxPacket);
    // Large vertex lists end a packet early; the client goes on from its last row.
    TStorage::TEncodedRows rows =
        c.Db.SelectEncoded(PacketSql(*query, scope), params, fields, Limits::kPacketBytes, KeyField(fields));
    // The client asks next for the rows after this packet's last. After a full packet the
    // ones after that are read ahead too, each from where the one before ends should it be
    // full as well (a cheap read of ids only), so that several packets are read at once.
    if (rows.Count > 0 && KeyField(fields) >= 0) {
        const int limit = qMin(size, kMaxPacket);
        QList<TRemoteValue> next = c.Args;
        next[3] = TRemoteValue::FromVariant(next[3].Type(), rows.LastKey);
        c.ReadAhead(next);
        QVariant from = rows.LastKey;
        for (int ahead = 1; ahead < kPacketsAhead && rows.Count == limit; ++ahead) {
            QVariantList at = scope.Params;
            at << from << limit - 1;
            QSqlQuery end = c.Db.Exec(PacketEndSql(*query, scope), at);
            if (!end.next())
                break;
            from = end.value(0);
            next[3] = TRemoteValue::FromVariant(next[3].Type(), from);
            c.ReadAhead(next);
        }
    }
    ReadAheadFollowingKinds(c, kind);
    c.Prepare(
        QStringLiteral("dspSchema"), TPreparedProvider::ReadOnlyEncoded(fields, std::move(rows.Bytes), rows.Count));
    return {};
}

// EditTxt(id, var network, op) on the texts (table texts).
QList<TFieldDef> TextFields()
{
    return AllTableFields(QStringLiteral("texts"), {QStringLiteral("Id")});
}
QString TextSelect(const QList<TFieldDef>& fields)
{
    return QStringLiteral("SELECT %1 FROM texts t ").arg(ColumnList(fields, QStringLiteral("t")));
}

// Op 0: every text of the session's model for the network (0: all networks;
// texts of no network always) in dspPotrInfo.
TRemoteValue ListTexts(TCallContext& c)
{
    const QList<TFieldDef> fields = TextFields();
    const int network = c.Int(1);
    int model = SessionModel(c);
    if (!ModelVisible(c.Db, model, c.Session.RoleId()))
        model = 0;
    c.Prepare(QStringLiteral("dspPotrInfo"),
        EncodedRows(c,
            TextSelect(fields) +
                QStringLiteral("WHERE t.IdObject = ? AND (? = 0 OR t.IdNetwork <= 0 OR t.IdNetwork = ?) ORDER BY t.Id"),
            {model, network, network}, fields));
    return {};
}

// The model of the text of that id; nothing when there is none.
std::optional<int> TextModel(TCallContext& c, int id)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdObject FROM texts WHERE Id = ?"), {id});
    return q.next() ? std::optional<int>(q.value(0).toInt()) : std::nullopt;
}

// A scheme's texts are rows of its model, created, changed and deleted as the scheme editor's
// work. Op 1 of an existing text only opens its row, whose provider carries the gate.
void TextGate(TCallContext& c, bool remove)
{
    const int id = c.Int(0);
    if (id <= 0 && !remove)
        return GateWrite(c, SessionModel(c), 0, TSchemeWrite::Editor);
    const std::optional<int> model = id > 0 && remove ? TextModel(c, id) : std::nullopt;
    if (model)
        GateWrite(c, *model, 0, TSchemeWrite::Editor);
    else
        c.WritesNothing = true;
}

// Op 1 prepares one text's row for writing, creating it for an id <= 0; op 2
// deletes it.
TRemoteValue OneText(TCallContext& c, bool remove)
{
    const QList<TFieldDef> fields = TextFields();
    const int network = c.Int(1);
    int id = c.Int(0);
    int model = 0;
    if (id <= 0) {
        if (remove)
            return {};
        model = SessionModel(c);
        id = InsertBlankRow(c, QStringLiteral("texts"),
            QStringLiteral("INSERT INTO texts (IdObject, IdNetwork) VALUES (?, ?)"), {model, network});
        c.SetRef(0, id);
    } else {
        const std::optional<int> owner = TextModel(c, id);
        if (!owner) {
            if (remove)
                return {}; // gone already: deleted either way
            throw EHandlerError(QStringLiteral("Надпись %1 не найдена").arg(id));
        }
        model = *owner;
        RequireModel(c, model);
    }
    if (remove) {
        c.Db.Exec(QStringLiteral("DELETE FROM texts WHERE Id = ?"), {id});
        return {};
    }
    TPreparedProvider p = EditOnlyRow(c.Db.Select(TextSelect(fields) + QStringLiteral("WHERE t.Id = ?"), {id}, fields),
        QStringLiteral("texts"), QStringLiteral("Id"), {QStringLiteral("Id"), QStringLiteral("IdObject")});
    p.Scope = {{QStringLiteral("Id"), id}};
    GateProvider(c, p, model, 0, TSchemeWrite::Editor);
    c.Prepare(QStringLiteral("dspPotrInfo"), std::move(p));
    return {};
}

// GetUchParams(0, var contour, 0, 0, 0, 0, 0, 0, '', 15): the pipes laid in
// each channel section of the session's model, grouped by section ("LinkId")
// and within it by network, with the network's sign and the diameters.
TRemoteValue GetUchParams(TCallContext& c)
{
    const int model = SessionModel(c);
    RequireModel(c, model);
    const TScope scope = SchemeScope(c, QStringLiteral("ch"), model, c.Int(1));
    QList<TFieldDef> fields = {TFieldDef {QStringLiteral("LinkId"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("IdNetwork"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("cSign"), T::WideString, 10, false},
        TFieldDef {QStringLiteral("PipeId"), T::Int32, 0, false}};
    fields += TableFields(QStringLiteral("section_params"), kSectionColumns);
    QStringList diams;
    for (const QString& d : kSectionColumns)
        diams.append(QStringLiteral("COALESCE(s.%1, 0) AS %1").arg(QuoteIdent(d)));
    c.Prepare(QStringLiteral("dspDop"),
        EncodedRows(c,
            scope.With +
                QStringLiteral(
                    "SELECT ch.Id AS LinkId, p.IdNetwork AS IdNetwork, COALESCE(n.Sign, '') AS cSign, p.Id AS PipeId, "
                    "%1 FROM scheme_rows ch JOIN kanal_pipes kp ON kp.IdKanal = ch.Id "
                    "JOIN scheme_rows p ON p.Id = kp.IdPipe "
                    "LEFT JOIN network_types n ON n.Id = p.IdNetwork "
                    "LEFT JOIN section_params s ON s.IdSection = p.Id "
                    "WHERE ch.Tip = 20 AND %2 ORDER BY ch.Id, p.IdNetwork, p.Id")
                    .arg(diams.join(QStringLiteral(", ")), scope.Where),
            scope.Params, fields));
    return {};
}

// TKarm(var chamber, 0, 6): the valve marks of every pipe joined at the
// chamber, directly or through a valve that stands in it (dspSpisok).
TRemoteValue TKarm(TCallContext& c)
{
    c.RequireUser();
    const int chamber = c.Int(0);
    TDataPacket rows = c.Db.Select(kValveSelect +
            QStringLiteral("(abs(r.Nusel) = ? OR abs(r.Kusel) = ? OR np.IdTKam = ? OR kp.IdTKam = ?) "
                           "AND r.IdObject IN (SELECT m.Id FROM models m WHERE %1) ORDER BY r.Id")
                .arg(ModelOpenToRoleSql(QStringLiteral("m"))),
        {chamber, chamber, chamber, chamber, c.Session.RoleId()}, ValveFields());
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// LoadInfo(id list, mode): the stored graphics of the listed objects in
// dspDop; mode 0 scheme rows ("(12,34)"), mode 1 texts.
QList<int> InfoIds(TCallContext& c)
{
    const std::optional<QList<int>> ids = ParseIdList(c.Str(0));
    if (!ids)
        throw EHandlerError(QStringLiteral("LoadInfo: неверный список идентификаторов"));
    return *ids;
}

TRemoteValue LoadInfo(TCallContext& c, const QString& table, const QStringList& columns)
{
    const QList<int> ids = InfoIds(c);
    const QList<TFieldDef> fields = TableFields(table, columns, {QStringLiteral("Id")});
    TDataPacket all;
    all.Fields = fields;
    for (qsizetype from = 0; from < ids.size(); from += kIdChunk) {
        const QList<int> chunk = ids.mid(from, kIdChunk);
        QVariantList params;
        for (int id : chunk)
            params.append(id);
        params.append(c.Session.RoleId());
        const QString marks = QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','));
        TDataPacket part =
            c.Db.Select(QStringLiteral("SELECT %1 FROM %2 o WHERE o.Id IN (%3) "
                                       "AND o.IdObject IN (SELECT m.Id FROM models m WHERE %4) ORDER BY o.Id")
                            .arg(ColumnList(fields, QStringLiteral("o")), QuoteIdent(table), marks,
                                ModelOpenToRoleSql(QStringLiteral("m"))),
                params, fields);
        all.Rows += part.Rows;
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(all)));
    return {};
}

TRemoteValue LoadRowsInfo(TCallContext& c)
{
    return LoadInfo(c, QStringLiteral("scheme_rows"),
        {QStringLiteral("Id"), QStringLiteral("Tip"), QStringLiteral("Xo"), QStringLiteral("Yo"), QStringLiteral("XY"),
            QStringLiteral("XYCount"), QStringLiteral("Color"), QStringLiteral("ColorBorder")});
}

TRemoteValue LoadTextsInfo(TCallContext& c)
{
    const QString table = QStringLiteral("texts");
    QStringList columns = FindTable(table)->ColumnNames();
    columns.removeAll(QStringLiteral("IdObject"));
    return LoadInfo(c, table, columns);
}

// The chambers (13) or pipe sections (14) of the model that the matching to the underlay's
// identifiers walks: chambers with "Id", "Cod", "Xo", "Yo"; sections with "Id", "Xo", "Yo", the
// vertices ("XY", "XYCount") and their end nodes' names ("SchemID_NU", "Cod_NU", ... "_KU",
// "Nusel", "Kusel").
TRemoteValue LoadMuidElements(TCallContext& c)
{
    const int model = c.Int(0);
    c.SetRef(0, model);
    const bool sections = c.Int(1) == kMuidSections;
    QList<TFieldDef> fields = {TFieldDef {QStringLiteral("Id"), T::Int32, 0, true},
        TFieldDef {QStringLiteral("Cod"), T::WideString, 0, false},
        TFieldDef {QStringLiteral("Xo"), T::Double, 0, false}, TFieldDef {QStringLiteral("Yo"), T::Double, 0, false}};
    QString sql = QStringLiteral("SELECT r.Id, r.Cod, r.Xo, r.Yo");
    QString from = QStringLiteral(" FROM scheme_rows r");
    if (sections) {
        fields << TFieldDef {QStringLiteral("XY"), T::Bytes, 0, false}
               << TFieldDef {QStringLiteral("XYCount"), T::Int32, 0, false}
               << TFieldDef {QStringLiteral("Nusel"), T::Int32, 0, false}
               << TFieldDef {QStringLiteral("Kusel"), T::Int32, 0, false};
        sql += QStringLiteral(", r.XY, r.XYCount, r.Nusel, r.Kusel");
        for (const char* e : {"NU", "KU"}) {
            const QString end = QLatin1String(e);
            const QString a = end.toLower();
            sql += QStringLiteral(", COALESCE(%1.Id, 0), %1.Cod, %1.ShortCap, %1.Number, %1.Block, %1.Structure, "
                                  "%1.VvodNumber")
                       .arg(a);
            from += QStringLiteral(" LEFT JOIN scheme_rows %1 ON %1.Id = abs(r.%2) AND %1.IdObject = r.IdObject")
                        .arg(a, end == QLatin1String("NU") ? QStringLiteral("Nusel") : QStringLiteral("Kusel"));
            fields << TFieldDef {QStringLiteral("SchemID_") + end, T::Int32, 0, false};
            for (const char* f : {"Cod_", "ShortCap_", "Number_", "Block_", "Structure_", "VvodNumber_"})
                fields << TFieldDef {QLatin1String(f) + end, T::WideString, 0, false};
        }
    }
    c.Prepare(QStringLiteral("dspSchema"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(sql + from + QStringLiteral(" WHERE r.IdObject = ? AND r.Tip = ? ORDER BY r.Id"),
                {model, sections ? SchemTip::Pipe : SchemTip::TKam}, fields)));
    return {};
}

} // namespace

QList<TIndexedQuery> SchemeLoadQueries()
{
    const TScope model {QString(), QStringLiteral("r.IdObject = ?"), {}};
    const QString byId = QStringLiteral("INTEGER PRIMARY KEY");
    QList<TIndexedQuery> r;
    for (const auto& [kind, name, index] : {std::tuple {kElements, "elements", "scheme_rows_model_elements"},
             std::tuple {kPipeLabels, "pipe labels", "scheme_rows_model_kinds"},
             std::tuple {kUchLabels, "section labels", "scheme_rows_model_kinds"}}) {
        const TPacketQuery q = *PacketQuery(kind);
        r.append({QStringLiteral("a packet of %1").arg(QLatin1String(name)), PacketSql(q, model),
            {QLatin1String(index), byId}});
        r.append({QStringLiteral("the end of a packet of %1").arg(QLatin1String(name)), PacketEndSql(q, model),
            {QLatin1String(index)}});
    }
    return r;
}

void LoadSchemGuard(TCallContext& c)
{
    c.RequireUser();
    const int model = c.Int(0);
    RequireModel(c, model);
    SetSessionModel(c.Session, model);
    LoadScope(c);
}

void LoadInfoGuard(TCallContext& c)
{
    c.RequireUser();
    InfoIds(c);
}

// The client calls these through src/scheme/arrays/LoadCalls.h (LoadSchem, the texts' list,
// GetUchParams code 15, TKarm, LoadInfo) and src/scheme/objects/SchemCalls.h (EditTxt of one text).
void RegisterLoadHandlers(THandlerTable& t)
{
    const QString load = QStringLiteral("LoadSchem");
    const QList<TParamSpec> loadArgs = {
        Ref(T::Int32), In(T::Int32), InOrRef(T::Int32), InOrRef(T::Int32), Ref(T::Int32), In(T::Int32)};
    t.Add(
        load, {kElements}, loadArgs, Reads(), [](TCallContext& c) { return LoadPacket(c, kElements); },
        QStringLiteral("a packet of the scheme elements of a model or contour in `dspSchema`, after the last id"));
    t.Add(
        load, {kPipeLabels}, loadArgs, Reads(), [](TCallContext& c) { return LoadPacket(c, kPipeLabels); },
        QStringLiteral("a packet of the pipe labels, with the data of the pipe each labels"));
    t.Add(load, {kCounts}, loadArgs, Reads(), LoadCounts,
        QStringLiteral("the count of the scheme rows per kind (`elTip`, `cnt`)"));
    t.Add(load, {kPipeValves}, loadArgs, Reads(), LoadValveMarks, QStringLiteral("the valve marks of the pipes' ends"));
    t.Add(load, {kMuidChambers}, loadArgs, Reads(), LoadMuidElements,
        QStringLiteral("the model's chambers for the identifier matching (`Id`, `Cod`, `Xo`, `Yo`) in `dspSchema`"));
    t.Add(load, {kMuidSections}, loadArgs, Reads(), LoadMuidElements,
        QStringLiteral("the model's pipe sections for the identifier matching (origin, vertices, end nodes) in "
                       "`dspSchema`"));
    t.Add(
        load, {kUchLabels}, loadArgs, Reads(), [](TCallContext& c) { return LoadPacket(c, kUchLabels); },
        QStringLiteral("a packet of the section labels, with the length of the section each labels"));
    const QString texts = QStringLiteral("EditTxt");
    const QList<TParamSpec> textArgs = {InOrRef(T::Int32), Ref(T::Int32), In(T::Int32)};
    t.Add(texts, {0}, textArgs, Reads(), ListTexts,
        QStringLiteral("the texts of the session's model for the network in `dspPotrInfo`"));
    t.Add(
        texts, {1}, textArgs, WritesModelRows([](TCallContext& c) { TextGate(c, false); }),
        [](TCallContext& c) { return OneText(c, false); },
        QStringLiteral("prepares one text's row in `dspPotrInfo`, creating it for an id <= 0"));
    t.Add(
        texts, {2}, textArgs, WritesModelRows([](TCallContext& c) { TextGate(c, true); }),
        [](TCallContext& c) { return OneText(c, true); },
        QStringLiteral("deletes a text; one already gone is no error"));
    t.Add(QStringLiteral("GetUchParams"), {kLinksCode}, UchParamsArgs(), Reads(), GetUchParams,
        QStringLiteral("the pipes laid in each channel section of the session's model, in `dspDop` (`LinkId`, "
                       "`IdNetwork`, `cSign`, `PipeId`, the six diameters)"));
    t.Add(QStringLiteral("TKarm"), {6}, {Ref(T::Int32), In(T::Int32), In(T::Int32)}, Reads(), TKarm,
        QStringLiteral("(var chamber, 0, 6): the valve marks of the pipes joined at the chamber, in `dspSpisok`"));
    const QList<TParamSpec> infoArgs = {InOrRef(T::WideString), In(T::Int32)};
    t.Add(QStringLiteral("LoadInfo"), {0}, infoArgs, Reads(), LoadRowsInfo,
        QStringLiteral("the graphics of the listed scheme rows (\"(12,34)\") in `dspDop`"));
    t.Add(QStringLiteral("LoadInfo"), {1}, infoArgs, Reads(), LoadTextsInfo,
        QStringLiteral("the graphics of the listed texts in `dspDop`"));
    // A whole model's rows take long to read; other sessions go on meanwhile.
    t.RunInBackground(load);
    // The counts are asked for beside the first packet of the elements: the packets read
    // ahead after it go on while they are counted.
    t.KeepReadAheads(load, {kCounts});
    t.RunInBackground(QStringLiteral("LoadInfo"));
    // The pipes of the channel sections, asked for at the end of a load, read a row of every
    // pipe laid in a channel: on a reading connection of its own, and the answers asked for
    // before it go out meanwhile; a load reads them ahead from its first packet on.
    t.RunInBackground(QStringLiteral("GetUchParams"), {kLinksCode});
    // The texts are asked for between the valves and the pipes of the channel sections, which
    // are read ahead meanwhile.
    t.KeepReadAheads(texts, {0});
}

// The pipe codes pass the diameters and lengths as doubles, the labels' codes
// their zeros as integers.
QList<TParamSpec> UchParamsArgs()
{
    QList<TParamSpec> uch = {InOrRef(T::Int32), InOrRef(T::Int32)};
    for (int i = 0; i < 6; ++i)
        uch.append(TParamSpec {T::Int32, false, false, true, T::Double});
    uch.append(InOrRef(T::WideString));
    uch.append(In(T::Int32));
    return uch;
}
