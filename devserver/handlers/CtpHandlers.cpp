// The CTP passport's calls:
//   DoQuery(var Id, var model, contour, 0, 702) prepares the CTP's scheme row in dspSchema and its
//     passport data (ctp_info) in dspPotrInfo, both written under the gate's "Dat_CTP_..." rules;
//     a CTP without a regime on any network type has them all the same.
//   SARZ(a, var b, var model, place, '', 0, 0, note, count, op): op 1 the device directory in
//     dspSpisok ("Id", "Caption"); op 11 the CTP b's devices in dspSpisok ("Caption", "Kol",
//     "Mesto", "Id", "IdSARZ", "Prim"); op 30 a device a added to the CTP b; op 20 the record a
//     (as text) changed to device b; op 40 the record a (as text) deleted. Writes need passport
//     rights on the CTP's model.
//   IstSchems(0, 0): the source schemes in dspDop ("Id", "Caption").
//   NormTempers(0 ... 0, 21): the network kinds of the head and flow window in dspSpisok.
//   ChangeNames(var model, contour, id as text, name, 0): the object of that id takes the name
//     in its model (the scheme row's caption); the number of rows changed.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QSqlQuery>

namespace {

using T = TValueType;

const QString kInfo = QStringLiteral("ctp_info");

enum TSarzOp { kDevices = 1, kEdit = 20, kList = 11, kAdd = 30, kDelete = 40 };

TRemoteValue CtpPassportRows(TCallContext& c)
{
    const int id = c.Int(0);
    const int model = ModelForRead(c, c.Int(1));
    const QList<TFieldDef> scheme = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    TDataPacket row = c.Db.Select(
        QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?").arg(ColumnList(scheme)),
        {id, SchemTip::CTP, model}, scheme);
    // A CTP without a regime on any network has its information row all the same: its networks
    // are ticked in its passport.
    const bool found = !row.Rows.isEmpty();
    const int rowModel = found ? model : kNoRow;
    if (found)
        c.Caller.SetPassportObject(id);
    TPreparedProvider schemeRow = EditOnlyRow(std::move(row), QStringLiteral("scheme_rows"), QStringLiteral("Id"),
        {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("Tip"), QStringLiteral("IdNetwork")});
    schemeRow.Scope = {{QStringLiteral("Tip"), SchemTip::CTP}};
    GateProvider(c, schemeRow, rowModel, SchemTip::CTP, TSchemeWrite::Passport, id);
    c.Prepare(QStringLiteral("dspSchema"), std::move(schemeRow));
    // The information row is made only for a session that may write it (the gate's word), for the
    // apply to find.
    if (c.ModelWriteGated)
        c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO ctp_info (Id) VALUES (?)"), {id});
    const QList<TFieldDef> fields = AllTableFields(kInfo, {QStringLiteral("Id")});
    TPreparedProvider info =
        EditOnlyRow(ElementRowOrDefaults(c.Db, kInfo, fields, QStringLiteral("Id"), found ? id : 0), kInfo,
            QStringLiteral("Id"), {QStringLiteral("Id")});
    info.Scope = {{QStringLiteral("Id"), id}};
    GateProvider(c, info, rowModel, SchemTip::CTP, TSchemeWrite::Passport, id);
    c.Prepare(QStringLiteral("dspPotrInfo"), std::move(info));
    return {};
}

// A write to a CTP's records: the CTP must exist and the session may write its passport.
void GateCtpWrite(TCallContext& c, int ctp)
{
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, ctp);
    if (!row || row->Tip != SchemTip::CTP)
        throw EHandlerError(QStringLiteral("SARZ: ЦТП %1 не найден").arg(ctp));
    GateWrite(c, row->Model, SchemTip::CTP, TSchemeWrite::Passport);
}

int SarzCtp(TCallContext& c, int record)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdCTP FROM ctp_sarz WHERE Id = ?"), {record});
    if (!q.next())
        throw EHandlerError(QStringLiteral("SARZ: запись %1 не найдена").arg(record));
    return q.value(0).toInt();
}

