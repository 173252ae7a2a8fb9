// Dates and numbers as people type them, in the patterns of several locales: the parts in the
// locale's order with its separators, a two- or four-digit year, the digits alone, a month
// name; every other text refused rather than read as another date or number.

#include "platform/core/LocaleDate.h"
#include "platform/core/LocaleNumber.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Runs tables of typed texts through the parsers of dates, dates with times and numbers, and
// compares both the returned flag and the value left in the output argument. The output starts
// with a recognisable value, so a parser that leaves it alone can be told from one that resets it:
// a refused date comes back invalid, a refused number stays as it was. Dates and moments also go
// the other way, from the text a field shows back to the same value.
struct TDateCase
{
    const char* Locale;
    const char* Typed;
    // Also the value expected in the output, so a refused text has to clear the date passed in.
    QDate Date; // invalid: refused
};

TEST(TypedTextTest, DatesInTheLocalesPattern)
{
    // Expected years are worked out from today's date, since the parser reads two-digit years
    // relative to it; fixed years would make the table fail as time passes.
    const int now = QDate::currentDate().year();
    // A two-digit year of today's century when it is near, of the last one when that is nearer.
    const int y98 = NearestCenturyYear(98, now);
    ASSERT_EQ(NearestCenturyYear(98, 2026), 1998);
    ASSERT_EQ(NearestCenturyYear(24, 2026), 2024);
    // The window's edge seen from 2026: 2075 is 49 years ahead and 1975 is 51 back, so 75 goes
    // forward. For 76 both candidates are 50 years away, and the tie goes to the past, 1976.
    ASSERT_EQ(NearestCenturyYear(75, 2026), 2075);
    ASSERT_EQ(NearestCenturyYear(76, 2026), 1976);
    ASSERT_EQ(NearestCenturyYear(10, 2080), 2110);
    // Digits alone are cut by the locale's order, so 140398 in ru_RU and 031498 in en_US are the
    // same day. They need six or eight digits: seven are refused, and so is a year of three
    // digits. The C pattern has a month name and takes no digits alone.
    const QList<TDateCase> cases = {
        {"ru_RU", "14.03.2015", QDate(2015, 3, 14)},
        {"ru_RU", " 4.3.2015 ", QDate(2015, 3, 4)},
        {"ru_RU", "14.03.98", QDate(y98, 3, 14)},
        {"ru_RU", "14032015", QDate(2015, 3, 14)},
        {"ru_RU", "140398", QDate(y98, 3, 14)},
        {"ru_RU", "29.02.2016", QDate(2016, 2, 29)},
        {"ru_RU", "29.02.2015", QDate()},
        {"ru_RU", "3/14/2015", QDate()},
        {"ru_RU", "14.03", QDate()},
        {"ru_RU", "14.03.201", QDate()},
        {"ru_RU", "14.03.2015 12:00", QDate()},
        {"ru_RU", "1403201", QDate()},
        {"en_US", "3/14/2015", QDate(2015, 3, 14)},
        {"en_US", "03/14/98", QDate(y98, 3, 14)},
        {"en_US", "031498", QDate(y98, 3, 14)},
        {"en_US", "14.03.2015", QDate()},
        {"en_US", "14/3/2015", QDate()},
        {"de_DE", "14.03.15", QDate(NearestCenturyYear(15, now), 3, 14)},
        {"ja_JP", "2015/03/14", QDate(2015, 3, 14)},
        {"ja_JP", "20150314", QDate(2015, 3, 14)},
        {"C", "14 Mar 2015", QDate(2015, 3, 14)},
        {"C", "14 march 98", QDate(y98, 3, 14)},
        {"C", "14 Mrz 2015", QDate()},
        {"C", "14032015", QDate()},
    };
    for (const TDateCase& c : cases) {
        SCOPED_TRACE(std::string(c.Locale) + " \"" + c.Typed + "\"");
        const QLocale locale(QString::fromLatin1(c.Locale));
        // A valid date that no case expects, so one left untouched by a refusal fails the
        // comparison below.
        QDate d(2000, 1, 1);
        EXPECT_EQ(ParseTypedDate(QString::fromUtf8(c.Typed), d, TypedDateFormat(locale), locale), c.Date.isValid());
        EXPECT_EQ(d, c.Date);
    }
    // An empty text is no date, and no fault.
    QDate d(2000, 1, 1);
    // Blank text returns true with an invalid date, so a caller has to look at the date as well as
    // the result to tell an emptied field from a filled one.
    EXPECT_TRUE(ParseTypedDate(QStringLiteral("  "), d, QStringLiteral("dd.MM.yyyy"), QLocale::c()));
    EXPECT_FALSE(d.isValid());
    // What a field shows is read back as the same date, in every pattern.
    for (const char* name : {"ru_RU", "en_US", "de_DE", "ja_JP", "C", "en_GB"}) {
        const QLocale locale(QString::fromLatin1(name));
        // Day and month are both at most 12, so a locale that swapped them would read back 11 May
        // instead of failing to parse.
        const QDate day(1987, 11, 5);
        const QString shown = TypedDateText(day, locale);
        // The century has to be in the shown text, because a two-digit 87 would be read relative
        // to today.
        EXPECT_TRUE(shown.contains(QStringLiteral("1987"))) << name;
        QDate back;
        EXPECT_TRUE(ParseTypedDate(shown, back, TypedDateFormat(locale), locale)) << name;
        EXPECT_EQ(back, day) << name;
    }
}

