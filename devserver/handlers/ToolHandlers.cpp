// The client's data maintenance tools:
//   ClientQuery(batch) runs a batch of statements, one per line, each ended by
//     a carriage return. Only the statements that the tools build are taken,
//     each read strictly and run with its values bound:
//       UPDATE Schem SET Geo=<number> WHERE Geo=0 and IdObject=<model> AND Id=<id>
//       UPDATE Pipes SET IdUch=<channel> WHERE IdObject=<model> AND Id2d=<pipe>
//       UPDATE Schem SET Muid='<identifier>' WHERE IdObject=<model> AND Id=<id>
//     (the pipe then lies in that channel only; a pipe or channel that is not
//     one of the model's is left as it is; the identifier quoted with every '
//     doubled, no control character). Anything else refuses the whole
//     batch before a row changes. The session must be writable with full
//     access to "fn_Edit", and each model visible to its role; the batch
//     changes all its rows or none. The monthly source temperatures' batch
//     goes to IstokTempersBatch (LossesHandlers.cpp), the spreadsheet imports' statements
//     to SpreadsheetImportQuery (ImportHandlers.cpp).
//   GetProblemElements(var network, var source, var contour, category) lists
//     the problem elements of the session's model in dspSpisok, restricted to
//     the network (above 0) and to the contour (its absolute value, above 0)
//     with its nested contours; the stand-in does not narrow by source.
//     Categories: 2 pipes with an end that is not bound or names no object of
//     the model; 22 pipes with an end at a valve that is closed in part or
//     whole (StepP or StepO above 0); 8 pipes that no source reaches over
//     bound pipe ends; 1 consumers that no pipe is bound to; 7 sources with
//     more than one pipe bound; 3 chambers and nodes that no pipe is bound to.
//     Pipe rows: "ID2D", "Nusel", "Kusel" and the names of the end objects
//     ("SchemID_NU", "Cod_NU", ... "_KU"); consumers: "ID", "Cap", "Number",
//     "Block", "VvodNumber", "Structure"; sources, chambers, nodes: "ID", "Cod".
//   Utochnenie(var model, var contour, list) lists the data still to be
//     refined in dspDop: list 1 consumers without an address ("Id", "Cod",
//     "StreetCap", "Number", "Block", "VvodNumber", "Structure", "Info"),
//     list 2 pipes without diameters or length ("Id2D", the end objects'
//     names, "CheckInfo").
//   BuildingInfo(consumer, plot, '', 6) gives the consumer's building the
//     cadastral plot (both scheme rows of one model); writable session with
//     full access to "fn_Edit".
//   Kadastr(0, 0, '', 100) lists the city's register of plots in dspDop
//     ("Id", "Cap", "PolyArr").

#include "storage/Apply.h"
#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <variant>

