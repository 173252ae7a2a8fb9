// Consumers and their buildings:
//   DoQuery(var Id, var model, contour, 0, 201) prepares the consumer's passport data: its
//     scheme row in dspSchema and dspPotrInfo, its systems (potr_systems) in dspPotrSystem; no
//     rows when the id is not a consumer of the model.
//   Streets(0, 1, ...) lists the streets (PassportHandlers.cpp); Streets(0, 6, var IdAddress, '', '') prepares the
//   address record in dspDop ("ShortCap",
//     "Cap", "Number", "Block", "Structure").
//   CopyElement(Id, var model, var old network, var new network, var contour, options, 1)
//     copies a consumer of the model (with its systems when the options say
//     "withSystems=1") into the new network (its own when 0 or below) and the contour (its own
//     when 0 or below); the copy's row goes to dspSchema and its id is the answer. Options are
//     exactly "withSystems=N, BaseOld=N, BaseNew=N".
//   BuildingInfo(var Id, plot, '', 6) assigns the building to a plot (ToolHandlers.cpp);
//   BuildingInfo(var IdAddress, 0, '', 3) lists the network types with the building's consumers
//     in each; BuildingInfo(Id, network, 'IdAddress', 4) makes the building's consumer in a
//     network (a copy of the consumer Id), 0 when none was made;
//   BuildingInfo(var Id, 0, '', 5) makes the consumer's heirs: a copy of the consumer in every
//     network type where the building has none yet; their ids go to dspBuilding ("Id").
// With --test-hooks also Test_AddAddress and Test_AddPotrSystem, to set up addresses and
// systems that only the passports (not the scheme) write.

#include "storage/Apply.h"
#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QRegularExpression>

namespace {

using T = TValueType;

constexpr int kTipPotreb = 1;
constexpr int kCopyConsumer = 1;
constexpr int kStreetsAddress = 6;
constexpr int kBuildingHeirs = 5;

QList<TFieldDef> SchemeFields()
{
    return AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
}

TDataPacket ConsumerRow(TCallContext& c, int id, int model)
{
    return SchemeRowOf(c, id, kTipPotreb, model);
}

// The consumer's passport rows: its scheme row and its input row ("IdAddr" is the building's
// address) are passport data, written under the gate's "Dat_Potr..." rules, confined to the
// consumer of the model.
TRemoteValue PassportRows(TCallContext& c)
{
    const int id = c.Int(0);
    const int model = ModelForRead(c, c.Int(1));
    TDataPacket row = ConsumerRow(c, id, model);
    const bool found = !row.Rows.isEmpty();
    if (found)
        c.Caller.SetPassportObject(id);
    const QStringList fixed = {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("Tip"),
        QStringLiteral("IdNetwork"), QStringLiteral("IdKontur"), QStringLiteral("IdLayer")};
    TPreparedProvider scheme = EditOnlyRow(std::move(row), QStringLiteral("scheme_rows"), QStringLiteral("Id"), fixed);
    scheme.Scope = {{QStringLiteral("Tip"), kTipPotreb}};
    GateProvider(c, scheme, model, kTipPotreb, TSchemeWrite::Passport, id);
    c.Prepare(QStringLiteral("dspSchema"), std::move(scheme));

    QList<TFieldDef> infoFields = TableFields(QStringLiteral("scheme_rows"),
        {QStringLiteral("Id"), QStringLiteral("AbonNumber"), QStringLiteral("VvodNumber"), QStringLiteral("Etazh"),
            QStringLiteral("Visota"), QStringLiteral("DopInfo"), QStringLiteral("NeedCheck"),
            QStringLiteral("CheckInfo"), QStringLiteral("ShortCap"), QStringLiteral("Cap"), QStringLiteral("Number"),
            QStringLiteral("Block"), QStringLiteral("Structure")},
        {QStringLiteral("Id")});
    const QString select = ColumnList(infoFields);
    infoFields.append(TFieldDef {QStringLiteral("IdAddr"), T::Int32, 0, false});
    TPreparedProvider info = EditOnlyRow(
        c.Db.Select(
            QStringLiteral("SELECT %1, IdAddress AS IdAddr FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?")
                .arg(select),
            {found ? id : 0, kTipPotreb, model}, infoFields),
        QStringLiteral("scheme_rows"), QStringLiteral("Id"), fixed);
    info.ColumnOf.insert(QStringLiteral("IdAddr"), QStringLiteral("IdAddress"));
    info.Scope = {{QStringLiteral("Tip"), kTipPotreb}};
    GateProvider(c, info, model, kTipPotreb, TSchemeWrite::Passport, id);
    c.Prepare(QStringLiteral("dspPotrInfo"), std::move(info));

    const QList<TFieldDef> sys = TableFields(QStringLiteral("potr_systems"),
        {QStringLiteral("Id"), QStringLiteral("IdPotr"), QStringLiteral("SysType"), QStringLiteral("Caption")},
        {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspPotrSystem"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT Id, IdPotr, SysType, Caption FROM potr_systems WHERE IdPotr = ? ORDER BY Id"),
            {found ? id : 0}, sys)));
    return {};
}

