#pragma once

// Dates as the user types them. Every text field that takes a date reads it here, so that a date
// typed with its separators, a two- or four-digit year, in the pattern of the user's locale, is
// taken as typed everywhere or refused, never changed on the way.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QLocale>
#include <QString>

// The locale's short date pattern with the year in full ("dd.MM.yyyy", "M/d/yyyy"): a field
// never shows a year without its century.
QString TypedDateFormat(const QLocale& locale = QLocale());
// The date in that pattern; empty for an invalid date.
QString TypedDateText(const QDate& date, const QLocale& locale = QLocale());
// A year typed with two digits is taken in the century that brings it nearest to thisYear
// ("15.03.24" is 2024, "01.01.80" 1980); half a century away either way is taken as past.
int NearestCenturyYear(int twoDigits, int thisYear);
// A typed date in the parts and order of format (by default TypedDateFormat()): the parts
// separated as the pattern separates them, the day and a month number of one or two digits, a
// month name as the locale writes it, the year of two digits (NearestCenturyYear) or four; or,
// where the month is a number, the digits alone, each part in full ("14032015", "140315").
// Blanks around the text are ignored. An empty text gives an invalid date and true; false for
// a text that is no date of that pattern or no date of the calendar (31.02.2015).
bool ParseTypedDate(
    const QString& text, QDate& out, const QString& format = TypedDateFormat(), const QLocale& locale = QLocale());

// The locale's short time pattern ("HH:mm", "h:mm AP") with plain blanks: a user types a space,
// never the narrow one some locales write.
QString TypedTimeFormat(const QLocale& locale = QLocale());
// A date and a time in the typed patterns, one blank between; empty for an invalid moment.
QString TypedDateTimeText(const QDateTime& at, const QLocale& locale = QLocale());
// A typed time: hours of one or two digits, minutes of two, seconds optional, on a 24-hour clock
// or with the locale's (or the English) AM/PM mark. An empty text gives an invalid time and
// true; false for a text that is no time.
bool ParseTypedTime(const QString& text, QTime& out, const QLocale& locale = QLocale());
// A typed date (ParseTypedDate) and a typed time (ParseTypedTime) after it. An empty text gives
// an invalid moment and true; a date without its time, or a time without its date, is refused.
bool ParseTypedDateTime(const QString& text, QDateTime& out, const QLocale& locale = QLocale());
