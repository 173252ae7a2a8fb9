// A database file of an older build kept the year of the heat-loss run in a table of its own,
// beside the groups of periods the directory of normative temperatures shows: opened now, its
// rows become a group of that directory, and the run's period list is that group while no other
// is active.

#include "DevServer.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Makes the older file with the sqlite3 program; false when that failed.
bool OlderFile(const QString& path, bool directoryHasActiveGroup)
{
    // The two period tables list their flags in a different order: heating, filling, testing in
    // the older one, testing, filling, heating in the directory's. The sample rows set different
    // flags, so a copy by position instead of by name would show. The directory's only period has
    // id 5, which the ids 1 to 3 of the older rows must not run into once moved. The single
    // placeholder is the active mark of the directory's group.
    const QString sql = QStringLiteral(
        "CREATE TABLE norm_periods (Id INTEGER PRIMARY KEY, Month INTEGER NOT NULL DEFAULT 0, Period TEXT NOT NULL "
        "DEFAULT '', SredneGod INTEGER NOT NULL DEFAULT 0, Temp_Grunt REAL NOT NULL DEFAULT 0, Temp_Voz REAL NOT NULL "
        "DEFAULT 0, TempHolodVoda REAL NOT NULL DEFAULT 0, KolChasov INTEGER NOT NULL DEFAULT 0, IsOtop INTEGER NOT "
        "NULL DEFAULT 0, Zapolnenie INTEGER NOT NULL DEFAULT 0, Ispitanie INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO norm_periods VALUES (1, 1, '', 0, 2.0, -7.8, 5, 744, 1, 0, 0), "
        "(2, 7, '', 0, 14.0, 18.7, 15, 336, 0, 1, 1), (3, 13, '', 1, 0, 0, 0, 1080, 0, 0, 0);"
        "CREATE TABLE norm_net_purposes (Id INTEGER PRIMARY KEY, Caption TEXT NOT NULL DEFAULT '', Prim TEXT NOT NULL "
        "DEFAULT '');"
        "INSERT INTO norm_net_purposes VALUES (1, 'Отопление', '');"
        "CREATE TABLE norm_temp_groups (Id INTEGER PRIMARY KEY, IsActive INTEGER NOT NULL DEFAULT 0, Caption TEXT NOT "
        "NULL DEFAULT '', Prim TEXT NOT NULL DEFAULT '');"
        "INSERT INTO norm_temp_groups VALUES (1, %1, 'Норматив', '');"
        "CREATE TABLE norm_temp_periods (Id INTEGER PRIMARY KEY, IdGroup INTEGER NOT NULL, Month INTEGER NOT NULL "
        "DEFAULT 0, Period TEXT NOT NULL DEFAULT '', Temp_Grunt REAL, Temp_Voz REAL, TempHolodVoda REAL, KolChasov "
        "INTEGER, Ispitanie INTEGER NOT NULL DEFAULT 0, Zapolnenie INTEGER NOT NULL DEFAULT 0, IsOtop INTEGER NOT NULL "
        "DEFAULT 0, SredneGod INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO norm_temp_periods (Id, IdGroup, Month, Temp_Voz, KolChasov) VALUES (5, 1, 2, -9.6, 672);")
                            .arg(directoryHasActiveGroup ? 1 : 0);
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {path, sql});
    // A program that cannot be started or takes over 20 seconds fails the first condition. The
    // exit code means something only after a normal exit, so a crash is ruled out before it is
    // read.
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One period as the run sees it, reduced to the fields the test compares. The order of the members
// matters: RunPeriods and the expected lists fill them by position.
struct TPeriod
{
    int Id, Month;
    double Air;
    int Hours;
    bool Annual, Otop, Zap, Isp;
    // Compares member by member, the air temperature exactly, so -7.8 has to come through the
    // upgrade and the transfer unchanged.
    bool operator==(const TPeriod&) const = default;
};

// The heat-loss run's period list (operation 10) as the client asks for it.
QList<TPeriod> RunPeriods(TSocketConnection& c)
{
    // The call has to come before the data set is opened: its last argument, 10, chooses the list
    // that is then read.
    c.Call(QStringLiteral("NormTempers"), {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, 10});
    TClientDataSet ds(QStringLiteral("dspSpisok"), &c);
    ds.Open();
    QList<TPeriod> r;
    const auto f = [&](const char* name) { return ds.FieldByName(QString::fromLatin1(name)); };
    // Keeps the order in which the server delivers the periods, and the test compares that order
    // as well.
    for (ds.First(); !ds.Eof(); ds.Next())
        r.append({f("Id")->AsInteger(), f("Month")->AsInteger(), f("Temp_Voz")->AsFloat(), f("KolChasov")->AsInteger(),
            f("SredneGod")->AsBoolean(), f("IsOtop")->AsBoolean(), f("Zapolnenie")->AsBoolean(),
            f("Ispitanie")->AsBoolean()});
    return r;
}

TEST(NormPeriodsUpgradeTest, TheOlderYearBecomesAGroupActiveOnlyWhenNoOtherIs)
{
    // Each pass builds its own file and server, so the upgrade starts from the older tables both
    // times.
    for (const bool directoryActive : {false, true}) {
        SCOPED_TRACE(directoryActive ? "the directory's group active" : "no group active");
        // Declared before the server and therefore destroyed after it: the directory is not
        // removed while the server still has the file.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("older.db"));
        ASSERT_TRUE(OlderFile(file, directoryActive));
        TDevServer server(TDevServer::TOptions {}, file);
        ASSERT_TRUE(server.Started()) << server.Error().toStdString();
        server.AddUser(QStringLiteral("ivanov"), 17, 3);
        auto c = server.Connect(QStringLiteral("ivanov"));
        ASSERT_EQ(TDevServer::Login(*c).Result, 1);

        // The older rows under ids after the directory's, in a group of their own.
        EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT Id, IsActive, Caption FROM norm_temp_groups ORDER BY Id")),
            QStringList({QStringLiteral("1|%1|Норматив").arg(directoryActive ? 1 : 0),
                QStringLiteral("2|%1|Периоды года").arg(directoryActive ? 0 : 1)}));
        // The highest id in the directory was 5, so the older rows 1, 2 and 3 become 6, 7 and 8.
        EXPECT_EQ(server.SqlRows(QStringLiteral("SELECT Id FROM norm_temp_periods WHERE IdGroup = 2 ORDER BY Id")),
            QStringList({QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}));
        // Neither older table may remain, including the one of net purposes, which the checks
        // above do not touch.
        EXPECT_TRUE(server
                        .SqlRows(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('norm_periods', "
                                                "'norm_net_purposes')"))
                        .isEmpty());

        const QList<TPeriod> year = RunPeriods(*c);
        // With the directory's group active the run sees only its period 5, whose flags were left
        // at their defaults. Otherwise it sees the three moved rows with their flags: heating for
        // month 1, filling and testing for month 7, the annual mark for month 13.
        if (directoryActive)
            EXPECT_EQ(year, QList<TPeriod>({{5, 2, -9.6, 672, false, false, false, false}}));
        else
            EXPECT_EQ(year,
                QList<TPeriod>({{6, 1, -7.8, 744, false, true, false, false},
                    {7, 7, 18.7, 336, false, false, true, true}, {8, 13, 0, 1080, true, false, false, false}}));
    }
}

} // namespace
