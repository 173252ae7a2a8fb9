// What the settings dialog reads and writes beside the user's own settings:
// the temperatures set for a network type (table network_type_params), and the
// list of its insulation coatings (the pipe materials are the pipe passport handlers').

#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QString kParams = QStringLiteral("network_type_params");
const QString kNetworksRule = QStringLiteral("Spravochnik_Networks");

// NetworkTypeParams(var network, op): op 0 prepares the type's row in dspDop
// (Caption and the five temperatures, zeros when none were set); op 1 the same
// row, writable, for the type's temperatures, made first when the type has none.
// Writing needs a session that is not read-only and full access to the
// network-type directory (the gate of op 1).
TRemoteValue NetworkTypeParams(TCallContext& c)
{
    const int network = c.Int(0);
    const int op = c.Int(1);
    if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM network_types WHERE Id = ?"), {network}).next())
        throw EHandlerError(QStringLiteral("NetworkTypeParams: нет типа сети с кодом %1").arg(network));
    QList<TFieldDef> fields = TableFields(kParams,
        {QStringLiteral("Id"), QStringLiteral("PTemp"), QStringLiteral("OTemp"), QStringLiteral("TempVoz"),
            QStringLiteral("TempHV"), QStringLiteral("TempGrunt")});
    fields.append(TFieldDef {QStringLiteral("Caption"), T::WideString, 100, false});
    if (op == 1) {
        c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO network_type_params (Id) VALUES (?)"), {network});
    }
    TPreparedProvider p;
    p.Packet = c.Db.Select(
        QStringLiteral("SELECT n.Id AS Id, COALESCE(p.PTemp, 0) AS PTemp, COALESCE(p.OTemp, 0) AS OTemp, "
                       "COALESCE(p.TempVoz, 0) AS TempVoz, COALESCE(p.TempHV, 0) AS TempHV, "
                       "COALESCE(p.TempGrunt, 0) AS TempGrunt, n.Caption AS Caption "
                       "FROM network_types n LEFT JOIN network_type_params p ON p.Id = n.Id WHERE n.Id = ?"),
        {network}, fields);
    if (op == 1) {
        p.Table = kParams;
        p.KeyFields = {QStringLiteral("Id")};
        p.CanInsert = false;
        p.CanDelete = false;
        p.FixedFields = {QStringLiteral("Id"), QStringLiteral("Caption")};
        p.Scope = {{QStringLiteral("Id"), network}};
    }
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
    c.SetRef(0, network);
    return {};
}

// Isolations(0, 0): the insulation coatings in dspSpisok.
TRemoteValue Isolations(TCallContext& c)
{
    c.RequireUser();
    if (c.Int(0) != 0 || c.Int(1) != 0)
        throw EHandlerError(QStringLiteral("Isolations: неизвестный режим %1").arg(c.Int(1)));
    const QList<TFieldDef> fields = TableFields(QStringLiteral("isolations"),
        {QStringLiteral("Id"), QStringLiteral("Koef"), QStringLiteral("K_325"), QStringLiteral("Cap")});
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT i.Id, i.Koef, i.K_325, i.Cap%1 FROM isolations i ORDER BY i.Id")
                            .arg(DirectoryExtraColumns(QStringLiteral("Isolations"), QStringLiteral("i.Id"))),
                {}, fields + DirectoryExtraFields(QStringLiteral("Isolations")))));
    return {};
}

// UchDiametrs(0, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 1): the pipe materials in dspSpisok.
TRemoteValue PipeMaterials(TCallContext& c)
{
    const QList<TFieldDef> fields =
        TableFields(QStringLiteral("pipe_materials"), {QStringLiteral("Id"), QStringLiteral("Caption")});
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT m.Id, m.Caption%1 FROM pipe_materials m ORDER BY m.Id")
                            .arg(DirectoryExtraColumns(QStringLiteral("PipeTypes"), QStringLiteral("m.Id"))),
                {}, fields + DirectoryExtraFields(QStringLiteral("PipeTypes")))));
    return {};
}

// UchDiametrs(0, var material, "", "", 0, 0, 0, 0, 0, 0, 0, 11): the diameters of the material
// in dspSpisok, smallest first.
TRemoteValue PipeDiameters(TCallContext& c)
{
    QList<TFieldDef> fields = TableFields(QStringLiteral("pipe_diameters"),
        {QStringLiteral("Id"), QStringLiteral("DiamV"), QStringLiteral("DiamU"), QStringLiteral("DiamN"),
            QStringLiteral("Stenka"), QStringLiteral("DiamIsol")});
    // The clear cross-section of the inner diameter, m2.
    fields << TFieldDef {QStringLiteral("Sechenie"), T::Double, 0, false};
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT d.Id, d.DiamV, d.DiamU, d.DiamN, d.Stenka, d.DiamIsol, "
                                       "0.785398163397448 * d.DiamV * d.DiamV / 1000000.0 AS Sechenie%1 FROM "
                                       "pipe_diameters d WHERE d.IdMater = ? ORDER BY d.DiamV, d.Id")
                            .arg(DirectoryExtraColumns(QStringLiteral("PipeDiams"), QStringLiteral("d.Id"))),
                {c.Int(1)}, fields + DirectoryExtraFields(QStringLiteral("PipeDiams")))));
    c.SetRef(1, c.Int(1));
    return {};
}

} // namespace

// The client calls these through src/shell/ServerCalls.h.
void RegisterNetworkParamsHandlers(THandlerTable& t)
{
    const QList<TParamSpec> paramsArgs = {InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("NetworkTypeParams"), {0}, paramsArgs, Reads(), NetworkTypeParams,
        QStringLiteral("op 0: a network type's temperatures in `dspDop` (`Caption`, `PTemp`, `OTemp`, `TempVoz`, "
                       "`TempHV`, `TempGrunt`)"));
    t.Add(QStringLiteral("NetworkTypeParams"), {1}, paramsArgs, WritesOutsideModels([](TCallContext& c) {
        RequireWritable(c);
        RequireAccess(c, kNetworksRule, QStringLiteral("изменение температур типа сети"));
    }),
        NetworkTypeParams,
        QStringLiteral("op 1: the same row, writable, made first when the type has none (rule "
                       "`Spravochnik_Networks`)"));
    t.Add(QStringLiteral("Isolations"), {In(T::Int32), In(T::Int32)}, Reads(), Isolations,
        QStringLiteral("the insulation coatings in `dspSpisok` (`Id`, `Koef`, `K_325`, `Cap`, `Prim`)"));
    const QList<TParamSpec> diamArgs = {InOrRef(T::Int32), InOrRef(T::Int32), In(T::WideString), In(T::WideString),
        In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("UchDiametrs"), {1}, diamArgs, Reads(), PipeMaterials,
        QStringLiteral("op 1 (last argument): the pipe materials in `dspSpisok` (`Id`, `Caption`, `MaxTemp`, `Prim`)"));
    t.Add(QStringLiteral("UchDiametrs"), {11}, diamArgs, Reads(), PipeDiameters,
        QStringLiteral("op 11 (last argument): the diameters of the material (second argument) in `dspSpisok` "
                       "(`Id`, `DiamV`, `DiamU`, `DiamN`, `Stenka`, `DiamIsol`, `Sechenie`, `Sher`)"));
}
