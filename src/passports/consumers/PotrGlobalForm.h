#pragma once

// The building passport of the all-networks view (TPotrGlobalForm) as a declaration of the
// passport engine: the building's address, its record, the networks it has consumers in (a
// consumer of the building made in a further network from the checklist, at once), its tenants
// with their heat loads, its meters' readings and its printed passport. It shares the heat
// consumer passport's address line, building page and tenants.

#include "passports/engine/DispReadings.h"
#include "passports/engine/PassportDecl.h"
#include "schemdefs/PassportServices.h"

enum class TPotrGlobalCtl {
    AddressEdit,
    AddressBtn,
    DelAddressSB,
    InNetworksLB,
    ArendGrid,
    Ident,
    When,
    Readings,
    Count = Readings + kReadingCount
};

const TPassportDecl& PotrGlobalFormDecl();

// The passport created with the application as owner, shown modally and read back (with the
// consumers it made in other networks).
bool ShowPotrGlobalPassport(TConsumerPassport& p);
