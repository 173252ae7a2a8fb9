// The boiler house passport's calls:
//   DoQuery(var Id, var model, contour, 0, 701) prepares the boiler house's scheme row in
//     dspSchema and its information row (kotel_info) in dspPotrSystem, both written under the
//     gate's "Kot_Dat_..." rules; a boiler house drawn without a regime on any network type has
//     its information row all the same (its networks are ticked in the passport).
//   Kotel(var model, source, boiler, op): op 0 the source's boilers in dspSpisok; op 2 a new
//     boiler stored and its record in dspSpisok; op 1 the boiler's record in dspSpisok; op 4 the
//     boiler (its id as a number or as text) deleted. Boilers are written with full access to
//     "Kot_Dat_Kotlu" and passport rights on the source's model.
//   GetIstokInfo(var source, 0, network, 1, 4): the source's row ("Geo", "SoprSP") in dspDop, the
//     network's design values ("RashodP", "NaporP", "NaporO") in dspUchInfo and the pump group in
//     dspPotrInfo, written with full access to "Kot_Dat_Nas".

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QSqlQuery>

namespace {

using T = TValueType;

const QString kInfo = QStringLiteral("kotel_info");
const QString kBoilers = QStringLiteral("kotel_boilers");
const QString kPumps = QStringLiteral("istok_pumps");
const QString kBoilersRule = QStringLiteral("Kot_Dat_Kotlu");
const QString kPumpsRule = QStringLiteral("Kot_Dat_Nas");

enum TKotelOp { kList = 0, kRecord = 1, kNew = 2, kDelete = 4 };

bool HasRegimeOn(TCallContext& c, int id, int network)
{
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("SELECT 1 FROM istok_networks WHERE IdIstok = ? AND IdNetwork = ?"), {id, network});
    return q.next();
}

TRemoteValue KotelPassportRows(TCallContext& c)
{
    const int id = c.Int(0);
    const int model = ModelForRead(c, c.Int(1));
    const QList<TFieldDef> scheme = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    TDataPacket row = c.Db.Select(
        QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?").arg(ColumnList(scheme)),
        {id, SchemTip::Kotel, model}, scheme);
    const bool found = !row.Rows.isEmpty();
    const int rowModel = found ? model : kNoRow;
    TPreparedProvider schemeRow = EditOnlyRow(std::move(row), QStringLiteral("scheme_rows"), QStringLiteral("Id"),
        {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("Tip"), QStringLiteral("IdNetwork")});
    schemeRow.Scope = {{QStringLiteral("Tip"), SchemTip::Kotel}};
    GateProvider(c, schemeRow, rowModel, SchemTip::Kotel, TSchemeWrite::Passport, id);
    c.Prepare(QStringLiteral("dspSchema"), std::move(schemeRow));
    // The information row is made only for a session that may write it (the gate's word), for the
    // apply to find.
    if (c.ModelWriteGated)
        c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO kotel_info (Id) VALUES (?)"), {id});
    const QList<TFieldDef> fields = AllTableFields(kInfo, {QStringLiteral("Id")});
    TPreparedProvider info =
        EditOnlyRow(ElementRowOrDefaults(c.Db, kInfo, fields, QStringLiteral("Id"), found ? id : 0), kInfo,
            QStringLiteral("Id"), {QStringLiteral("Id")});
    info.Scope = {{QStringLiteral("Id"), id}};
    GateProvider(c, info, rowModel, SchemTip::Kotel, TSchemeWrite::Passport, id);
    c.Prepare(QStringLiteral("dspPotrSystem"), std::move(info));
    return {};
}

// The source's scheme row, which must be a boiler house.
TSchemeRowRef BoilerHouse(TCallContext& c, const QString& method, int id)
{
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
    if (!row || row->Tip != SchemTip::Kotel)
        throw EHandlerError(QStringLiteral("%1: котельная %2 не найдена").arg(method).arg(id));
    return *row;
}

// Why the session may not write the source's records under the rule; empty when it may.
QString SourceWriteRefusal(TCallContext& c, const TSchemeRowRef& source, const QString& rule)
{
    QString why = WriteRefusal(c, source.Model, SchemTip::Kotel, TSchemeWrite::Passport);
    if (why.isEmpty())
        why = RuleWriteRefusal(c, rule);
    return why;
}

void GateBoilerWrite(TCallContext& c, const TSchemeRowRef& source)
{
    const QString why = SourceWriteRefusal(c, source, kBoilersRule);
    if (!why.isEmpty())
        throw EHandlerError(why);
    c.ModelWriteGated = true; // the whole gate, and the boilers' own rule
}

