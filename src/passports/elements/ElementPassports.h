#pragma once

// The element passports as tables of the passport engine, and the passport service that
// opens them for the scheme objects.

#include "passports/engine/PassportDecl.h"
#include "schemdefs/PassportServices.h"

// Every declared element passport.
const QList<TPassportDecl>& ElementPassports();
// The declaration of a form class ("TUselDatForm", ...); nullptr when none is declared.
const TPassportDecl* FindElementPassport(const QString& key);

// Opens the declared passports; windows declared nowhere yet say that they are not available.
IPassportService& ElementPassportService();
// Whether that service has a window for the source kind (the boiler house's and the CTP's are
// not built yet).
bool HasSourcePassport(TSourcePassport::TKind kind);