// A record id passed as text: a decimal number, else no record.
int RecordId(TCallContext& c)
{
    bool ok = false;
    const int id = c.Str(0).trimmed().toInt(&ok);
    if (!ok || id <= 0)
        throw EHandlerError(QStringLiteral("SARZ: неверный номер записи \"%1\"").arg(c.Str(0)));
    return id;
}

TRemoteValue SarzDevices(TCallContext& c)
{
    // The CTP's record list and the SARZ directory window read the same devices, the latter with
    // their flow, hours and remark.
    const QString kind = QStringLiteral("SARZ");
    const QList<TFieldDef> fields = QList<TFieldDef> {{QStringLiteral("Id"), T::Int32, 0, true},
                                        {QStringLiteral("Caption"), T::WideString, 100, false}} +
        DirectoryExtraFields(kind);
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT d.Id AS Id, d.Cap AS Caption%1 FROM directories d "
                                       "WHERE d.Kind = ? ORDER BY d.Id")
                            .arg(DirectoryExtraColumns(kind, QStringLiteral("d.Id"))),
                {kind}, fields)));
    return {};
}

TRemoteValue SarzList(TCallContext& c)
{
    const int ctp = RowForRead(c, c.Int(1));
    const QList<TFieldDef> fields = {{QStringLiteral("Caption"), T::WideString, 100, false},
        {QStringLiteral("Kol"), T::Int32, 0, false}, {QStringLiteral("Mesto"), T::Int32, 0, false},
        {QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("IdSARZ"), T::Int32, 0, false},
        {QStringLiteral("Prim"), T::WideString, 0, false}};
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral(
                "SELECT COALESCE(d.Cap, '') AS Caption, s.Kol, s.Mesto, s.Id, s.IdSARZ, s.Prim FROM ctp_sarz s "
                "LEFT JOIN directories d ON d.Kind = 'SARZ' AND d.Id = s.IdSARZ WHERE s.IdCTP = ? "
                "ORDER BY s.Id"),
            {ctp}, fields)));
    return {};
}

// The write gates of a CTP's SARZ records: the CTP's passport.
void SarzAddGate(TCallContext& c)
{
    GateCtpWrite(c, c.Int(1));
}

void SarzRecordGate(TCallContext& c)
{
    GateCtpWrite(c, SarzCtp(c, RecordId(c)));
}

TRemoteValue SarzAdd(TCallContext& c)
{
    const int ctp = c.Int(1);
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("INSERT INTO ctp_sarz (IdCTP, IdSARZ, Kol, Mesto, Prim) VALUES (?, ?, ?, ?, ?)"),
            {ctp, c.Int(0), c.Int(8), c.Int(3), c.Str(7)});
    return TRemoteValue(q.lastInsertId().toInt());
}

TRemoteValue SarzEdit(TCallContext& c)
{
    const int record = RecordId(c);
    c.Db.Exec(QStringLiteral("UPDATE ctp_sarz SET IdSARZ = ?, Kol = ?, Mesto = ?, Prim = ? WHERE Id = ?"),
        {c.Int(1), c.Int(8), c.Int(3), c.Str(7), record});
    return TRemoteValue(0);
}

TRemoteValue SarzDelete(TCallContext& c)
{
    const int record = RecordId(c);
    c.Db.Exec(QStringLiteral("DELETE FROM ctp_sarz WHERE Id = ?"), {record});
    return TRemoteValue(0);
}

TRemoteValue IstSchems(TCallContext& c)
{
    c.RequireUser();
    const QList<TFieldDef> fields = {
        {QStringLiteral("Id"), T::Int32, 0, true}, {QStringLiteral("Caption"), T::WideString, 0, false}};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT Id, Caption FROM ist_schems ORDER BY Id"), {}, fields)));
    return {};
}

TRemoteValue NetworkKinds(TCallContext& c)
{
    // The one list of network kinds: the head and flow window chooses from it, the normative
    // temperatures window keys its water temperatures by it (and shows a remark beside each).
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("Caption"), T::WideString, 100, false}, {QStringLiteral("Prim"), T::WideString, 255, false}};
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral(
                "SELECT Id, Cap AS Caption, '' AS Prim FROM directories WHERE Kind = 'TipSetei' ORDER BY Id"),
            {}, fields)));
    return {};
}

