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
    Nazn,
    Year,
    Area,
    Obem,
    DateVvod,
    DogNumber,
    NumPeople,
    Prin,
    BuildDopInfo,
    Kadastr,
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
// address and loads or hides the building pages.
int IdAddress(const TPassportForm& f);
void SetIdAddress(TPassportForm& f, int value);
// The tenants grid filled again from the server.
void FillArendGrid(TPassportForm& f);

// The window region of the consumer passport at a size.
QRegion PotrFormRegion(const QSize& size);

// The passport created with the application as owner, shown modally and read back.
bool ShowPotrPassport(TConsumerPassport& p);
