// The equipment on pipes (valves 10, regulators 11, washers 12, jumpers 13, meters 14,
// water wells 15 in scheme_rows) and the drainage objects (drop wells 101, treatment
// facilities 102):
//   DoQuery(var Id, var model, var contour, 0, passport code) prepares the element's
//     passport data: its scheme row in dspSchema (the row of that id, kind and model,
//     editable), and its passport data (table equip_params, made on the first request) as
//     the information part in dspPotrInfo (dspUchInfo for the treatment facility) and the
//     hydraulic part in dspUchastki. An id of another kind or model has no rows at all.
//     Codes: 110 + (kind - 10) for the equipment, 1101 the drop well, 1102 the facility.
//   SchemViewMode(7, 2, var network, 0, ids) lists in dspSpisok ("Tip", "Id") the network
//     that drains to the treatment facility named by ids (one decimal id): every pipe of
//     that network reachable from the facility through pipe ends, and every object at their
//     ends, the facility itself left out.

#include "Gate.h"
#include "Handlers.h"
#include "Models.h"
#include "Session.h"
#include "Storage.h"

namespace {

constexpr int kViewNetwork = 7;
constexpr int kDrainsToFacility = 2;

// One row of equip_params with the given columns, editable but neither added nor deleted.
TPreparedProvider ParamsProvider(TCallContext& c, int id, const QStringList& columns) {
  const QString table = QStringLiteral("equip_params");
  const QString key = QStringLiteral("IdElem");
  TPreparedProvider p = EditOnlyRow(ElementRowOrDefaults(c.Db, table, TableFields(table, columns, {key}), key, id),
                                    table, key, {key});
  p.Scope = {{key, id}};
  return p;
}

THandlerFn PassportRows(int tip, const QString& infoProvider) {
  return [tip, infoProvider](TCallContext& c) -> TRemoteValue {
    const int id = c.Int(0);
    const int model = ModelForRead(c, c.Int(1));
    TDataPacket row = SchemeRowOf(c, id, tip, model);
    const bool found = !row.Rows.isEmpty();
    TPreparedProvider scheme = EditOnlyRow(std::move(row), QStringLiteral("scheme_rows"), QStringLiteral("Id"),
                                           {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("Tip")});
    scheme.Scope = {{QStringLiteral("Tip"), tip}};
    GateProvider(c, scheme, model, tip, TSchemeWrite::Passport);
    c.Prepare(QStringLiteral("dspSchema"), std::move(scheme));

    // Only an element of the model has passport data; its row is made for a
    // session that may write it, for the apply to find.
    const int elem = found ? id : 0;
    if (found && MayWrite(c, model, tip, TSchemeWrite::Passport))
      c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO equip_params (IdElem) VALUES (?)"), {id});
    TPreparedProvider info = ParamsProvider(c, elem, {QStringLiteral("IdElem"), QStringLiteral("Note")});
    GateProvider(c, info, model, tip, TSchemeWrite::Passport);
    c.Prepare(infoProvider, std::move(info));
    TPreparedProvider hydraulic = ParamsProvider(
        c, elem,
        {QStringLiteral("IdElem"), QStringLiteral("DiamSh"), QStringLiteral("FixNaporP"), QStringLiteral("FixNaporO")});
    GateProvider(c, hydraulic, model, tip, TSchemeWrite::Passport);
    c.Prepare(QStringLiteral("dspUchastki"), std::move(hydraulic));
    return {};
  };
}

TRemoteValue DrainNetwork(TCallContext& c) {
  return NetworkReachedFrom(c, QStringLiteral("SchemViewMode: неверный код очистного сооружения \"%1\""));
}

}  // namespace

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, SchemViewMode).
void RegisterEquipmentHandlers(THandlerTable& t) {
  static const char* const kKinds[] = {"a valve", "a regulator", "a washer", "a jumper", "a meter", "a water well"};
  for (int tip = 10; tip <= 15; ++tip)
    t.Add(QStringLiteral("DoQuery"), {100 + tip}, DoQueryArgs(), PassportRows(tip, QStringLiteral("dspPotrInfo")),
          QStringLiteral("%1's passport: scheme row in `dspSchema`, `equip_params` in `dspPotrInfo` and `dspUchastki`")
              .arg(QString::fromLatin1(kKinds[tip - 10])));
  t.Add(QStringLiteral("DoQuery"), {1101}, DoQueryArgs(), PassportRows(101, QStringLiteral("dspPotrInfo")),
        QStringLiteral("a drop well's passport: scheme row in `dspSchema`, `equip_params` in `dspPotrInfo` and `dspUchastki`"));
  t.Add(QStringLiteral("DoQuery"), {1102}, DoQueryArgs(), PassportRows(102, QStringLiteral("dspUchInfo")),
        QStringLiteral("a treatment facility's passport: scheme row in `dspSchema`, `equip_params` in `dspUchInfo` and "
                       "`dspUchastki`"));
  t.Add(QStringLiteral("SchemViewMode"), {kViewNetwork, kDrainsToFacility}, SchemViewModeArgs(), DrainNetwork,
        QStringLiteral("the network draining to the treatment facility named by ids, in `dspSpisok` (`Tip`, `Id`)"));
}
