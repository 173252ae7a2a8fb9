// The regime of a source on one network type (table istok_networks): the
// design temperatures of its temperature schedule, the recorded actual supply
// temperature, and the break and cut-off outdoor temperatures that the client
// computes and writes back.

#include "storage/Apply.h"
#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("istok_networks");

// The fields of a source's regime that the regime window writes.
const QStringList kScheduleFields = {QStringLiteral("Tnvoz"), QStringLiteral("Tvvoz"), QStringLiteral("Tvod_p"),
    QStringLiteral("Tvod_o"), QStringLiteral("Tvod_vhod"), QStringLiteral("Tvod_ns"), QStringLiteral("Tvod_vs"),
    QStringLiteral("UseTfact"), QStringLiteral("Tfact"), QStringLiteral("Tnfact"), QStringLiteral("Tnvoz_ns"),
    QStringLiteral("Tnvoz_vs"), QStringLiteral("Veter"), QStringLiteral("TempGrunt"), QStringLiteral("KoefGrunt"),
    QStringLiteral("TempHV")};

// A source's regime records are passport data of the source: they are made and deleted by a
// session that may write the source's passport in its model. A regime kept for an id without a
// scheme row (a source not stored yet) lies in no model: the regimes' own rule governs it.
void GateSourceWrite(TCallContext& c, int istok)
{
    if (c.Session.ReadOnly())
        throw EHandlerError(kReadOnlySessionMessage);
    if (const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, istok))
        return GateWrite(c, row->Model, row->Tip, TSchemeWrite::Passport);
    if (const QString refusal = RuleWriteRefusal(c, QStringLiteral("TempRezhim")); !refusal.isEmpty())
        throw EHandlerError(refusal);
    // It writes, but no model's rows: its rule is all the gate there is.
    c.ModelWriteGated = true;
}

void NewIstokNetworkGate(TCallContext& c)
{
    const int istok = c.Int(0);
    const int network = c.Int(1);
    RequireWritable(c);
    if (istok <= 0 || network <= 0)
        throw EHandlerError(
            QStringLiteral("IstokNetworkParams: неверный источник %1 или тип сетей %2").arg(istok).arg(network));
    GateSourceWrite(c, istok);
}

// IstokNetworkParams(var source, network, op), op 1: creates the source's
// record for the network type (nothing when it exists).
TRemoteValue NewIstokNetwork(TCallContext& c)
{
    const int istok = c.Int(0);
    const int network = c.Int(1);
    c.Db.Exec(
        QStringLiteral("INSERT OR IGNORE INTO istok_networks (IdIstok, IdNetwork) VALUES (?, ?)"), {istok, network});
    return {};
}

// Op 0: every network type in dspUchastki ("Id", "Caption", "IsPresent" 1 where the source has
// a record for it, "IdBase").
TRemoteValue IstokNetworkList(TCallContext& c)
{
    const int istok = RowForRead(c, c.Int(0));
    const QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("Caption"), T::WideString, 100, false}, {QStringLiteral("IsPresent"), T::Int32, 0, false},
        {QStringLiteral("IdBase"), T::Int32, 0, false}};
    c.Prepare(QStringLiteral("dspUchastki"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT t.Id, t.Caption, CASE WHEN r.IdIstok IS NULL THEN 0 ELSE 1 END AS "
                                       "IsPresent, t.IdBase FROM network_types t LEFT JOIN istok_networks r ON "
                                       "r.IdNetwork = t.Id AND r.IdIstok = ? ORDER BY t.Id"),
                {istok}, fields)));
    return {};
}

