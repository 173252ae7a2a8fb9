// Channel sections and the splitting of pipes and channels:
//   DoQuery(var Id, var model, var contour, 0, 120) prepares the channel's scheme row in
//     dspSchema and its section row in dspUchastki ("Id", "Nusel", "Kusel", "Dlina", the passport's
//     "Street", "Prokladka", "Visota", "Glubina", "Shirina", "Rasstoyanie", "Veter", "DopInfo" writable;
//     the end objects' names "SchemID", "Tip", "Cod", "ShortCap", "Number", "Block",
//     "VvodNumber", "Structure" with the suffixes "_NU" and "_KU" read-only). The ends are the
//     row's UNusel and UKusel, the length the section_params' DlinaP. No rows when the id is
//     not a channel of the model.
//   DoQuery(var Id, var model, var contour, 0, 100), the end binding of a pipe, carries also
//     the pipe's lengths "DlinaP", "DlinaO" and its channel "IdUch" (null: none), all writable
//     (PipeEndRows, which the pipe handlers' code 100 calls for kind 0).
//   CopyElement(var Id, var model, var old network, var new network, var contour,
//     "BaseOld=N, BaseNew=N", 2 | 20) copies a pipe (2) or a channel (20) of the model with its
//     section data (a pipe also with its channel) into the new network and contour (its own
//     when 0 or below); the copy's scheme row goes to dspSchema, its section row (as codes 100
//     and 120 give it) to dspUchastki; the copy's id is the answer. Kind 1 is the consumer
//     handlers'.
//   GetUchData(channel id as text, var n, kind) on the pipes laid in a channel (kanal_pipes):
//     1 lists them in dspDop ("Id2D", "IdNetwork", "CapNetwork" and the names of their ends); 5 makes one in every
//     network type that has none yet, along the channel and between its ends, and lists the new ones ("Id"); 6 lists
//     them
//     ("Id"; the stand-in leaves their geometry as it is); 7 deletes them, also after the
//     channel itself was deleted, and answers one row with their ids, comma-separated ("Ids").
//
// A pipe's section row is edited through the pipe_sections view, a channel's through the
// kanal_sections view; each reads and writes every value where it is kept (scheme_rows,
// section_params, section_passport), so that an apply writes only what it changed.

#include "storage/Apply.h"
#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

using T = TValueType;

constexpr int kTipPipe = 2;
constexpr int kTipKanal = 20;
constexpr int kCodeKanalSection = 120;
constexpr int kCopyPipe = 2;
constexpr int kCopyKanal = 20;

TFieldDef Field(const QString& name, T type, bool key = false)
{
    return TFieldDef {name, type, 0, key};
}

} // namespace

// dspUchastki of a pipe's end binding with its lengths and channel.
TPreparedProvider PipeSectionProvider(TCallContext& c, int id, int model)
{
    const QString sections = QStringLiteral("pipe_sections");
    const QList<TFieldDef> fields = TableFields(sections,
        {QStringLiteral("Id"), QStringLiteral("Nusel"), QStringLiteral("Kusel"), QStringLiteral("DlinaP"),
            QStringLiteral("DlinaO"), QStringLiteral("IdUch")},
        {QStringLiteral("Id")});
    TPreparedProvider p = EditOnlyRow(
        c.Db.Select(QStringLiteral("SELECT Id, NULLIF(Nusel, 0) AS Nusel, NULLIF(Kusel, 0) AS Kusel, DlinaP, DlinaO, "
                                   "NULLIF(IdUch, 0) AS IdUch FROM %1 WHERE Id = ? AND IdObject = ?")
                        .arg(sections),
            {id, model}, fields),
        sections, QStringLiteral("Id"), {QStringLiteral("Id")});
    p.NullAsZero = {QStringLiteral("Nusel"), QStringLiteral("Kusel"), QStringLiteral("IdUch")};
    GateProvider(c, p, model, kTipPipe, TSchemeWrite::Editor);
    return p;
}