TRemoteValue Streets(TCallContext& c)
{
    c.RequireUser();
    const int op = c.Int(1);
    if (op == 1)
        return StreetList(c);
    if (op != kStreetsAddress)
        throw EHandlerError(QStringLiteral("Streets: неизвестная операция %1").arg(op));
    const QList<TFieldDef> fields = TableFields(QStringLiteral("addresses"),
        {QStringLiteral("Id"), QStringLiteral("ShortCap"), QStringLiteral("Cap"), QStringLiteral("Number"),
            QStringLiteral("Block"), QStringLiteral("Structure")},
        {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT Id, ShortCap, Cap, Number, Block, Structure FROM addresses WHERE Id = ?"),
            {c.Int(2)}, fields)));
    return {};
}

// A new row copied from a consumer's, with the network and contour given (0 or below keeps
// the consumer's own); the systems are copied along when asked.
int CopyConsumer(TCallContext& c, int id, int network, int kontur, bool withSystems)
{
    const QString cols = ColumnListWithout(SchemeFields(), QStringLiteral("Id"));
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("INSERT INTO scheme_rows (%1) SELECT %1 FROM scheme_rows WHERE Id = ?").arg(cols), {id});
    const int copy = q.lastInsertId().toInt();
    if (copy <= 0)
        throw EHandlerError(QStringLiteral("CopyElement: копия не создана"));
    if (network > 0)
        c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET IdNetwork = ? WHERE Id = ?"), {network, copy});
    if (kontur > 0)
        c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET IdKontur = ? WHERE Id = ?"), {kontur, copy});
    if (withSystems)
        c.Db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption) "
                                 "SELECT ?, SysType, Caption FROM potr_systems WHERE IdPotr = ? ORDER BY Id"),
            {copy, id});
    return copy;
}

TRemoteValue CopyElement(TCallContext& c)
{
    if (IsPasteOptions(c.Str(5)))
        return PasteElement(c);
    const int id = c.Int(0);
    const int model = c.Int(1);
    static const QRegularExpression kOptions(
        QStringLiteral("^withSystems=([01]), BaseOld=(-?[0-9]{1,2}), BaseNew=(-?[0-9]{1,2})$"));
    const QRegularExpressionMatch m = kOptions.match(c.Str(5));
    if (!m.hasMatch())
        throw EHandlerError(QStringLiteral("CopyElement: неверные параметры копирования"));
    const bool withSystems = m.captured(1) == QLatin1String("1");

    const int copy = InTransaction(c.Db, [&] {
        if (ConsumerRow(c, id, model).Rows.isEmpty())
            throw EHandlerError(QStringLiteral("CopyElement: потребитель %1 не найден").arg(id));
        return CopyConsumer(c, id, c.Int(3), c.Int(4), withSystems);
    });
    c.Prepare(QStringLiteral("dspSchema"), TPreparedProvider::ReadOnly(ConsumerRow(c, copy, model)));
    return TRemoteValue(copy);
}

// The consumer whose copies a building's call makes, of that id; nothing for another id.
std::optional<TSchemeRowRef> BuildingConsumerRow(TCallContext& c)
{
    const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, c.Int(0));
    if (!row || row->Tip != kTipPotreb)
        return std::nullopt;
    return row;
}