// Op 4: the networks a CTP (or source) feeds, one read-only row each in dspUchastki in the order
// of the network types: "CapNetwork", its heads "NaporP", "NaporO", "FixRashod", "MaxRashod".
TRemoteValue IstokNetworkHeads(TCallContext& c)
{
    const int istok = RowForRead(c, c.Int(0));
    const QList<TFieldDef> fields = {{QStringLiteral("CapNetwork"), T::WideString, 100, false},
        {QStringLiteral("NaporP"), T::Double, 0, false}, {QStringLiteral("NaporO"), T::Double, 0, false},
        {QStringLiteral("FixRashod"), T::Double, 0, false}, {QStringLiteral("MaxRashod"), T::Double, 0, false}};
    c.Prepare(QStringLiteral("dspUchastki"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral(
                "SELECT t.Caption AS CapNetwork, r.NaporP, r.NaporO, r.FixRashod, r.MaxRashod FROM "
                "istok_networks r JOIN network_types t ON t.Id = r.IdNetwork WHERE r.IdIstok = ? ORDER BY t.Id"),
            {istok}, fields)));
    return {};
}

// Op 5: the networks a source feeds, one read-only row each in dspUchastki in the order of the
// network types: "CapNetwork", the kind of network "TipSeteiCap", the heads and flows with the
// flags that put them to use, the make-up, the network type's base "IdBase" and the design
// temperatures "Tvod_p", "Tvod_o", "Tvod_ns".
TRemoteValue IstokNetworkSheet(TCallContext& c)
{
    const int istok = RowForRead(c, c.Int(0));
    QList<TFieldDef> fields = {{QStringLiteral("CapNetwork"), T::WideString, 100, false},
        {QStringLiteral("TipSeteiCap"), T::WideString, 100, false}, {QStringLiteral("IdBase"), T::Int32, 0, false}};
    for (const char* flag : {"UseNaporP", "UseNaporO", "UseFixRashod", "UseFixPodpitka"})
        fields.append({QString::fromLatin1(flag), T::Bool16, 0, false});
    for (const char* value :
        {"NaporP", "NaporO", "FixRashod", "MaxRashod", "FixPodpitka", "MaxPodpitka", "Tvod_p", "Tvod_o", "Tvod_ns"})
        fields.append({QString::fromLatin1(value), T::Double, 0, false});
    QStringList columns;
    for (int i = 3; i < fields.size(); ++i)
        columns << QStringLiteral("r.") + fields[i].Name;
    c.Prepare(QStringLiteral("dspUchastki"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT t.Caption AS CapNetwork, COALESCE(k.Cap, '') AS TipSeteiCap, t.IdBase, %1 FROM "
                           "istok_networks r JOIN network_types t ON t.Id = r.IdNetwork LEFT JOIN directories k ON "
                           "k.Kind = 'TipSetei' AND k.Id = r.TipSetei WHERE r.IdIstok = ? ORDER BY t.Id")
                .arg(columns.join(QStringLiteral(", "))),
            {istok}, fields)));
    return {};
}

// Op 3: the source's record for the network type deleted.
TRemoteValue DeleteIstokNetwork(TCallContext& c)
{
    const int istok = c.Int(0);
    c.Db.Exec(QStringLiteral("DELETE FROM istok_networks WHERE IdIstok = ? AND IdNetwork = ?"), {istok, c.Int(1)});
    return {};
}