// dspUchastki of a channel: its ends, its length, its passport and the names of its end objects.
TPreparedProvider KanalSectionProvider(TCallContext& c, int id, int model, TSchemeWrite how)
{
    const QString sections = QStringLiteral("kanal_sections");
    QList<TFieldDef> fields = TableFields(sections,
        {QStringLiteral("Id"), QStringLiteral("Nusel"), QStringLiteral("Kusel"), QStringLiteral("Dlina"),
            QStringLiteral("Street"), QStringLiteral("Prokladka"), QStringLiteral("Visota"), QStringLiteral("Glubina"),
            QStringLiteral("Shirina"), QStringLiteral("Rasstoyanie"), QStringLiteral("Veter"),
            QStringLiteral("DopInfo")},
        {QStringLiteral("Id")});
    QString select =
        QStringLiteral("SELECT e.Id AS Id, NULLIF(e.Nusel, 0) AS Nusel, NULLIF(e.Kusel, 0) AS Kusel, e.Dlina AS Dlina, "
                       "e.Street AS Street, e.Prokladka AS Prokladka, e.Visota AS Visota, e.Glubina AS Glubina, "
                       "e.Shirina AS Shirina, e.Rasstoyanie AS Rasstoyanie, e.Veter AS Veter, e.DopInfo AS DopInfo");
    QString joins;
    AddLineEndColumns(QStringLiteral("e"), fields, select, joins);
    TPreparedProvider p = EditOnlyRow(c.Db.Select(select + QStringLiteral(" FROM %1 e").arg(sections) + joins +
                                              QStringLiteral(" WHERE e.Id = ? AND e.IdObject = ?"),
                                          {id, model}, fields),
        sections, QStringLiteral("Id"), {QStringLiteral("Id")});
    p.NullAsZero = {QStringLiteral("Nusel"), QStringLiteral("Kusel")};
    GateProvider(c, p, model, kTipKanal, how, id);
    return p;
}

namespace {

TPreparedProvider EmptyReadOnly()
{
    TDataPacket p;
    p.Fields = {Field(QStringLiteral("Id"), T::Int32, true)};
    return TPreparedProvider::ReadOnly(std::move(p));
}

// DoQuery(var Id, var model, var contour, 0, 120).
TRemoteValue KanalRows(TCallContext& c)
{
    const int id = c.Int(0);
    const int model = ModelForRead(c, c.Int(1));
    c.Prepare(QStringLiteral("dspSchema"), TPreparedProvider::ReadOnly(SchemeRowOf(c, id, kTipKanal, model)));
    c.Prepare(QStringLiteral("dspUchastki"), KanalSectionProvider(c, id, model, TSchemeWrite::Passport));
    c.Prepare(QStringLiteral("dspUchInfo"), EmptyReadOnly());
    return {};
}

// A copy of a scheme row with its section data; network and contour changed when above 0.
int CopySection(TCallContext& c, int id, int tip, int model, int network, int kontur)
{
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    const QString list = ColumnListWithout(fields, QStringLiteral("Id"));
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("INSERT INTO scheme_rows (%1) SELECT %1 FROM scheme_rows WHERE Id = ? AND Tip = ? "
                                 "AND IdObject = ?")
                      .arg(list),
            {id, tip, model});
    const int copy = q.numRowsAffected() > 0 ? q.lastInsertId().toInt() : 0;
    if (copy <= 0)
        throw EHandlerError(QStringLiteral("CopyElement: элемент %1 не найден").arg(id));
    if (network > 0)
        c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET IdNetwork = ? WHERE Id = ?"), {network, copy});
    if (kontur > 0)
        c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET IdKontur = ? WHERE Id = ?"), {kontur, copy});
    const QString plist =
        ColumnListWithout(AllTableFields(QStringLiteral("section_params")), QStringLiteral("IdSection"));
    c.Db.Exec(QStringLiteral(
                  "INSERT INTO section_params (IdSection, %1) SELECT ?, %1 FROM section_params WHERE IdSection = ?")
                  .arg(plist),
        {copy, id});
    if (tip == kTipPipe)
        c.Db.Exec(QStringLiteral(
                      "INSERT INTO kanal_pipes (IdKanal, IdPipe) SELECT IdKanal, ? FROM kanal_pipes WHERE IdPipe = ?"),
            {copy, id});
    return copy;
}

