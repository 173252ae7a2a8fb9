/*
 * Gives the registrar the addresses of the services built on the object arrays; the underlay
 * clearer is a thin adapter over a free function.
 */
#include "scheme/arrays/ArraysRegistration.h"

#include "scheme/arrays/DataToolsArrays.h"
#include "scheme/arrays/LayerMove.h"
#include "scheme/arrays/SchemArraysService.h"
#include "scheme/arrays/SchemLoadService.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/objects/BgndLists.h"
#include "shell/WindowRegistry.h"

namespace {

class TUnderlayListsClearer : public IUnderlayListsClearer
{
public:
    // The leading :: reaches the free function; without it the method would call itself endlessly.
    void ClearUnderlayLists() override { ::ClearUnderlayLists(); }
};

} // namespace

void RegisterSchemArrays(TRegistrar& r)
{
    // Static, because the registrar gets only its address.
    static TUnderlayListsClearer underlayLists;
    r.Service<ISchemLoadService>(&SchemLoadServiceInstance());
    r.Service<ISchemArrays>(&SchemArraysServiceInstance());
    r.Service<ILayerMoveService>(&LayerMoveServiceInstance());
    r.Service<IDataToolsService>(&ArraysDataToolsInstance());
    r.Service<IUnderlayListsClearer>(&underlayLists);
}
