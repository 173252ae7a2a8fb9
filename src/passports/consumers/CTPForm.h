#pragma once

// The CTP passport (TCTPForm) as a declaration of the passport engine: the CTP's name and
// geodesy, its heat-use systems (the consumer's panel), the networks it feeds as a source, its
// water heater's two stages, the building at its address, its construction data and source
// scheme, its SARZ devices, the dispatcher readings and its images. OK writes the information
// row, the scheme row and the building record, reports each refusal and closes with mrOk all the
// same; a changed name is carried over (ChangeNames) once the scheme row took it.

#include "passports/engine/PassportDecl.h"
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

// The sibling program that shows a source scheme: its file beside the client's own program, and
// its arguments (the scheme's id, its caption, the user's id), each passed as it is.
QString SourceSchemeProgram();
QStringList SourceSchemeArguments(int schemId, const QString& caption, int userId);

// The passport created with the application as owner, shown modally and read back.
bool ShowCTPPassport(TSourcePassport& p);
