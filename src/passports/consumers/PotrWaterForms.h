#pragma once

// The consumer passports of the water networks as declarations of the passport engine: the
// water-network consumer (TPotrHydroForm) with the check box that creates and deletes its
// cold-water system on the server at once and the booster pump of that system, and the
// wastewater building (TPotrDrainForm) with its discharge flow and outlet depth, whose system
// the opening creates when it is missing. Both share the heat consumer passport's address line,
// building page and tenants, attempt every write on OK, report each refusal and close with mrOk.

#include "passports/engine/PassportDecl.h"
#include "schemdefs/PassportServices.h"

// The handles of the water consumer passport's controls that its hooks reach.
enum class TPotrHydroCtl {
    AddressEdit,
    AddressBtn,
    DelAddressSB,
    SetHVSpotrCB,
    Rashod, // DBEdit1
    Napor, // DBEdit6
    Sopr, // DBEdit7
    Kol, // DBEdit8
    Schem, // SchemCBox
    IsDopNapor, // DBCheckBox2
    DopNapor, // DBEdit13
    ArendGrid,
    Count
};

// The handles of the wastewater building passport's controls that its hooks reach.
enum class TPotrDrainCtl { AddressEdit, AddressBtn, DelAddressSB, Rashod, Glubina, ArendGrid, Count };

const TPassportDecl& PotrHydroFormDecl();
const TPassportDecl& PotrDrainFormDecl();

// The passports created with the application as owner, shown modally and read back.
bool ShowPotrHydroPassport(TConsumerPassport& p);
bool ShowPotrDrainPassport(TConsumerPassport& p);
