// The real program updating itself from a shared folder at start: a verified
// update ends it for a restart; one that does not verify lets it start as it
// was.
#include "ClientStart.h"
#include "DevServer.h"
#include "ProgramRun.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kUser = QStringLiteral("ivanov");
// The signing script is run from the source tree, so VD_SOURCE_DIR has to be defined as a string
// literal when this is compiled.
const QString kSignTool = QStringLiteral(VD_SOURCE_DIR "/scripts/sign-update");

std::string S(const QString& s)
{
    return s.toStdString();
}

// Runs the signing script and returns what it printed, waiting up to 60 seconds. The checks are
// EXPECT because ASSERT needs a void function, so after a failure the caller still gets a result,
// possibly empty. Trimming drops the line end, which lets the printed key go into the ini as one
// value.
QByteArray Tool(const QStringList& args)
{
    QProcess p;
    p.start(kSignTool, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().trimmed();
}

void Write(const QString& path, const QByteArray& data, const QDateTime& time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
    // Flushed before the time is set: data still in the buffer would be written at close and move
    // the modification time to now.
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened distinct from an empty one in the comparisons
    // below.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(SelfUpdateRunTest, TheProgramReplacesItsTypeLibraryAndEndsOrStartsAsItWasWhenTheUpdateIsBad)
{
    TDevServer server;
    ASSERT_TRUE(server.Started()) << S(server.Error());
    // The signed pass goes first because both share one server: it expects an empty call log,
    // while the tampered pass ends with a Login in it.
    for (const bool tampered : {false, true}) {
        SCOPED_TRACE(tampered ? "tampered" : "signed");
        TClientStart start(server, kUser);
        QTemporaryDir shared;
        const QString key = shared.filePath(QStringLiteral("update.key"));
        const QByteArray publicKey = Tool({QStringLiteral("genkey"), key});
        const QByteArray installed = Read(start.Path(QStringLiteral("VDserverN.tlb")));
        const QDateTime newer = QDateTime::currentDateTimeUtc().addDays(1);
        Write(
            shared.filePath(QStringLiteral("VDclient")), "older program", QDateTime::currentDateTimeUtc().addDays(-30));
        Write(shared.filePath(QStringLiteral("VDserverN.tlb")), installed + "\n", newer);
        Tool({QStringLiteral("sign"), key, shared.path(), QStringLiteral("VDclient"), QStringLiteral("VDserverN.tlb")});
        // Changed after signing, with the same length and time: only the last byte differs, "#"
        // for the line feed, so the content alone gives it away.
        if (tampered)
            Write(shared.filePath(QStringLiteral("VDserverN.tlb")), installed + "#", newer);
        ASSERT_TRUE(start.Ini().WriteString("Update", "UpdatePath", shared.path() + "/"));
        ASSERT_TRUE(start.Ini().WriteString("Update", "UpdateName", QStringLiteral("VDclient")));
        ASSERT_TRUE(start.Ini().WriteString("Update", "PublicKey", QString::fromLatin1(publicKey)));

        TProgramRun program(start, kUser, {QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")});
        ASSERT_TRUE(program.Start());
        if (tampered) {
            ASSERT_TRUE(program.WaitForBox(QStringLiteral("Ошибка обновления программы!"))) << S(program.Log());
            // The start goes on to the server with the installed files.
            bool loggedIn = false;
            // Polls for at most 600 × 50 ms, about 30 seconds, and stops early if the program
            // exits. The wait runs the event loop, which keeps the process state current.
            for (int i = 0; i < 600 && !loggedIn && program.Process.state() == QProcess::Running; ++i) {
                QTest::qWait(50);
                loggedIn = server.CallLog(kUser).contains(QStringLiteral("Login"));
            }
            EXPECT_TRUE(loggedIn) << S(program.Log());
            EXPECT_EQ(Read(start.Path(QStringLiteral("VDserverN.tlb"))), installed);
            // A refused update must not even have moved the installed library aside.
            EXPECT_FALSE(QFile::exists(start.Path(QStringLiteral("VDserverN.old"))));
        } else {
            ASSERT_TRUE(program.WaitForFinished()) << S(program.Log());
            EXPECT_EQ(program.Process.exitCode(), 0);
            EXPECT_TRUE(
                program.Log().contains(QStringLiteral("Обновление завершено! Необходимо перезапустить \"Ведомир\"")))
                << S(program.Log());
            EXPECT_EQ(Read(start.Path(QStringLiteral("VDserverN.tlb"))), installed + "\n");
            // The replaced library stays beside the new one under the .old name, with its former
            // content.
            EXPECT_EQ(Read(start.Path(QStringLiteral("VDserverN.old"))), installed);
            EXPECT_TRUE(server.CallLog(kUser).isEmpty()) << "the update ends the program before it reaches the server";
        }
    }
}

} // namespace