namespace {

using T = TValueType;

constexpr int kTipKadastr = 60;
constexpr int kBuildingKadastr = 6;
constexpr int kKadastrRegister = 100;

// -- ClientQuery -----------------------------------------------------------------------

struct TGeoUpdate
{
    double Geo = 0;
    int Model = 0;
    int Id = 0;
};
struct TChannelUpdate
{
    int Channel = 0;
    int Model = 0;
    int Pipe = 0;
};
struct TMuidUpdate
{
    QString Muid;
    int Model = 0;
    int Id = 0;
};
using TStatement = std::variant<TGeoUpdate, TChannelUpdate, TMuidUpdate>;

int StatementModel(const TStatement& s)
{
    return std::visit([](const auto& u) { return u.Model; }, s);
}

TStatement ParseStatement(const QString& statement, int line)
{
    static const QRegularExpression geo(QStringLiteral("^UPDATE Schem SET Geo=(-?\\d+(?:\\.\\d+)?(?:[eE][-+]?\\d+)?) "
                                                       "WHERE Geo=0 and IdObject=(\\d{1,9}) AND Id=(\\d{1,9})$"));
    static const QRegularExpression channel(
        QStringLiteral("^UPDATE Pipes SET IdUch=(\\d{1,9}) WHERE IdObject=(\\d{1,9}) AND Id2d=(\\d{1,9})$"));
    const QRegularExpressionMatch g = geo.match(statement);
    if (g.hasMatch()) {
        bool ok = false;
        TGeoUpdate u {g.captured(1).toDouble(&ok), g.captured(2).toInt(), g.captured(3).toInt()};
        if (ok && std::isfinite(u.Geo))
            return u;
    }
    const QRegularExpressionMatch k = channel.match(statement);
    if (k.hasMatch())
        return TChannelUpdate {k.captured(1).toInt(), k.captured(2).toInt(), k.captured(3).toInt()};
    static const QRegularExpression muid(QStringLiteral(
        "^UPDATE Schem SET Muid='((?:[^'\\x00-\\x1f]|''){0,200})' WHERE IdObject=(\\d{1,9}) AND Id=(\\d{1,9})$"));
    const QRegularExpressionMatch m = muid.match(statement);
    if (m.hasMatch())
        return TMuidUpdate {m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")), m.captured(2).toInt(),
            m.captured(3).toInt()};
    throw EHandlerError(QStringLiteral("ClientQuery: строка %1 не принята").arg(line));
}

int Apply(TStorage& db, const TGeoUpdate& u)
{
    return db
        .Exec(QStringLiteral("UPDATE scheme_rows SET Geo = ? WHERE Geo = 0 AND IdObject = ? AND Id = ?"),
            {u.Geo, u.Model, u.Id})
        .numRowsAffected();
}

int Apply(TStorage& db, const TMuidUpdate& u)
{
    return db
        .Exec(QStringLiteral("UPDATE scheme_rows SET Muid = ? WHERE IdObject = ? AND Id = ?"), {u.Muid, u.Model, u.Id})
        .numRowsAffected();
}

int Apply(TStorage& db, const TChannelUpdate& u)
{
    QSqlQuery both = db.Exec(
        QStringLiteral(
            "SELECT 1 FROM scheme_rows p JOIN scheme_rows k ON k.Id = ? AND k.Tip = ? AND k.IdObject = p.IdObject "
            "WHERE p.Id = ? AND p.Tip = ? AND p.IdObject = ?"),
        {u.Channel, SchemTip::Kanal, u.Pipe, SchemTip::Pipe, u.Model});
    if (!both.next())
        return 0;
    db.Exec(QStringLiteral("DELETE FROM kanal_pipes WHERE IdPipe = ?"), {u.Pipe});
    db.Exec(QStringLiteral("INSERT INTO kanal_pipes (IdKanal, IdPipe) VALUES (?, ?)"), {u.Channel, u.Pipe});
    return 1;
}

QList<TStatement> ParseStatements(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\r'));
    if (lines.last().isEmpty())
        lines.removeLast();
    QList<TStatement> statements;
    for (int i = 0; i < lines.size(); ++i)
        statements.append(ParseStatement(lines[i], i + 1));
    return statements;
}

// The lookups of the source grids and the selection window's statements read; an import's
// statement writes the session's model under the import's rule; the monthly temperatures' batch
// and the maintenance tools' statements write the models they name, as the scheme editor.
void ClientQueryGate(TCallContext& c)
{
    const QString text = c.Str(0);
    const QString editor = QStringLiteral("fn_Edit");
    if (IsIstokTempersBatch(text))
        return GateModelWrite(c, IstokTempersBatchModel(text), editor);
    if (!text.startsWith(QLatin1String("UPDATE "))) {
        c.WritesNothing = true;
        return;
    }
    if (IsSpreadsheetImportStatement(c))
        return GateModelWrite(c, SessionModel(c), QStringLiteral("Ish_Import_Excel"));
    QSet<int> models;
    for (const TStatement& s : ParseStatements(text))
        models.insert(StatementModel(s));
    for (int model : std::as_const(models))
        GateModelWrite(c, model, editor);
}

TRemoteValue ClientQuery(TCallContext& c)
{
    c.RequireUser();
    // The grids' lookup reads are decided by their columns' rules; every other statement writes.
    if (SourceLookupQuery(c) || SelectionQuery(c))
        return {};
    // The imports' statements are decided by their own rule.
    if (TRemoteValue imported; SpreadsheetImportQuery(c, imported))
        return imported;
    if (IsIstokTempersBatch(c.Str(0)))
        return IstokTempersBatch(c, c.Str(0));
    const QList<TStatement> statements = ParseStatements(c.Str(0));
    for (const TStatement& s : statements)
        GateModelWrite(c, StatementModel(s), QStringLiteral("fn_Edit"));
    return InTransaction(c.Db, [&] {
        int changed = 0;
        for (const TStatement& s : statements)
            changed += std::visit([&](const auto& u) { return Apply(c.Db, u); }, s);
        return TRemoteValue(changed);
    });
}

// -- lists of problem elements and unrefined data --------------------------------------

// The rows of a model that a list covers: its network (above 0) and its contour (above 0)
// with the contours nested in it. A condition on alias r with its bound values.
struct TScope
{
    QString Where;
    QVariantList Params;
};

TScope ModelScope(TCallContext& c, int model, int network, int kontur)
{
    TScope s {QStringLiteral("r.IdObject = ?"), {model}};
    if (network > 0) {
        s.Where += QStringLiteral(" AND r.IdNetwork = ?");
        s.Params << network;
    }
    if (kontur > 0) {
        QList<int> konturs = KonturSubtree(c.Db, model, kontur);
        if (!konturs.contains(kontur))
            konturs << kontur;
        QStringList marks;
        for (int k : konturs) {
            marks << QStringLiteral("?");
            s.Params << k;
        }
        s.Where += QStringLiteral(" AND r.IdKontur IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    return s;
}

// No pipe of the model is bound to the row under alias r.
const QString kNoPipeBound =
    QStringLiteral("NOT EXISTS (SELECT 1 FROM scheme_rows p WHERE p.Tip = 2 AND p.IdObject = r.IdObject "
                   "AND (abs(p.Nusel) = r.Id OR abs(p.Kusel) = r.Id))");

QString SourceTips()
{
    return QStringLiteral("%1, %2, %3, %4, %5")
        .arg(SchemTip::Kotel)
        .arg(SchemTip::CTP)
        .arg(SchemTip::PNS)
        .arg(SchemTip::Reservuar)
        .arg(SchemTip::DrainClear);
}

TFieldDef IntField(const QString& name, bool key = false)
{
    return TFieldDef {name, T::Int32, 0, key};
}
TFieldDef TextField(const QString& name)
{
    return TFieldDef {name, T::WideString, 0, false};
}

// Pipes of the scope that meet the condition, with their end objects' names; the id as idName.
TDataPacket PipeRows(TCallContext& c, const TScope& s, const QString& idName, const QString& condition,
    const QList<TFieldDef>& extra = {}, const QString& extraSelect = {})
{
    QList<TFieldDef> fields = {
        IntField(idName, true), IntField(QStringLiteral("Nusel")), IntField(QStringLiteral("Kusel"))};
    QString select = QStringLiteral("SELECT r.Id AS %1, r.Nusel AS Nusel, r.Kusel AS Kusel").arg(idName);
    QString joins;
    AddLineEndColumns(QStringLiteral("r"), fields, select, joins);
    fields += extra;
    select += extraSelect;
    return c.Db.Select(select + QStringLiteral(" FROM scheme_rows r") + joins +
            QStringLiteral(" WHERE r.Tip = 2 AND %1 AND (%2) ORDER BY r.Id").arg(s.Where, condition),
        s.Params, fields);
}

// The pipes of the scope that no source of the model reaches over bound pipe ends.
QSet<int> UnreachedPipes(TCallContext& c, const TScope& s, int model)
{
    struct TEnds
    {
        int Id, N, K;
    };
    QList<TEnds> pipes;
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("SELECT r.Id, abs(r.Nusel), abs(r.Kusel) FROM scheme_rows r WHERE r.Tip = 2 AND ") + s.Where,
        s.Params);
    while (q.next())
        pipes.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    QSet<int> reached;
    QSqlQuery src = c.Db.Exec(
        QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip IN (%1)").arg(SourceTips()), {model});
    while (src.next())
        reached.insert(src.value(0).toInt());
    QSet<int> unreached;
    for (const TEnds& p : pipes)
        unreached.insert(p.Id);
    for (bool grew = true; grew;) {
        grew = false;
        for (const TEnds& p : pipes) {
            if (!unreached.contains(p.Id))
                continue;
            const bool n = p.N != 0 && reached.contains(p.N);
            const bool k = p.K != 0 && reached.contains(p.K);
            if (!n && !k)
                continue;
            unreached.remove(p.Id);
            if (p.N != 0)
                reached.insert(p.N);
            if (p.K != 0)
                reached.insert(p.K);
            grew = true;
        }
    }
    return unreached;
}

TRemoteValue ProblemElements(TCallContext& c)
{
    const int model = SessionModel(c);
    RequireModel(c, model);
    const TScope s = ModelScope(c, model, c.Int(0), std::abs(c.Int(2)));
    const int category = c.Int(3);
    const QString id = QStringLiteral("ID");
    const QList<TFieldDef> coded = {IntField(id, true), TextField(QStringLiteral("Cod"))};
    TDataPacket rows;
    switch (category) {
    case 2:
        rows = PipeRows(c, s, QStringLiteral("ID2D"),
            QStringLiteral("r.Nusel = 0 OR r.Kusel = 0 OR nu.Id IS NULL OR ku.Id IS NULL"));
        break;
    case 22:
        rows = PipeRows(c, s, QStringLiteral("ID2D"),
            QStringLiteral("EXISTS (SELECT 1 FROM valve_params v WHERE v.IdValve IN (abs(r.Nusel), "
                           "abs(r.Kusel)) AND (v.StepP > 0 OR v.StepO > 0))"));
        break;
    case 8: {
        const QSet<int> unreached = UnreachedPipes(c, s, model);
        rows = PipeRows(c, s, QStringLiteral("ID2D"), QStringLiteral("1"));
        rows.Rows.removeIf([&](const TRow& r) { return !unreached.contains(r.value(0).toInt()); });
        break;
    }
    case 1: {
        QList<TFieldDef> fields = {IntField(id, true)};
        for (const char* f : {"Cap", "Number", "Block", "VvodNumber", "Structure"})
            fields << TextField(QLatin1String(f));
        rows = c.Db.Select(QStringLiteral("SELECT r.Id AS ID, r.Cap, r.Number, r.Block, r.VvodNumber, r.Structure "
                                          "FROM scheme_rows r WHERE r.Tip = 1 AND %1 AND %2 ORDER BY r.Id")
                               .arg(s.Where, kNoPipeBound),
            s.Params, fields);
        break;
    }
    case 7:
        rows = c.Db.Select(
            QStringLiteral("SELECT r.Id AS ID, r.Cod FROM scheme_rows r WHERE r.Tip IN (%1) AND %2 AND "
                           "(SELECT COUNT(*) FROM scheme_rows p WHERE p.Tip = 2 AND p.IdObject = r.IdObject "
                           "AND (abs(p.Nusel) = r.Id OR abs(p.Kusel) = r.Id)) > 1 ORDER BY r.Id")
                .arg(SourceTips(), s.Where),
            s.Params, coded);
        break;
    case 3:
        rows = c.Db.Select(QStringLiteral("SELECT r.Id AS ID, r.Cod FROM scheme_rows r WHERE r.Tip IN (%1, %2) AND %3 "
                                          "AND %4 ORDER BY r.Id")
                               .arg(SchemTip::TKam)
                               .arg(SchemTip::Usel)
                               .arg(s.Where, kNoPipeBound),
            s.Params, coded);
        break;
    default:
        throw EHandlerError(QStringLiteral("GetProblemElements: неизвестная категория %1").arg(category));
    }
    c.Prepare(QStringLiteral("dspSpisok"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue Unrefined(TCallContext& c)
{
    const int model = c.Int(0);
    RequireModel(c, model);
    const TScope s = ModelScope(c, model, 0, c.Int(1));
    TDataPacket rows;
    if (c.Int(2) == 1) {
        QList<TFieldDef> fields = {IntField(QStringLiteral("Id"), true)};
        for (const char* f : {"Cod", "StreetCap", "Number", "Block", "VvodNumber", "Structure", "Info"})
            fields << TextField(QLatin1String(f));
        rows =
            c.Db.Select(QStringLiteral("SELECT r.Id, r.Cod, r.ShortCap AS StreetCap, r.Number, r.Block, r.VvodNumber, "
                                       "r.Structure, 'Не задан адрес' AS Info FROM scheme_rows r "
                                       "WHERE r.Tip = 1 AND r.IdAddress = 0 AND %1 ORDER BY r.Id")
                            .arg(s.Where),
                s.Params, fields);
    } else {
        rows = PipeRows(c, s, QStringLiteral("Id2D"),
            QStringLiteral("NOT EXISTS (SELECT 1 FROM section_params sp WHERE sp.IdSection = r.Id "
                           "AND sp.DiamV_P > 0 AND sp.DlinaP > 0)"),
            {TextField(QStringLiteral("CheckInfo"))}, QStringLiteral(", 'Не заданы диаметр или длина' AS CheckInfo"));
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// A building's cadastral plot is a row of the consumer's model, written as the scheme editor.
void BuildingKadastrGate(TCallContext& c)
{
    const std::optional<TSchemeRowRef> consumer = FindSchemeRow(c.Db, c.Int(0));
    if (!consumer)
        c.WritesNothing = true; // refused below: no such building
    else
        GateWrite(c, consumer->Model, 0, TSchemeWrite::Editor);
}

TRemoteValue BuildingKadastr(TCallContext& c)
{
    const int consumer = c.Int(0);
    const int plot = c.Int(1);
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT b.IdObject FROM scheme_rows b JOIN scheme_rows k ON k.Id = ? AND k.Tip = ? "
                                 "AND k.IdObject = b.IdObject WHERE b.Id = ? AND b.Tip = ?"),
            {plot, kTipKadastr, consumer, SchemTip::Potreb});
    if (!q.next())
        throw EHandlerError(
            QStringLiteral("BuildingInfo: нет строения %1 или кадастра %2 одной модели").arg(consumer).arg(plot));
    RequireModel(c, q.value(0).toInt());
    c.Db.Exec(
        QStringLiteral("INSERT OR REPLACE INTO building_kadastr (IdPotr, IdKadastr) VALUES (?, ?)"), {consumer, plot});
    return {};
}

TRemoteValue KadastrRegister(TCallContext& c)
{
    const QList<TFieldDef> fields = {
        IntField(QStringLiteral("Id"), true), TextField(QStringLiteral("Cap")), TextField(QStringLiteral("PolyArr"))};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT Id, Cap, PolyArr FROM kadastr_register ORDER BY Id"), {}, fields)));
    return {};
}

} // namespace

// The client calls these through src/shell/DataTools.h.
void RegisterToolHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("ClientQuery"), {In(T::WideString)}, WritesModelRows(ClientQueryGate), ClientQuery,
        QStringLiteral(
            "a batch of the maintenance tools' statements (heights of geodetic marks, the channel of a pipe, "
            "the MUID of an element), checked and bound; or the selection window's statement, read by its grammar "
            "and run bound (rows in `dspDop`)"));
    const QList<TParamSpec> problemArgs = {Ref(T::Int32), Ref(T::Int32), Ref(T::Int32), In(T::Int32)};
    const QString about = QStringLiteral("category %1: %2 in `dspSpisok`");
    const QPair<int, const char*> categories[] = {
        {1, "consumers no pipe is bound to"},
        {2, "pipes with an unbound end or an end at no object"},
        {3, "chambers and nodes no pipe is bound to"},
        {7, "sources with more than one pipe"},
        {8, "pipes no source reaches"},
        {22, "pipes at a closed valve"},
    };
    for (const auto& [code, what] : categories)
        t.Add(QStringLiteral("GetProblemElements"), {code}, problemArgs, Reads(), ProblemElements,
            about.arg(code).arg(QLatin1String(what)));
    const QList<TParamSpec> unrefinedArgs = {Ref(T::Int32), Ref(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("Utochnenie"), {1}, unrefinedArgs, Reads(), Unrefined,
        QStringLiteral("list 1: consumers without an address in `dspDop`"));
    t.Add(QStringLiteral("Utochnenie"), {2}, unrefinedArgs, Reads(), Unrefined,
        QStringLiteral("list 2: pipes without diameters or length in `dspDop`"));
    t.Add(QStringLiteral("BuildingInfo"), {kBuildingKadastr},
        {InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32)}, WritesModelRows(BuildingKadastrGate),
        BuildingKadastr, QStringLiteral("op 6: the building (consumer) gets the cadastral plot"));
    t.Add(QStringLiteral("Kadastr"), {kKadastrRegister}, {In(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32)},
        Reads(), KadastrRegister,
        QStringLiteral("op 100: the register of cadastral plots in `dspDop` (`Id`, `Cap`, `PolyArr`)"));
}
