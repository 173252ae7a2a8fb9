// Sources (boiler houses 71, CTPs 72, pump stations 73, reservoirs 74 in scheme_rows): the
// view modes of the scheme:
//   SchemViewMode(kind, mode, var network, selector, ids) lists in dspSpisok
//     ("Tip", "Id") the objects of a view mode; groups register the (kind,
//     mode) pairs they answer. Kind 7, mode 1: the elements
//     that the source named by ids (one decimal id) feeds on the network:
//     every pipe of that network reachable from the source through pipe ends,
//     and every object at the ends of those pipes, the source itself left out.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

constexpr int kViewSourceNetwork = 7;

TRemoteValue SourceNetwork(TCallContext& c)
{
    return NetworkReachedFrom(c, QStringLiteral("SchemViewMode: неверный код источника \"%1\""));
}

} // namespace

QList<TParamSpec> SchemViewModeArgs()
{
    return {In(T::Int32), In(T::Int32), Ref(T::Int32), In(T::Int32), In(T::WideString)};
}

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery, SchemViewMode).
void RegisterSourceHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("SchemViewMode"), {kViewSourceNetwork, 1}, SchemViewModeArgs(), Reads(), SourceNetwork,
        QStringLiteral("the elements that the source named by ids feeds on the network, in `dspSpisok` (`Tip`, `Id`)"));
    // Boiler houses: KotelHandlers.cpp; CTPs: CtpHandlers.cpp; pump stations and reservoirs:
    // PassportHandlers.cpp.
}
