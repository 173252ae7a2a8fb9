// The equipment on pipes (valves 10, regulators 11, washers 12, jumpers 13, meters 14,
// water wells 15 in scheme_rows) and the drainage objects (drop wells 101, treatment
// facilities 102):
//   (their passport data: PassportHandlers.cpp)
//   SchemViewMode(7, 2, var network, 0, ids) lists in dspSpisok ("Tip", "Id") the network
//     that drains to the treatment facility named by ids (one decimal id): every pipe of
//     that network reachable from the facility through pipe ends, and every object at their
//     ends, the facility itself left out.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

constexpr int kViewNetwork = 7;
constexpr int kDrainsToFacility = 2;

TRemoteValue DrainNetwork(TCallContext& c)
{
    return NetworkReachedFrom(c, QStringLiteral("SchemViewMode: неверный код очистного сооружения \"%1\""));
}

} // namespace

// The client calls this through src/scheme/objects/SchemCalls.h (SchemViewMode).
void RegisterEquipmentHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("SchemViewMode"), {kViewNetwork, kDrainsToFacility}, SchemViewModeArgs(), Reads(),
        DrainNetwork,
        QStringLiteral("the network draining to the treatment facility named by ids, in `dspSpisok` (`Tip`, `Id`)"));
}