// The heirs are new objects of the consumer's model: the scheme editor's work.
void BuildingHeirsGate(TCallContext& c)
{
    RequireWritable(c);
    const std::optional<TSchemeRowRef> row = BuildingConsumerRow(c);
    if (!row)
        throw EHandlerError(QStringLiteral("BuildingInfo: потребитель %1 не найден").arg(c.Int(0)));
    GateWrite(c, row->Model, kTipPotreb, TSchemeWrite::Editor);
}

TRemoteValue BuildingInfo(TCallContext& c)
{
    const int id = c.Int(0);
    const QList<TFieldDef> idField = {TFieldDef {QStringLiteral("Id"), T::Int32, 0, true}};
    TDataPacket made;
    made.Fields = idField;
    InTransaction(c.Db, [&] {
        QSqlQuery src =
            c.Db.Exec(QStringLiteral("SELECT IdObject, IdNetwork, IdAddress FROM scheme_rows WHERE Id = ? AND Tip = ?"),
                {id, kTipPotreb});
        if (!src.next())
            throw EHandlerError(QStringLiteral("BuildingInfo: потребитель %1 не найден").arg(id));
        const int model = src.value(0).toInt();
        const int network = src.value(1).toInt();
        const int address = src.value(2).toInt();
        // Network types where the building has no consumer yet: the consumer's own network and,
        // for a building with an address, the networks of its other consumers are left out.
        QSqlQuery nets = c.Db.Exec(
            QStringLiteral("SELECT n.Id FROM network_types n WHERE n.Id <> ? AND NOT (? > 0 AND EXISTS ("
                           "SELECT 1 FROM scheme_rows r WHERE r.Tip = ? AND r.IdObject = ? AND r.IdAddress = ? "
                           "AND r.IdNetwork = n.Id)) ORDER BY n.Id"),
            {network, address, kTipPotreb, model, address});
        QList<int> targets;
        while (nets.next())
            targets << nets.value(0).toInt();
        for (int net : targets)
            made.Rows.append(TRow {QVariant(CopyConsumer(c, id, net, 0, false))});
        return 0;
    });
    c.Prepare(QStringLiteral("dspBuilding"), TPreparedProvider::ReadOnly(std::move(made)));
    return {};
}

// BuildingInfo(var IdAddress, 0, '', 3): the network types with how many consumers the building
// at the address has in each in the session's model ("Id", "Caption", "cCount"), in dspBuilding.
TRemoteValue BuildingNetworks(TCallContext& c)
{
    const int model = SessionModel(c);
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("Caption"), T::WideString, 0, false}, {QStringLiteral("cCount"), T::Int32, 0, false}};
    c.Prepare(QStringLiteral("dspBuilding"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT n.Id, n.Caption, (SELECT COUNT(*) FROM scheme_rows r WHERE r.Tip = ? AND "
                           "r.IdObject = ? AND r.IdAddress = ? AND r.IdNetwork = n.Id) AS cCount FROM network_types n "
                           "ORDER BY n.Id"),
            {kTipPotreb, model, c.Int(0)}, fields)));
    return {};
}

// BuildingInfo(Id, network, 'IdAddress', 4): a consumer of the building with that address made
// in the network, a copy of the consumer Id; its id, 0 when none was made (no such consumer,
// network or address, or the session may not create objects in the model: the gate's word).
void BuildingConsumerGate(TCallContext& c)
{
    GateWriteIfAllowed(c, BuildingConsumerRow(c), TSchemeWrite::Editor);
}

TRemoteValue BuildingConsumer(TCallContext& c)
{
    const int id = c.Int(0);
    const int network = c.Int(1);
    bool ok = false;
    const int address = c.Str(2).trimmed().toInt(&ok);
    if (!ok || address <= 0 || !c.ModelWriteGated)
        return TRemoteValue(0);
    QSqlQuery net = c.Db.Exec(QStringLiteral("SELECT 1 FROM network_types WHERE Id = ?"), {network});
    QSqlQuery addr = c.Db.Exec(QStringLiteral("SELECT 1 FROM addresses WHERE Id = ?"), {address});
    if (!net.next() || !addr.next())
        return TRemoteValue(0);
    int made = 0;
    InTransaction(c.Db, [&] {
        made = CopyConsumer(c, id, network, 0, false);
        c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET IdAddress = ? WHERE Id = ?"), {address, made});
        return 0;
    });
    return TRemoteValue(made);
}

