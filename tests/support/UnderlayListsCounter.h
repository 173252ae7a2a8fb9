#pragma once
// Counts how often a scheme load empties the underlay lists; registered as the one that empties
// them while it lives.

#include "platform/core/ServiceRegistry.h"
#include "scheme/arrays/SchemLoader.h"

class TUnderlayListsCounter : public IUnderlayListsClearer
{
public:
    TUnderlayListsCounter() : fRegistration(this) {}
    void ClearUnderlayLists() override { ++Cleared; }

    int Cleared = 0;

private:
    TServiceRegistration<IUnderlayListsClearer> fRegistration;
};
