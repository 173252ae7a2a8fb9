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
// A value as a user reads it in a narrow cell or a status line: rounded to `significant`
// significant digits (six, as printf's general form writes them; a whole number keeps all its
// digits), or to `decimals` decimals
// where the quantity has a precision of its own (-1: none), written without an exponent and
// without trailing zeros ("0,00002", "5741,2"). The tail of digits a sum or a unit conversion
// leaves is no figure anyone measured.
QString LocaleRounded(double v, int significant = 6, int decimals = -1);
// A length in metres to a tenth of a metre ("5741,2"): the digits a sum of surveyed lengths
// carries past it are no length anyone measured.
QString LocaleLength(double metres);
// The general form of up to 15 significant digits as LocaleGeneral, but never with an
// exponent ("0,00002", not "2e-05"): the text of a value that a user edits and writes back.
QString LocaleGeneralFixed(double v);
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