// CopyElement kinds 2 and 20.
TRemoteValue CopyLine(TCallContext& c)
{
    const int kind = c.Int(6);
    if (IsPasteOptions(c.Str(5)))
        return PasteElement(c);
    static const QRegularExpression kOptions(QStringLiteral("^BaseOld=(-?[0-9]{1,2}), BaseNew=(-?[0-9]{1,2})$"));
    if (!kOptions.match(c.Str(5)).hasMatch())
        throw EHandlerError(QStringLiteral("CopyElement: неверные параметры копирования"));
    const int id = c.Int(0);
    const int model = c.Int(1);
    const int tip = kind == kCopyPipe ? kTipPipe : kTipKanal;
    const int copy = InTransaction(c.Db, [&] { return CopySection(c, id, tip, model, c.Int(3), c.Int(4)); });
    c.Prepare(QStringLiteral("dspSchema"), TPreparedProvider::ReadOnly(SchemeRowOf(c, copy, tip, model)));
    c.Prepare(QStringLiteral("dspUchastki"),
        tip == kTipPipe ? PipeSectionProvider(c, copy, model)
                        : KanalSectionProvider(c, copy, model, TSchemeWrite::Editor));
    c.SetRef(0, copy);
    return TRemoteValue(copy);
}

struct TKanalRow
{
    int Id = 0;
    int IdObject = 0;
};

// The channel of the text; a channel already deleted (its pipes follow it) only when allowed,
// with no model (IdObject 0).
TKanalRow KanalOf(TCallContext& c, bool mayBeDeleted)
{
    bool ok = false;
    const int id = c.Str(0).trimmed().toInt(&ok);
    if (!ok)
        throw EHandlerError(QStringLiteral("GetUchData: неверный номер участка"));
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT Id, IdObject FROM scheme_rows WHERE Id = ? AND Tip = ?"), {id, kTipKanal});
    if (q.next())
        return {q.value(0).toInt(), q.value(1).toInt()};
    if (!mayBeDeleted)
        throw EHandlerError(QStringLiteral("GetUchData: участок %1 не найден").arg(id));
    return {id, 0};
}

QList<int> CarriedPipes(TCallContext& c, const TKanalRow& k)
{
    // Only pipes of models open to the session's role, also when the channel is gone.
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT kp.IdPipe FROM kanal_pipes kp JOIN scheme_rows p ON p.Id = kp.IdPipe "
                                 "WHERE kp.IdKanal = ? AND p.Tip = ? AND (? = 0 OR p.IdObject = ?) "
                                 "AND p.IdObject IN (SELECT m.Id FROM models m WHERE %1) ORDER BY kp.IdPipe")
                      .arg(ModelOpenToRoleSql(QStringLiteral("m"))),
            {k.Id, kTipPipe, k.IdObject, k.IdObject, c.Session.RoleId()});
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

TDataPacket IdRows(const QString& name, const QList<int>& ids)
{
    TDataPacket p;
    p.Fields = {Field(name, T::Int32)};
    for (int id : ids)
        p.Rows.append(TRow {QVariant(id)});
    return p;
}

// One pipe per network type that the channel does not carry yet, along the channel.
QList<int> MakeChilds(TCallContext& c, const TKanalRow& k)
{
    QList<int> made;
    QSqlQuery nets =
        c.Db.Exec(QStringLiteral("SELECT n.Id FROM network_types n WHERE NOT EXISTS (SELECT 1 FROM kanal_pipes kp "
                                 "JOIN scheme_rows p ON p.Id = kp.IdPipe WHERE kp.IdKanal = ? AND p.IdNetwork = n.Id) "
                                 "ORDER BY n.Id"),
            {k.Id});
    QList<int> targets;
    while (nets.next())
        targets << nets.value(0).toInt();
    for (int net : targets) {
        QSqlQuery q = c.Db.Exec(
            QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, IdKontur, IdLayer, "
                           "IdNetwork, zBuf, Nusel, Kusel) SELECT IdObject, ?, Xo, Yo, XY, XYCount, IdKontur, "
                           "IdLayer, ?, zBuf, UNusel, UKusel FROM scheme_rows WHERE Id = ?"),
            {kTipPipe, net, k.Id});
        const int pipe = q.lastInsertId().toInt();
        if (pipe <= 0)
            throw EHandlerError(QStringLiteral("GetUchData: трубопровод не создан"));
        c.Db.Exec(
            QStringLiteral("INSERT INTO section_params (IdSection, DlinaP, DlinaO) SELECT ?, COALESCE(s.DlinaP, 0), "
                           "COALESCE(s.DlinaP, 0) FROM (SELECT 1) LEFT JOIN section_params s ON s.IdSection = ?"),
            {pipe, k.Id});
        c.Db.Exec(QStringLiteral("INSERT INTO kanal_pipes (IdKanal, IdPipe) VALUES (?, ?)"), {k.Id, pipe});
        made << pipe;
    }
    return made;
}

