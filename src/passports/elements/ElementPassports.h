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
// Whether that service has a passport window for the source kind.
bool HasSourcePassport(TSourcePassport::TKind kind);
