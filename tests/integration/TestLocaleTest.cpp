// The locale runs of the number and date windows: with VD_TEST_LOCALE the program runs as the
// client does on a desktop of that language, so the windows' own reading of QLocale() and of
// QLocale::system() both see it. Without the entry the case checks nothing of the locale.

#include "TestLocale.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

TEST(TestLocaleTest, TheEntryIsTheLocaleOfTheClient)
{
    const QString entry = qEnvironmentVariable("VD_TEST_LOCALE");
    if (entry.isEmpty())
        GTEST_SKIP() << "no locale entry";
    EXPECT_EQ(QLocale().name(), entry);
    EXPECT_EQ(QLocale::system().name(), entry);
    EXPECT_EQ(test_locale::Pinned(QLocale::c()).name(), entry);
    // What each locale run is there for.
    if (entry == QLatin1String("en_US")) {
        EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
        EXPECT_EQ(QLocale().toString(QDate(2015, 3, 4), QLocale::ShortFormat), QStringLiteral("3/4/15"));
    } else if (entry == QLatin1String("ru_RU")) {
        EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    }
}

// In every run, as in the client, the C library writes and reads its numbers (those of the files
// that libraries write through printf) with a point; under a language named by LC_ALL the rest
// of its locale is that language's, so a run "under ru_RU" is never a run under "C".
TEST(TestLocaleTest, TheCLibraryKeepsThePointAndTakesTheLanguage)
{
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 0.75);
    EXPECT_STREQ(text, "0.75");
    EXPECT_EQ(std::strtod("0.75", nullptr), 0.75);
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty())
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), all.constData());
}
