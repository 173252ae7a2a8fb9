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

// The building's address of an open passport (below 1: none), and its setter, which shows the
// address and loads or hides the building pages. The CTP passport shares them: its building page
// is the consumer's, under the rule its declaration gives the page's controls.
int IdAddress(const TPassportForm& f);
void SetIdAddress(TPassportForm& f, int value);
// The building page's controls (the purpose, owner and plot lists with their directory buttons,
// the building's texts) under the rule.
QList<TControlDecl> BuildingPageControls(const QString& rule);
// The address line above the pages with its pick and clear buttons (under the rule), at the
// handles given (-1: none).
QList<TControlDecl> AddressControls(const QString& rule, int editHandle, int pickHandle, int clearHandle);
// A write step whose refusal is reported and the next steps still run; its own action where
// given.
TWriteStep ReportingStep(TPassSet set, const QString& refused, std::function<bool(TPassportForm&)> action = {});
// The building record of the address written from the page; true when the server took it.
bool SaveBuilding(TPassportForm& f);
// The tenants grid filled again from the server.
void FillArendGrid(TPassportForm& f);

// The window region of the consumer passport at a size.
QRegion PotrFormRegion(const QSize& size);

// The passport created with the application as owner, shown modally and read back.
bool ShowPotrPassport(TConsumerPassport& p);