// A boiler's id as a number or as the text of one.
int BoilerId(TCallContext& c)
{
    bool ok = false;
    const int id = c.Str(2).trimmed().toInt(&ok);
    if (!ok || id <= 0)
        throw EHandlerError(QStringLiteral("Kotel: неверный номер котла \"%1\"").arg(c.Str(2)));
    return id;
}

// The boiler's source, where the boiler belongs to the one named.
int BoilerSource(TCallContext& c, int boiler)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdIstok FROM kotel_boilers WHERE Id = ?"), {boiler});
    if (!q.next() || q.value(0).toInt() != c.Int(1))
        throw EHandlerError(QStringLiteral("Kotel: котел %1 не найден у котельной %2").arg(boiler).arg(c.Int(1)));
    return q.value(0).toInt();
}

TRemoteValue BoilerList(TCallContext& c)
{
    const int source = RowForRead(c, c.Int(1));
    const QList<TFieldDef> fields = AllTableFields(kBoilers, {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT %1 FROM kotel_boilers WHERE IdIstok = ? ORDER BY Id").arg(ColumnList(fields)),
            {source}, fields)));
    return {};
}

// The boiler's record in dspSpisok, writable in place under the boilers' rule.
void PrepareBoiler(TCallContext& c, const TSchemeRowRef& source, int boiler)
{
    const QList<TFieldDef> fields = AllTableFields(kBoilers, {QStringLiteral("Id")});
    TPreparedProvider p = EditOnlyRow(
        c.Db.Select(QStringLiteral("SELECT %1 FROM kotel_boilers WHERE Id = ? AND IdIstok = ?").arg(ColumnList(fields)),
            {boiler, source.Id}, fields),
        kBoilers, QStringLiteral("Id"), {QStringLiteral("Id"), QStringLiteral("IdIstok")});
    p.Scope = {{QStringLiteral("Id"), boiler}, {QStringLiteral("IdIstok"), source.Id}};
    p.WriteRefusal = SourceWriteRefusal(c, source, kBoilersRule);
    c.Prepare(QStringLiteral("dspSpisok"), std::move(p));
}

TRemoteValue BoilerRecord(TCallContext& c)
{
    const TSchemeRowRef source = BoilerHouse(c, QStringLiteral("Kotel"), c.Int(1));
    GateRead(c, source.Model);
    const int boiler = BoilerId(c);
    BoilerSource(c, boiler);
    PrepareBoiler(c, source, boiler);
    return {};
}

// The write gates of a boiler house's boilers.
void NewBoilerGate(TCallContext& c)
{
    GateBoilerWrite(c, BoilerHouse(c, QStringLiteral("Kotel"), c.Int(1)));
}

void DeleteBoilerGate(TCallContext& c)
{
    const TSchemeRowRef source = BoilerHouse(c, QStringLiteral("Kotel"), c.Int(1));
    BoilerSource(c, BoilerId(c));
    GateBoilerWrite(c, source);
}

TRemoteValue NewBoiler(TCallContext& c)
{
    const TSchemeRowRef source = BoilerHouse(c, QStringLiteral("Kotel"), c.Int(1));
    QSqlQuery q = c.Db.Exec(QStringLiteral("INSERT INTO kotel_boilers (IdIstok) VALUES (?)"), {source.Id});
    const int boiler = q.lastInsertId().toInt();
    PrepareBoiler(c, source, boiler);
    return TRemoteValue(boiler);
}

TRemoteValue DeleteBoiler(TCallContext& c)
{
    const int boiler = BoilerId(c);
    c.Db.Exec(QStringLiteral("DELETE FROM kotel_boilers WHERE Id = ?"), {boiler});
    return TRemoteValue(0);
}