// The object's passport, and the rule of its name where it has one of its own.
void ChangeNamesGate(TCallContext& c)
{
    bool ok = false;
    const int id = c.Str(2).trimmed().toInt(&ok);
    const std::optional<TSchemeRowRef> row = ok ? FindSchemeRow(c.Db, id) : std::nullopt;
    if (!row)
        throw EHandlerError(QStringLiteral("ChangeNames: объект \"%1\" не найден").arg(c.Str(2)));
    GateWrite(c, row->Model, row->Tip, TSchemeWrite::Passport);
    if (const QString rule =
            PassportFieldRule(c.Db, row->Tip, id, QStringLiteral("scheme_rows"), QStringLiteral("Cod"));
        !rule.isEmpty() && RoleAccess(c.Db, c.Caller.RoleId(), rule) != 2)
        throw EHandlerError(
            QStringLiteral("Наименование изменять запрещено: нет полного доступа к правилу \"%1\"").arg(rule));
}

TRemoteValue ChangeNames(TCallContext& c)
{
    const int id = c.Str(2).trimmed().toInt();
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET Cod = ? WHERE Id = ? AND Cod <> ?"), {c.Str(3), id, c.Str(3)});
    return TRemoteValue(q.numRowsAffected());
}

} // namespace

// The client calls these through src/passports/engine/PassportCalls.h and the CTP passport's
// opening (src/scheme/objects/SchemCalls.h).
void RegisterCtpHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("DoQuery"), {702}, DoQueryArgs(),
        WritesModelRows(DoQueryOpenGate(SchemTip::CTP, TSchemeWrite::Passport)), CtpPassportRows,
        QStringLiteral("a CTP's passport: scheme row and information row, writable under \"Dat_CTP_...\""));
    // The first argument is a device id or a record id as text, the second the CTP by
    // reference or a device id by value.
    const QList<TParamSpec> sarzArgs = {InEither(T::Int32, T::WideString), InOrRef(T::Int32), Ref(T::Int32),
        In(T::Int32), In(T::WideString), In(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32), In(T::Int32)};
    // The SARZ directory window asks for the devices with plain values, the CTP passport by reference.
    QList<TParamSpec> deviceArgs = sarzArgs;
    deviceArgs[2] = InOrRef(T::Int32);
    t.Add(QStringLiteral("SARZ"), {kDevices}, deviceArgs, Reads(), SarzDevices,
        QStringLiteral("the SARZ device directory in `dspSpisok`"));
    t.Add(QStringLiteral("SARZ"), {kList}, sarzArgs, Reads(), SarzList,
        QStringLiteral("a CTP's SARZ devices in `dspSpisok`"));
    t.Add(QStringLiteral("SARZ"), {kEdit}, sarzArgs, WritesModelRows(SarzRecordGate), SarzEdit,
        QStringLiteral("a CTP's SARZ record changed"));
    t.Add(QStringLiteral("SARZ"), {kAdd}, sarzArgs, WritesModelRows(SarzAddGate), SarzAdd,
        QStringLiteral("a SARZ record added to a CTP"));
    t.Add(QStringLiteral("SARZ"), {kDelete}, sarzArgs, WritesModelRows(SarzRecordGate), SarzDelete,
        QStringLiteral("a CTP's SARZ record deleted"));
    t.Add(QStringLiteral("IstSchems"), {In(T::Int32), In(T::Int32)}, Reads(), IstSchems,
        QStringLiteral("the source schemes in `dspDop`"));
    QList<TParamSpec> normArgs;
    for (int i = 0; i < 15; ++i)
        normArgs << (i == 3 || i == 11 ? In(T::WideString) : In(T::Int32));
    t.Add(QStringLiteral("NormTempers"), {21}, normArgs, Reads(), NetworkKinds,
        QStringLiteral("the network kinds of a source's head and flow characteristics in `dspSpisok`"));
    t.Add(QStringLiteral("ChangeNames"),
        {Ref(T::Int32), InOrRef(T::Int32), In(T::WideString), In(T::WideString), In(T::Int32)},
        WritesModelRows(ChangeNamesGate), ChangeNames,
        QStringLiteral("an object's new name carried to its scheme row"));
}