// Op 2: prepares that record in dspUchastki, writable in place: apply may
// change its values but neither its keys nor any other record.
TRemoteValue IstokNetworkRow(TCallContext& c)
{
    const int istok = c.Int(0);
    const int network = c.Int(1);
    const QStringList keys = {QStringLiteral("IdIstok"), QStringLiteral("IdNetwork")};
    TPreparedProvider p;
    const QList<TFieldDef> fields = AllTableFields(kTable, keys);
    p.Packet = c.Db.Select(
        QStringLiteral("SELECT %1 FROM istok_networks WHERE IdIstok = ? AND IdNetwork = ?").arg(ColumnList(fields)),
        {istok, network}, fields);
    p.Table = kTable;
    p.KeyFields = keys;
    p.CanInsert = false;
    p.CanDelete = false;
    p.FixedFields = keys;
    p.Scope = {{QStringLiteral("IdIstok"), istok}, {QStringLiteral("IdNetwork"), network}};
    // The regime is changed in a writable session only: the temperature schedule, the actual
    // temperature and the environment of the heat-loss calculation (the regime window's fields)
    // with full access to "TempRezhim", the rest (the heads and flows window's) with full access to
    // the source's head and flow rule ("Dat_CTP_Napor" of a CTP, "Kot_Dat_Ras" of the other
    // sources).
    const std::optional<TSchemeRowRef> source = FindSchemeRow(c.Db, istok);
    const QString headRule =
        source && source->Tip == SchemTip::CTP ? QStringLiteral("Dat_CTP_Napor") : QStringLiteral("Kot_Dat_Ras");
    const int role = c.Session.RoleId();
    QStringList heads;
    for (const TFieldDef& f : fields)
        if (!keys.contains(f.Name) && !kScheduleFields.contains(f.Name))
            heads << f.Name;
    FixFieldsOfRule(c, p, QStringLiteral("TempRezhim"), kScheduleFields);
    FixFieldsOfRule(c, p, headRule, heads);
    // The regime is the source's data in its model: a model closed to the role, or a base object
    // the user may not change, keeps it as it is.
    QString refusal;
    if (source) {
        p.Model = source->Model;
        refusal = WriteRefusal(c, source->Model, source->Tip, TSchemeWrite::SourceColumn);
    }
    if (refusal.isEmpty() && c.Session.ReadOnly())
        refusal = kReadOnlySessionMessage;
    if (refusal.isEmpty() && RoleAccess(c.Db, role, QStringLiteral("TempRezhim")) != 2 &&
        RoleAccess(c.Db, role, headRule) != 2)
        refusal = QStringLiteral("Нет прав на изменение режима источника (TempRezhim, %1)").arg(headRule);
    p.WriteRefusal = refusal;
    c.Prepare(QStringLiteral("dspUchastki"), std::move(p));
    return {};
}

} // namespace

// The client calls these through src/shell/ServerCalls.h (the regime's row).
void RegisterRegimeHandlers(THandlerTable& t)
{
    // Callers pass the network by value or by reference alike.
    const QList<TParamSpec> istokArgs = {Ref(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("IstokNetworkParams"), {0}, istokArgs, Reads(), IstokNetworkList,
        QStringLiteral("every network type in `dspUchastki`, marked where the source has a regime"));
    t.Add(QStringLiteral("IstokNetworkParams"), {3}, istokArgs,
        WritesModelRows([](TCallContext& c) { GateSourceWrite(c, c.Int(0)); }), DeleteIstokNetwork,
        QStringLiteral("deletes a source's regime on a network type"));
    t.Add(QStringLiteral("IstokNetworkParams"), {1}, istokArgs, WritesModelRows(NewIstokNetworkGate), NewIstokNetwork,
        QStringLiteral("creates a source's regime on a network type"));
    t.Add(QStringLiteral("IstokNetworkParams"), {4}, istokArgs, Reads(), IstokNetworkHeads,
        QStringLiteral("the networks a CTP feeds with their heads and flows in `dspUchastki`, read only"));
    t.Add(QStringLiteral("IstokNetworkParams"), {5}, istokArgs, Reads(), IstokNetworkSheet,
        QStringLiteral("the networks a source feeds with their heads, flows, make-up and schedule in `dspUchastki`, "
                       "read only"));
    t.Add(QStringLiteral("IstokNetworkParams"), {2}, istokArgs, Reads(), IstokNetworkRow,
        QStringLiteral("a source's regime on a network type in `dspUchastki`, writable in place"));
    // The usage counter of the client's commands: nothing is kept.
    t.Add(
        QStringLiteral("AddToStatTable"), {In(T::Int32)}, Reads(),
        [](TCallContext& c) -> TRemoteValue {
            c.RequireUser();
            return 0;
        },
        QStringLiteral("a use of a command (2300 the temperature regime); counted nowhere"));
}