TEST(TypedTextTest, DatesWithTheirTimeInTheLocalesPattern)
{
    struct TCase
    {
        const char* Locale;
        const char* Typed;
        QDateTime At; // invalid: refused
    };
    const QDate day(2015, 3, 14);
    // Minutes need two digits and seconds may be left out. With an AM or PM mark the hour runs
    // from 1 to 12, so 12:05 am is 00:05, 12:00 PM is noon, and 13:00 PM and 0:30 AM are refused;
    // without a mark en_US takes 22:10 as a 24-hour time.
    const QList<TCase> cases = {
        {"ru_RU", "14.03.2015 10:30", QDateTime(day, QTime(10, 30))},
        {"ru_RU", " 14.03.15  9:05:07 ",
            QDateTime(QDate(NearestCenturyYear(15, QDate::currentDate().year()), 3, 14), QTime(9, 5, 7))},
        {"ru_RU", "14032015 23:59", QDateTime(day, QTime(23, 59))},
        {"ru_RU", "14.03.2015 24:00", QDateTime()},
        {"ru_RU", "14.03.2015 10:3", QDateTime()},
        {"ru_RU", "14.03.2015", QDateTime()},
        {"ru_RU", "10:30", QDateTime()},
        {"ru_RU", "31.02.2015 10:30", QDateTime()},
        {"ru_RU", "3/14/2015 10:30 AM", QDateTime()},
        {"en_US", "3/14/2015 10:30 AM", QDateTime(day, QTime(10, 30))},
        {"en_US", "3/14/2015 12:05 am", QDateTime(day, QTime(0, 5))},
        {"en_US", "3/14/2015 12:00 PM", QDateTime(day, QTime(12, 0))},
        {"en_US", "3/14/2015 1:00PM", QDateTime(day, QTime(13, 0))},
        {"en_US", "3/14/2015 22:10", QDateTime(day, QTime(22, 10))},
        {"en_US", "3/14/2015 13:00 PM", QDateTime()},
        {"en_US", "3/14/2015 0:30 AM", QDateTime()},
        {"en_US", "3/14/2015 10:30 XM", QDateTime()},
        {"en_US", "14.03.2015 10:30", QDateTime()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Locale) + " \"" + c.Typed + "\"");
        const QLocale locale(QString::fromLatin1(c.Locale));
        QDateTime at(QDate(2000, 1, 1), QTime(1, 1));
        EXPECT_EQ(ParseTypedDateTime(QString::fromUtf8(c.Typed), at, locale), c.At.isValid());
        EXPECT_EQ(at, c.At);
    }
    QDateTime at(QDate(2000, 1, 1), QTime(1, 1));
    EXPECT_TRUE(ParseTypedDateTime(QStringLiteral(" "), at, QLocale(QStringLiteral("ru_RU"))));
    EXPECT_FALSE(at.isValid());
    // What a field shows is read back as the same moment.
    for (const char* name : {"ru_RU", "en_US", "de_DE", "C", "en_GB"}) {
        const QLocale locale(QString::fromLatin1(name));
        // An afternoon hour, so that a lost PM mark would show up as 05:45.
        const QDateTime shown(QDate(1987, 11, 5), QTime(17, 45));
        QDateTime back;
        EXPECT_TRUE(ParseTypedDateTime(TypedDateTimeText(shown, locale), back, locale)) << name;
        EXPECT_EQ(back, shown) << name << " " << TypedDateTimeText(shown, locale).toStdString();
    }
}

TEST(TypedTextTest, NumbersWithEitherSeparator)
{
    struct TCase
    {
        const char* Typed;
        bool Ok;
        double Value;
    };
    // Comma and point both stand for the decimal separator, whatever the locale, and only one may
    // appear: 1,234.5 is refused rather than taken with a thousands separator. Unlike a date, an
    // empty number is refused.
    const QList<TCase> cases = {{"99,5", true, 99.5}, {"99.5", true, 99.5}, {" -0,25 ", true, -0.25}, {"12", true, 12},
        {"1,234.5", false, 0}, {"1.2.3", false, 0}, {"", false, 0}, {"-", false, 0}, {"inf", false, 0},
        {"12a", false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        double v = -1;
        EXPECT_EQ(ParseTypedNumber(QString::fromLatin1(c.Typed), v), c.Ok);
        // A refused number leaves the caller's variable at -1. The accepted values are exact in
        // binary, so they can be compared without a tolerance.
        EXPECT_EQ(v, c.Ok ? c.Value : -1);
    }
    // The flag says whether separators may be typed: comma and point pass with true and are
    // refused with false. Backspace has to pass as well, or the user could not delete.
    for (const QChar c : QStringLiteral("0123456789-,.\b"))
        EXPECT_TRUE(NumberKeyAccepted(c, true)) << int(c.unicode());
    for (const QChar c : QStringLiteral(",.a e+"))
        EXPECT_FALSE(NumberKeyAccepted(c, false)) << int(c.unicode());
}

} // namespace