// An empty text arrives as a null string, which SQL would take as NULL.
QString Text(const TCallContext& c, int i)
{
    const QString s = c.Str(i);
    return s.isNull() ? QStringLiteral("") : s;
}

// Test_AddAddress(ShortCap, Cap, Number, Block, Structure): a new address; its id.
TRemoteValue AddAddress(TCallContext& c)
{
    QSqlQuery q = c.Db.Exec(
        QStringLiteral("INSERT INTO addresses (ShortCap, Cap, Number, Block, Structure) VALUES (?, ?, ?, ?, ?)"),
        {Text(c, 0), Text(c, 1), Text(c, 2), Text(c, 3), Text(c, 4)});
    return TRemoteValue(q.lastInsertId().toInt());
}

// Test_AddPotrSystem(IdPotr, SysType, Caption): a new system of a consumer; its id.
TRemoteValue AddPotrSystem(TCallContext& c)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption) VALUES (?, ?, ?)"),
        {c.Int(0), c.Int(1), Text(c, 2)});
    return TRemoteValue(q.lastInsertId().toInt());
}

} // namespace

void RegisterPotrebTestHooks(THandlerTable& t)
{
    t.Add(QStringLiteral("Test_AddAddress"),
        {In(T::WideString), In(T::WideString), In(T::WideString), In(T::WideString), In(T::WideString)}, ForTests(),
        AddAddress, QStringLiteral("(ShortCap, Cap, Number, Block, Structure) a new address record; its id"));
    t.Add(QStringLiteral("Test_AddPotrSystem"), {In(T::Int32), In(T::Int32), In(T::WideString)}, ForTests(),
        AddPotrSystem, QStringLiteral("(IdPotr, SysType, Caption) a new system of a consumer; its id"));
}

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, CopyElement,
// BuildingInfo, AddressRecord).
void RegisterPotrebHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("DoQuery"), {201}, DoQueryArgs(), Reads(), PassportRows,
        QStringLiteral(
            "a consumer's passport: scheme row in `dspSchema` and `dspPotrInfo`, its systems in `dspPotrSystem`"));
    t.Add(QStringLiteral("Streets"),
        {InOrRef(T::Int32), In(T::Int32), InOrRef(T::Int32), In(T::WideString), In(T::WideString)}, Reads(), Streets,
        QStringLiteral("op 1: the streets of a city (first argument, all when 0) holding a text (fourth) in `dspDop` "
                       "(`Id`, `Cap`, `ShortCap`, `Name`); op 6: an address record in `dspDop` (`ShortCap`, `Cap`, "
                       "`Number`, `Block`, `Structure`)"));
    t.Add(QStringLiteral("CopyElement"), {kCopyConsumer}, CopyElementArgs(), WritesModelRows(CopyElementGate),
        CopyElement,
        QStringLiteral("a consumer copied (with its systems on \"withSystems=1\") into another network and contour; "
                       "its row in `dspSchema`, its id the answer"));
    t.Add(QStringLiteral("BuildingInfo"), {kBuildingHeirs},
        {Ref(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32)}, WritesModelRows(BuildingHeirsGate),
        BuildingInfo,
        QStringLiteral("op 5: the consumer's heirs in the network types that have none yet, in `dspBuilding` (`Id`)"));
    t.Add(QStringLiteral("BuildingInfo"), {3}, {InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32)},
        Reads(), BuildingNetworks,
        QStringLiteral("op 3: the network types with the building's consumers in each (`Id`, `Caption`, `cCount`) in "
                       "`dspBuilding`"));
    t.Add(QStringLiteral("BuildingInfo"), {4}, {InOrRef(T::Int32), In(T::Int32), In(T::WideString), In(T::Int32)},
        WritesModelRows(BuildingConsumerGate), BuildingConsumer,
        QStringLiteral("op 4: a consumer of the building with the address (third, as text) made in the network "
                       "(second) as a copy of the consumer; its id, 0 when none was made"));
}