QStringList DeletePipes(TCallContext& c, const TKanalRow& k)
{
    QStringList ids;
    for (int id : CarriedPipes(c, k)) {
        c.Db.Exec(QStringLiteral("DELETE FROM scheme_rows WHERE Id = ?"), {id});
        c.Db.Exec(QStringLiteral("DELETE FROM section_params WHERE IdSection = ?"), {id});
        c.Db.Exec(QStringLiteral("DELETE FROM kanal_pipes WHERE IdPipe = ?"), {id});
        ids << QString::number(id);
    }
    return ids;
}

// GetUchData(channel id text, var n, kind): the rows go to dspDop. Only the
// deleting kind finds a channel already deleted.
constexpr int kDeleteChilds = 7;

// A channel of a model is read only where the model is open to the role.
TKanalRow UchDataKanal(TCallContext& c)
{
    const TKanalRow k = KanalOf(c, c.Int(2) == kDeleteChilds);
    if (k.IdObject > 0)
        GateRead(c, k.IdObject);
    return k;
}

TRemoteValue UchDataRows(TCallContext& c, TDataPacket rows)
{
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

TRemoteValue ListChilds(TCallContext& c, const QString& field)
{
    return UchDataRows(c, IdRows(field, CarriedPipes(c, UchDataKanal(c))));
}

// Kind 1: the pipes with their network and the names of their end objects, for the channel's
// passport.
TRemoteValue ListCarried(TCallContext& c)
{
    QList<TFieldDef> fields = {Field(QStringLiteral("Id2D"), T::Int32), Field(QStringLiteral("IdNetwork"), T::Int32),
        Field(QStringLiteral("CapNetwork"), T::WideString)};
    QString select =
        QStringLiteral("SELECT r.Id AS Id2D, r.IdNetwork AS IdNetwork, COALESCE(n.Caption, '') AS CapNetwork");
    QString joins = QStringLiteral(" LEFT JOIN network_types n ON n.Id = r.IdNetwork");
    AddLineEndColumns(QStringLiteral("r"), fields, select, joins);
    TDataPacket rows;
    rows.Fields = fields;
    for (int id : CarriedPipes(c, UchDataKanal(c)))
        rows.Rows +=
            c.Db.Select(select + QStringLiteral(" FROM scheme_rows r") + joins + QStringLiteral(" WHERE r.Id = ?"),
                    {id}, fields)
                .Rows;
    return UchDataRows(c, std::move(rows));
}

// The channel's pipes are made in its model as the scheme editor's work.
void AddChildsGate(TCallContext& c)
{
    GateWrite(c, UchDataKanal(c).IdObject, kTipKanal, TSchemeWrite::Editor);
}

TRemoteValue AddChilds(TCallContext& c)
{
    const TKanalRow k = UchDataKanal(c);
    return UchDataRows(c, IdRows(QStringLiteral("Id"), InTransaction(c.Db, [&] { return MakeChilds(c, k); })));
}

// The channel's pipes are deleted as the scheme editor's work in the channel's model; those of a
// channel already deleted in the models they lie in, each of which the session must be able to
// change.
void DeleteChildsGate(TCallContext& c)
{
    const TKanalRow k = UchDataKanal(c);
    if (k.IdObject > 0)
        return GateWrite(c, k.IdObject, kTipKanal, TSchemeWrite::Editor);
    RequireWritable(c);
    QSet<int> models;
    for (int pipe : CarriedPipes(c, k))
        if (const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, pipe))
            models.insert(row->Model);
    for (int model : std::as_const(models))
        GateWrite(c, model, kTipPipe, TSchemeWrite::Editor);
    if (models.isEmpty())
        c.WritesNothing = true; // no pipe left to delete
}

