#pragma once

// The CTP passport (TCTPForm) as a declaration of the passport engine: the CTP's name and
// geodesy, its heat-use systems (the consumer's panel), the networks it feeds as a source, its
// water heater's two stages, the building at its address, its construction data and source
// scheme, its SARZ devices, the dispatcher readings and its images. OK writes the information
// row, the scheme row and the building record, reports each refusal and closes with mrOk all the
// same; a changed name is carried over (ChangeNames) once the scheme row took it.

#include "passports/engine/PassportDecl.h"
#include "passports/engine/SourceNetworksGroup.h"
#include "schemdefs/PassportServices.h"

#include <QStringList>

const TPassportDecl& CTPFormDecl();

// The look of a control that two rules govern one after the other: the later rule sets what it
// touches over what the earlier one set, and leaves the rest.
struct TRuleLook
{
    bool Enabled = true;
    bool ReadOnly = false;
    bool Grey = false;
    bool operator==(const TRuleLook&) const = default;
};
// A water-heater edit that "Dat_CTP_DopInfo" governs before "Dat_CTP_Vodop" does.
TRuleLook SharedHeaterEditLook(int dopInfo, int vodop);
// The heater's purpose list: painted by "Dat_CTP_DopInfo", governed by "Dat_CTP_Vodop".
TRuleLook HeaterPurposeLook(int dopInfo, int vodop);

// The passport created with the application as owner, shown modally and read back.
bool ShowCTPPassport(TSourcePassport& p);

// What the source passports (the CTP's, the boiler house's) share.
class TClientDataSet;
class TPassportForm;
// A control placed on a page, in a group box where one is named.
TControlDecl OnPage(TControlDecl c, const QString& page, const QString& group = {});
// A push button on a page with its hook, under the rule where one is given.
TControlDecl PageButton(const QString& name, const QString& caption, const QString& hint, const QString& page,
    std::function<void(TPassportForm&)> click, const QString& rule = {});
// The group of the network types the source feeds, and the source scheme box, on a page.
TControlDecl SourceNetworksControl(const QString& page);
TControlDecl SourceSchemesControl(const QString& page);
// OK's checks before anything is written: a name, not held by another object of the contour when
// the settings ask for the check; a duplicate brings the name's page up where one is named.
bool SourceNameChecks(TPassportForm& f, const QString& empty, const QString& duplicate, const QString& pageOfName = {});
// Post and ApplyUpdates(-1) of a data set; true when the server took it.
bool ApplyRow(TClientDataSet& ds);
// The step that writes the name edit's text into the scheme row; refused, it is reported and the
// next steps run. Whether the row took it decides whether the object takes the new name.
TWriteStep SchemeRowStep(const QString& refused);
bool SchemeRowWritten(const TPassportForm& f);
// The source scheme box of the form writes its choice into "IdSchem" of the set.
void KeepSourceScheme(TPassportForm& f, TPassSet set);
