#pragma once

// Numbers as the user reads and types them: every number the program shows or prints goes
// through these, so that a screen, its print and its hint all use the separator of the user's
// locale (the program's default locale, which follows the system unless the program sets
// another); every number typed into a text field is read by ParseTypedNumber.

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

// A number as a user types it: blanks around it, either decimal separator ('.' or ',', whatever
// the locale: a user used to the other one keeps the value), no thousands separators. False for
// any other text, an empty one included, and for infinities.
bool ParseTypedNumber(const QString& text, double& out);
// Whether a character typed into a number's text field is taken: backspace, '-', the digits and,
// for a real, either decimal separator.
bool NumberKeyAccepted(QChar c, bool real);
