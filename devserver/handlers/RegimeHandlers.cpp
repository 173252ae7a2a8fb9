// The regime of a source on one network type (table istok_networks): the
// design temperatures of its temperature schedule, the recorded actual supply
// temperature, and the break and cut-off outdoor temperatures that the client
// computes and writes back.

#include "storage/Apply.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kTable = QStringLiteral("istok_networks");

// IstokNetworkParams(var source, network, op), op 1: creates the source's
// record for the network type (nothing when it exists).
TRemoteValue NewIstokNetwork(TCallContext& c)
{
    const int istok = c.Int(0);
    const int network = c.Int(1);
    if (c.Session.ReadOnly())
        throw EHandlerError(kReadOnlySessionMessage);
    if (istok <= 0 || network <= 0)
        throw EHandlerError(
            QStringLiteral("IstokNetworkParams: неверный источник %1 или тип сетей %2").arg(istok).arg(network));
    c.Db.Exec(
        QStringLiteral("INSERT OR IGNORE INTO istok_networks (IdIstok, IdNetwork) VALUES (?, ?)"), {istok, network});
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
    // The regime is changed with full access to "TempRezhim" in a writable session only.
    if (c.Session.ReadOnly())
        p.WriteRefusal = kReadOnlySessionMessage;
    else if (RoleAccess(c.Db, c.Session.RoleId(), QStringLiteral("TempRezhim")) != 2)
        p.WriteRefusal = QStringLiteral("Нет прав на изменение температурного режима (TempRezhim)");
    c.Prepare(QStringLiteral("dspUchastki"), std::move(p));
    return {};
}

} // namespace

// The client calls these through src/shell/ServerCalls.h (the regime's row).
void RegisterRegimeHandlers(THandlerTable& t)
{
    // Callers pass the network by value or by reference alike.
    const QList<TParamSpec> istokArgs = {Ref(T::Int32), InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("IstokNetworkParams"), {1}, istokArgs, NewIstokNetwork,
        QStringLiteral("creates a source's regime on a network type"));
    t.Add(QStringLiteral("IstokNetworkParams"), {2}, istokArgs, IstokNetworkRow,
        QStringLiteral("a source's regime on a network type in `dspUchastki`, writable in place"));
    // The usage counter of the client's commands: nothing is kept.
    t.Add(
        QStringLiteral("AddToStatTable"), {In(T::Int32)},
        [](TCallContext& c) -> TRemoteValue {
            c.RequireUser();
            return 0;
        },
        QStringLiteral("a use of a command (2300 the temperature regime); counted nowhere"));
}
