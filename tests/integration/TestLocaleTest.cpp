// The locale runs of the number and date windows: with VD_TEST_LOCALE the program runs as the
// client does on a desktop of that language, so the windows' own reading of QLocale() and of
// QLocale::system() both see it. Without the entry the case checks nothing of the locale.

#include "TestLocale.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// A run whose environment names, in any of the entries Qt or the C library read, a locale the C
// library lacks stops before its first case, naming the entry; one that names locales it has
// runs. The program is started once more for each environment, with no entry but the one given.
TEST(TestLocaleTest, AnEntryNamingALocaleTheCLibraryLacksStopsTheRun)
{
    struct TCase
    {
        const char* Entry;
        const char* Locale;
        int Status;
    };
    const TCase cases[] = {{"LC_ALL", "xx_XX.UTF-8", 2}, {"LANG", "xx_XX.UTF-8", 2}, {"LC_NUMERIC", "xx_XX.UTF-8", 2},
        {"LC_TIME", "xx_XX.UTF-8", 2}, {"LANG", "C.UTF-8", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Entry) + "=" + c.Locale);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : env.keys())
            if (key == QLatin1String("LANG") || key.startsWith(QLatin1String("LC_")) ||
                key == QLatin1String("VD_TEST_LOCALE"))
                env.remove(key);
        env.insert(QString::fromLatin1(c.Entry), QString::fromLatin1(c.Locale));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        // A case that checks nothing without a locale entry: the run ends as soon as it started.
        run.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=TestLocaleTest.TheEntryIsTheLocaleOfTheClient")});
        ASSERT_TRUE(run.waitForFinished(120000));
        const QString said = QString::fromLocal8Bit(run.readAll());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), c.Status) << said.toStdString();
        if (c.Status != 0)
            EXPECT_TRUE(said.contains(QStringLiteral("no locale %1 (named by %2)").arg(c.Locale, c.Entry)))
                << said.toStdString();
    }
}