TRemoteValue IstokInfo(TCallContext& c)
{
    const int id = c.Int(0);
    const int network = c.Int(2);
    const TSchemeRowRef source = BoilerHouse(c, QStringLiteral("GetIstokInfo"), id);
    GateRead(c, source.Model);
    const QList<TFieldDef> sourceFields = {
        {QStringLiteral("Geo"), T::Double, 0, false}, {QStringLiteral("SoprSP"), T::Double, 0, false}};
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT s.Geo AS Geo, COALESCE(k.SoprSP, 0) AS SoprSP FROM scheme_rows s "
                                       "LEFT JOIN kotel_info k ON k.Id = s.Id WHERE s.Id = ?"),
                {id}, sourceFields)));
    const QList<TFieldDef> design = {{QStringLiteral("RashodP"), T::Double, 0, false},
        {QStringLiteral("NaporP"), T::Double, 0, false}, {QStringLiteral("NaporO"), T::Double, 0, false}};
    c.Prepare(QStringLiteral("dspUchInfo"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT RashodP, NaporP, NaporO FROM istok_networks WHERE IdIstok = ? AND "
                                       "IdNetwork = ?"),
                {id, network}, design)));

    // The pump group's record is made for a session that may write it (the write gate tells), for
    // the apply to find; the others read the defaults.
    const QString why = SourceWriteRefusal(c, source, kPumpsRule);
    if (c.ModelWriteGated && HasRegimeOn(c, id, network))
        c.Db.Exec(
            QStringLiteral("INSERT OR IGNORE INTO istok_pumps (IdIstok, IdNetwork) VALUES (?, ?)"), {id, network});
    const QStringList keys = {QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")};
    const QList<TFieldDef> fields = AllTableFields(kPumps, keys);
    TDataPacket rows = c.Db.Select(
        QStringLiteral("SELECT %1 FROM istok_pumps WHERE IdIstok = ? AND IdNetwork = ?").arg(ColumnList(fields)),
        {id, network}, fields);
    if (rows.Rows.isEmpty() && HasRegimeOn(c, id, network)) {
        // Read as the columns' defaults: one pump, nothing else given.
        TRow defaults;
        for (const TFieldDef& f : fields)
            defaults.append(f.Name == QLatin1String("Kol") ? QVariant(1)
                    : f.Type == T::WideString              ? QVariant(QString())
                                                           : QVariant(0));
        rows.Rows.append(defaults);
    }
    TPreparedProvider p;
    p.Packet = std::move(rows);
    p.Table = kPumps;
    p.KeyFields = keys;
    p.CanInsert = false;
    p.CanDelete = false;
    p.FixedFields = keys;
    p.Scope = {{QStringLiteral("IdIstok"), id}, {QStringLiteral("IdNetwork"), network}};
    p.WriteRefusal = why;
    c.Prepare(QStringLiteral("dspPotrInfo"), std::move(p));
    return {};
}

// The open of the pump group makes its record only for a session that may write it.
void PumpGroupGate(TCallContext& c)
{
    const TSchemeRowRef source = BoilerHouse(c, QStringLiteral("GetIstokInfo"), c.Int(0));
    GateWriteIfAllowed(c, source.Model, SchemTip::Kotel, TSchemeWrite::Passport, RuleWriteRefusal(c, kPumpsRule));
}

} // namespace

// The client calls these through src/passports/engine/PassportCalls.h and the boiler house
// passport's opening (src/scheme/objects/SchemCalls.h).
void RegisterKotelHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("DoQuery"), {701}, DoQueryArgs(),
        WritesModelRows(DoQueryOpenGate(SchemTip::Kotel, TSchemeWrite::Passport)), KotelPassportRows,
        QStringLiteral("a boiler house's passport: scheme row in `dspSchema` and information row in `dspPotrSystem`, "
                       "writable under \"Kot_Dat_...\""));
    const QList<TParamSpec> kotelArgs = {
        Ref(T::Int32), InOrRef(T::Int32), InEither(T::Int32, T::WideString), In(T::Int32)};
    t.Add(QStringLiteral("Kotel"), {kList}, kotelArgs, Reads(), BoilerList,
        QStringLiteral("the boilers of a boiler house in `dspSpisok`"));
    t.Add(QStringLiteral("Kotel"), {kRecord}, kotelArgs, Reads(), BoilerRecord,
        QStringLiteral("one boiler's record in `dspSpisok`, writable under \"Kot_Dat_Kotlu\""));
    t.Add(QStringLiteral("Kotel"), {kNew}, kotelArgs, WritesModelRows(NewBoilerGate), NewBoiler,
        QStringLiteral("a new boiler stored; its record in `dspSpisok`; its id"));
    t.Add(QStringLiteral("Kotel"), {kDelete}, kotelArgs, WritesModelRows(DeleteBoilerGate), DeleteBoiler,
        QStringLiteral("a boiler (its id as a number or text) deleted"));
    t.Add(QStringLiteral("GetIstokInfo"), {4},
        {Ref(T::Int32), In(T::Int32), InOrRef(T::Int32), In(T::Int32), In(T::Int32)}, WritesModelRows(PumpGroupGate),
        IstokInfo,
        QStringLiteral("a source's pump group on a network type: `dspDop` (`Geo`, `SoprSP`), `dspUchInfo` (`RashodP`, "
                       "`NaporP`, `NaporO`), `dspPotrInfo` writable under \"Kot_Dat_Nas\""));
}