TRemoteValue DeleteChilds(TCallContext& c)
{
    const TKanalRow k = UchDataKanal(c);
    const QStringList ids = InTransaction(c.Db, [&] { return DeletePipes(c, k); });
    TDataPacket rows;
    rows.Fields = {Field(QStringLiteral("Ids"), T::WideString)};
    rows.Rows.append(TRow {QVariant(ids.join(QLatin1Char(',')))});
    return UchDataRows(c, std::move(rows));
}

} // namespace

// DoQuery code 100 kind 0, with the lengths and the channel.
TRemoteValue PipeEndRows(TCallContext& c)
{
    c.Prepare(QStringLiteral("dspUchastki"), PipeSectionProvider(c, c.Int(0), ModelForRead(c, c.Int(1))));
    c.Prepare(QStringLiteral("dspUchInfo"), EmptyReadOnly());
    return {};
}

// The consumers pass the id by value, the pipes and channels by reference.
QList<TParamSpec> CopyElementArgs()
{
    return {
        InOrRef(T::Int32), Ref(T::Int32), Ref(T::Int32), Ref(T::Int32), Ref(T::Int32), In(T::WideString), In(T::Int32)};
}

void GetUchDataGuard(TCallContext& c)
{
    c.RequireUser();
    // Kinds 0 (a list of channels) and 3 (a pipe) read no one channel; each checks its own ids.
    if (c.Int(2) == 0 || c.Int(2) == 3)
        return;
    UchDataKanal(c);
}

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, CopyElement, GetUchData).
void RegisterKanalHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("DoQuery"), {kCodeKanalSection}, DoQueryArgs(),
        WritesModelRows(DoQueryOpenGate(kTipKanal, TSchemeWrite::Passport)), KanalRows,
        QStringLiteral("a channel's scheme row in `dspSchema` and its section row in `dspUchastki` (ends and `Dlina` "
                       "writable, the end objects' names)"));
    t.Add(QStringLiteral("CopyElement"), {kCopyPipe}, CopyElementArgs(), WritesModelRows(CopyElementGate), CopyLine,
        QStringLiteral("the second part of a split pipe: a copy with its section data and channel; its id the answer"));
    t.Add(QStringLiteral("CopyElement"), {kCopyKanal}, CopyElementArgs(), WritesModelRows(CopyElementGate), CopyLine,
        QStringLiteral("the second part of a split channel: a copy with its section data; its id the answer"));
    const QString uchData = QStringLiteral("GetUchData");
    const QList<TParamSpec> uchDataArgs = {InOrRef(T::WideString), InOrRef(T::Int32), In(T::Int32)};
    t.Add(uchData, {1}, uchDataArgs, Reads(), ListCarried,
        QStringLiteral("the pipes laid in a channel in `dspDop` (`Id2D`, `IdNetwork`, `CapNetwork`, the end names)"));
    t.Add(uchData, {5}, uchDataArgs, WritesModelRows(AddChildsGate), AddChilds,
        QStringLiteral(
            "makes a pipe in every network type the channel carries none of yet; the new ones in `dspDop` (`Id`)"));
    t.Add(
        uchData, {6}, uchDataArgs, Reads(), [](TCallContext& c) { return ListChilds(c, QStringLiteral("Id")); },
        QStringLiteral("the pipes laid in a channel in `dspDop` (`Id`)"));
    t.Add(uchData, {kDeleteChilds}, uchDataArgs, WritesModelRows(DeleteChildsGate), DeleteChilds,
        QStringLiteral("deletes the pipes laid in a channel, also one already deleted; their ids in one row (`Ids`)"));
}
