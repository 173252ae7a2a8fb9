#pragma once

// The consumer passport of heat networks (TPotrForm) as a declaration of the passport engine:
// the consumer's input and scheme rows, its building's address, building record and tenants,
// the installed heat-use systems, the dispatcher readings and the images. It attempts every
// write on OK, reports each refusal and closes with mrOk all the same.

#include "passports/engine/DispReadings.h"
#include "passports/engine/PassportDecl.h"
#include "schemdefs/PassportServices.h"

class QRegion;
class QSize;
class TPassportForm;

// The handles of the passport's controls that its hooks reach.
enum class TPotrCtl {
    AddressEdit,
    AddressBtn,
    DelAddressSB,
    AbonNumber,
    Vvod,
    OtopCBox,
    GVSCBox,
    CheckBox6,
    CheckBox7,
    ArendGrid,
    Ident,
    When,
    Readings,
    Count = Readings + kReadingCount
};

inline const QString kBuildingPage = QStringLiteral("Строение");
inline const QString kTenantsPage = QStringLiteral("Арендаторы");

const TPassportDecl& PotrFormDecl();
// What the printed consumer passports (heat, all networks) declare alike: the caption, the bottom
// buttons and print, the caption buttons above the pages, OK closing with mrOk whatever was
// refused, Cancel dropping the input and scheme rows.
TPassportDecl PrintedConsumerDecl(const QString& key, const QString& firstPage);

// The building's address of an open passport (below 1: none), and its setter, which shows the
// address and loads or hides the building pages. The CTP passport shares them: its building page
// is the consumer's, under the rule its declaration gives the page's controls.
int IdAddress(const TPassportForm& f);
void SetIdAddress(TPassportForm& f, int value);
// The building page's controls (the purpose, owner and plot lists with their directory buttons,
// the building's texts) under the rule.
QList<TControlDecl> BuildingPageControls(const QString& rule);
// The address line above the pages with its pick and clear buttons (under the rule), at the
// handles given (-1: none). With `clickPicks` a click on the address text of a building without
// an address opens the picker as the pick button does.
QList<TControlDecl> AddressControls(
    const QString& rule, int editHandle, int pickHandle, int clearHandle, bool clickPicks = true);
// A write step whose refusal is reported and the next steps still run; its own action where
// given.
TWriteStep ReportingStep(TPassSet set, const QString& refused, std::function<bool(TPassportForm&)> action = {});
// The building record of the address written from the page; true when the server took it.
bool SaveBuilding(TPassportForm& f);
// The tenants grid filled again from the server.
void FillArendGrid(TPassportForm& f);
// The level of the building and tenants pages: their rule's, at most 1 in a variant.
int BuildingLevel(const TPassportForm& f);
// The tenants page: its buttons under the rule and its grid (at the handle) with the captions.
QList<TControlDecl> TenantControls(const QString& rule, const QStringList& columns, int gridHandle);
// The tenants' load columns of the form show the stored values unconverted (the water passports'
// flows).
void SetRawTenantLoads(TPassportForm& f);
// OK's first step of the consumer passports: the input row with the address, written by itself
// so that the address the server holds is known whatever it answered; true when it was taken.
bool WriteConsumerInput(TPassportForm& f);
// The address the server holds for the passport's building (what the opener reads back), and
// the first showing's address: the input row's, shown with its pages.
int StoredIdAddress(const TPassportForm& f);
void ShowStoredAddress(TPassportForm& f);
// What a passport (by its key) does beyond SetIdAddress each time that shows an address or none.
void SetAddressShownHook(const QString& key, std::function<void(TPassportForm&, int)> hook);
// The tenants grid's captions with the loads in the heat unit given.
QStringList TenantColumns(const QString& unit);

// The window region of the consumer passport at a size.
QRegion PotrFormRegion(const QSize& size);

// The passport created with the application as owner, shown modally and read back.
bool ShowPotrPassport(TConsumerPassport& p);
