#pragma once

// Numbers as the user reads them: every number the program shows or prints goes through these,
// so that a screen, its print and its hint all use the separator of the user's locale (the
// program's default locale, which follows the system unless the program sets another).

#include <QChar>
#include <QString>

// The decimal separator of the user's locale.
QChar LocaleDecimalPoint();
// A number with that many decimals, without thousands separators ("1234,50").
QString LocaleNumber(double v, int decimals);
// The general form of up to 15 significant digits ("12,5"), without thousands separators.
QString LocaleGeneral(double v);
// A printf format of one double ("%5.2f") with the locale's separator; the width is kept, so
// that a column of such numbers lines up as printf aligns them.
QString LocalePrintf(const char* format, double v);
