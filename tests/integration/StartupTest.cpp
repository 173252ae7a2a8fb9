// The start-up of the main window against the stand-in server: settings keys,
// type library, connection, call-back registration, login results, the
// per-user settings file and the user's server record.

#include "ClientStart.h"
#include "ProgramRun.h"

#include "platform/ini/IniFile.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/LogoForm.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {
// Drives the client's start either inside this process or as a separate program run, against a
// fake server, and judges it by how it ended. Settings, server users and forced server behaviour
// are arranged before Start, which gives no value when the main window stays up and an exit code
// when the start gave up. What the user would have read is collected in the dialog recorder, and
// the server's side is read from its call log. The client's state sits in globals such as UserId,
// Dm and ParamSet, so a test that starts twice calls TearDown in between.
const QString kUser = QStringLiteral("ivanov");

std::string S(const QString& s)
{
    return s.toStdString();
}

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes the test body be skipped, so no test runs against a server
        // that is not up. The user added next gets id 17, role 2, no read-only flag and a ping
        // interval of 30000; the last 0 means that he reads his own results.
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(kUser, 17, 2, false, 30000, 0);
    }
    // Some tests also call this themselves between two starts, and the framework calls it once
    // more at the end, so Stop has to bear being called when the client is already stopped.
    void TearDown() override { fClient.Stop(); }

    QString Path(const QString& name) const { return fClient.Path(name); }
    TIniFile& Ini() { return fClient.Ini(); }
    std::optional<int> Start() { return fClient.Start(); }

    // The order of these members matters: the client is built from the server, and fBoxes refers
    // to a member of the client. Destruction runs in reverse, so the server outlives the client
    // that talks to it.
    TDevServer fServer;
    TClientStart fClient {fServer, kUser};
    TDialogRecorder& fBoxes = fClient.Boxes;
    TMainCForm* Form() const { return fClient.Form(); }
};
} // namespace

TEST_F(StartupTest, AdmittedUserGetsTheSessionFromTheServer)
{
    const auto end = Start();
    ASSERT_FALSE(end.has_value());
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    // Only the first three entries are compared, so calls made later in the start may change
    // without breaking this check.
    EXPECT_EQ(fServer.CallLog(kUser).split(QLatin1Char(',')).mid(0, 3),
        (QStringList {QStringLiteral("SetCallback"), QStringLiteral("Login"), QStringLiteral("EditUser")}));
    EXPECT_EQ(UserId, 17);
    EXPECT_EQ(UserRoleId, 2);
    EXPECT_EQ(PingInterval, 30000);
    EXPECT_EQ(ResUserId, 17); // "IdUserRes" 0 reads the user's own results
    EXPECT_FALSE(ReadOnlyMode);
    EXPECT_TRUE(Form()->PingTimer->isActive());
    EXPECT_EQ(Form()->PingTimer->interval(), 30000);
    EXPECT_EQ(EditorState.ModeFlags(), TEditModes {emInfo});
    EXPECT_EQ(KoefTolerance, 0.02);
    EXPECT_EQ(DBName, QStringLiteral("vedomir"));
    ASSERT_NE(LogoForm, nullptr);
    EXPECT_EQ(LogoForm->Label1->text(), QStringLiteral("Загрузка - Настройки пользователя..."));
    EXPECT_TRUE(Dm->SConnection1->Connected());
    EXPECT_EQ(Form()->Ini(), nullptr); // the settings file is closed after the start-up
}

TEST_F(StartupTest, EachLoginResultHasItsOwnOutcome)
{
    // Results 1 and 10 admit the user, 10 in read-only mode; the negative ones end the start with
    // a message. The last two columns are looked at only in rows without a message, so their
    // values in the ending rows carry no weight.
    const struct
    {
        int result;
        bool ends;
        const char* message; // empty: none
        bool readOnly;
        bool pingRuns;
    } cases[] = {
        {1, false, "", false, true}, {10, false, "", true, true},
        {-1, true, "Внимание! Вы ошиблись при вводе имени или пароля.", false, false},
        {-2, true,
            "Внимание! Пользователь с таким именем уже подключен. Введите другие имя и пароль или нажмите кнопку "
            "\"Отмена\"",
            false, false},
        {-10, true, "Версия клиентской части \"Ведомир\" не соответсвует серверной - необходимо обновление!", false,
            false},
        {5, false, "", false, false}, // no message, and none of the admitting steps
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.result);
        // The recorder keeps texts from one start to the next; without this the message of result
        // -1 would still be in the list when -2 is compared.
        fBoxes.Texts.clear();
        // Sets the result for the next login only by its name, so it is given anew in each round
        // and before Start.
        fServer.Hook(QStringLiteral("Test_SetNextLogin"), {tc.result});
        const auto end = Start();
        EXPECT_EQ(end.has_value(), tc.ends);
        if (end)
            EXPECT_EQ(*end, kExitCouldNotStart);
        if (*tc.message) {
            EXPECT_EQ(fBoxes.Texts, QStringList {QString::fromUtf8(tc.message)});
            EXPECT_FALSE(Dm->SConnection1->Connected());
        } else {
            EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join(QLatin1Char('|')));
            // Result 5 comes after 10 in the table, so the false expected there also shows that
            // the read-only mode of an earlier start does not linger.
            EXPECT_EQ(ReadOnlyMode, tc.readOnly);
            EXPECT_EQ(Form()->PingTimer->isActive(), tc.pingRuns);
        }
        // Comes last in the round because the checks above still read Dm and the form. The next
        // round then begins with a stopped client.
        TearDown();
    }
}

TEST_F(StartupTest, MissingDatabaseNameEndsBeforeAnyConnection)
{
    Ini().DeleteKey(QStringLiteral("Connection"), QStringLiteral("DB_Name"));
    // Had the client tried to connect, the refusal text would show up among the boxes. The exact
    // one-item list below therefore proves that the name is checked first.
    Ini().WriteInteger(QStringLiteral("Connection"), QStringLiteral("VDServerPort"), 1); // nothing listens there
    EXPECT_EQ(Start(), kExitCouldNotStart);
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Не указан параметр DB_Name\nПриложение будет закрыто!")});
}

TEST_F(StartupTest, RefusedConnectionEndsTheProgramNamingWhereItLooked)
{
    Ini().WriteInteger(QStringLiteral("Connection"), QStringLiteral("VDServerPort"), 1);
    EXPECT_EQ(Start(), kExitCouldNotStart);
    EXPECT_EQ(fBoxes.Texts,
        QStringList {QStringLiteral("Не удалось установить соединение с сервером!\n"
                                    "Сервер 127.0.0.1:1 (%1, [Connection] VDServerPort)")
                         .arg(QDir::toNativeSeparators(Path(QStringLiteral("VDclient.ini"))))});
}

TEST_F(StartupTest, TheBusyCursorShowsWhileTheServerIsBeingReached)
{
    // A server that takes the connection and never answers its greeting.
    QTcpServer silent;
    // No port is given, so the system picks a free one, and serverPort() then passes it on to the
    // settings. The connection succeeds at the TCP level, which makes this a wait for an answer
    // and not a refusal.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    Ini().WriteInteger(QStringLiteral("Connection"), QStringLiteral("VDServerPort"), silent.serverPort());
    // The data module is made ahead of Start so that the short timeout is already set when the
    // connection is tried; otherwise the test would wait for the usual one.
    Dm = new TDm(qApp);
    Dm->SConnection1->SetConnectTimeout(300);
    std::optional<Qt::CursorShape> whileConnecting;
    // A zero timer fires as soon as events are processed, which here happens inside Start while
    // the client waits. If no events ran, or no override cursor was set, the optional stays empty
    // and the comparison with WaitCursor fails.
    QTimer::singleShot(0, [&] {
        if (const QCursor* c = QGuiApplication::overrideCursor())
            whileConnecting = c->shape();
    });
    EXPECT_EQ(Start(), kExitCouldNotStart);
    EXPECT_EQ(whileConnecting, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the arrow is back for the message";
    ASSERT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_TRUE(fBoxes.Texts[0].contains(QStringLiteral(":%1 (").arg(silent.serverPort()))) << S(fBoxes.Texts[0]);
}

TEST_F(StartupTest, PerUserSettingsFile)
{
    // An empty folder ends the program after the login, telling the server first.
    Ini().WriteBool(QStringLiteral("IniPath"), QStringLiteral("OnServer"), true);
    EXPECT_EQ(Start(), kExitCouldNotStart);
    EXPECT_EQ(fBoxes.Texts,
        QStringList {
            QStringLiteral("Не верно задана директория расположения INI-файла клиента! Приложение будет закрыто!")});
    // Checks the end of the log, so telling the server has to be the last call made, after the
    // login that supplied the user's id.
    EXPECT_TRUE(fServer.CallLog(kUser).endsWith(QStringLiteral("ShutDownClient")));
    EXPECT_FALSE(Dm->SConnection1->Connected());
    TearDown();

    // With a folder, user 17 reads VDclient17.ini there, while the connection
    // keys keep coming from the file beside the program.
    QTemporaryDir userDir;
    // The slash belongs to the setting itself: the file name expected below is the folder text
    // followed directly by VDclient17.ini.
    const QString folder = userDir.path() + QLatin1Char('/');
    Ini().WriteString(QStringLiteral("IniPath"), QStringLiteral("Path"), folder);
    // The two files hold different sizes for the same key, 111 beside the program and 222 in the
    // user's folder, so the value in ParamSet tells which file was read.
    Ini().WriteInteger(QStringLiteral("Navigation"), QStringLiteral("NavSize"), 111);
    TIniFile userIni(folder + QStringLiteral("VDclient17.ini"));
    userIni.WriteInteger(QStringLiteral("Navigation"), QStringLiteral("NavSize"), 222);
    fBoxes.Texts.clear();
    ASSERT_FALSE(Start().has_value()) << S(fBoxes.Texts.join(QLatin1Char('|')));
    EXPECT_EQ(Form()->IniFileName(), folder + QStringLiteral("VDclient17.ini"));
    EXPECT_EQ(ParamSet.Navigation.NavSize, 222);
    EXPECT_EQ(Dm->SConnection1->Port, fServer.Port());
}

TEST_F(StartupTest, TypeLibraryProblems)
{
    // A library of another version: no call-back object, and the start-up goes on.
    QFile tlb(Path(QStringLiteral("VDserverN.tlb")));
    ASSERT_TRUE(tlb.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(tlb.readAll());
    tlb.close();
    // Only this parameter type is altered; the rest of the library stays as it was. If the text
    // were not found, the copy would equal the original and the expected message would not appear.
    text.replace(QStringLiteral("Seconds: Integer"), QStringLiteral("Seconds: SmallInt"));
    const QString other = Path(QStringLiteral("other.tlb"));
    QFile o(other);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write(text.toUtf8());
    o.close();
    Ini().WriteString(QStringLiteral("Connection"), QStringLiteral("Server_TLB_Path"), other);
    ASSERT_FALSE(Start().has_value());
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Ошибка загрузки TLB! Проверьте версию библиотеки TLB!")});
    EXPECT_EQ(Form()->Client(), nullptr);
    EXPECT_FALSE(Form()->TerminateRequested());
    TearDown();

    // A missing library: the start-up runs to its end, then the program closes
    // after telling the server.
    Ini().WriteString(
        QStringLiteral("Connection"), QStringLiteral("Server_TLB_Path"), Path(QStringLiteral("none.tlb")));
    fBoxes.Texts.clear();
    EXPECT_EQ(Start(), kExitCouldNotStart);
    EXPECT_EQ(fBoxes.Texts, QStringList {QStringLiteral("Ошибка загрузки библиотеки TLB")});
    // The two names stand side by side, so the start got through EditUser despite the missing
    // library and made no other call before signing off.
    EXPECT_TRUE(fServer.CallLog(kUser).contains(QStringLiteral("EditUser,ShutDownClient")));
}

TEST_F(StartupTest, ResultsOfAnotherUserAndACallbackDuringTheStart)
{
    fServer.AddUser(QStringLiteral("petrov"), 21, 2, false, 20000, 17);
    // The fixture was built for ivanov; changing the variable before Start makes the client log in
    // as petrov, which the id 21 below confirms.
    qputenv("USER", "petrov");
    // Makes the server send the notice while it is still handling EditUser, so the client has to
    // serve a call-back before its own call has returned.
    fServer.Hook(QStringLiteral("Test_CallbackDuring"),
        {QStringLiteral("EditUser"), QStringLiteral("ShutDownNotice"),
            QStringLiteral("[[2, \"Сервер будет остановлен\"], [1, 0]]")});
    ASSERT_FALSE(Start().has_value());
    EXPECT_EQ(UserId, 21);
    EXPECT_EQ(ResUserId, 17);
    EXPECT_EQ(PingInterval, 20000);
    // The notice ran inside the waiting call: no countdown, closing without the question.
    EXPECT_EQ(Form()->ShutDownTimerTag, -1000);
    EXPECT_FALSE(Form()->ShutDownTimer->isActive());
}

TEST_F(StartupTest, TheProgramItselfEndsWithItsMessageAndExitCode)
{
    // The real binary, driven by a script file, against the same server.
    fServer.Hook(QStringLiteral("Test_SetNextLogin"), {-1});
    // The run takes its settings from fClient, so changes made through Ini() or the server's hooks
    // must come before program.Start().
    TProgramRun program(fClient, kUser);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForFinished());
    // An exit code means something only after a normal exit, so a crash is ruled out before the
    // code is compared.
    EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process.exitCode(), kExitCouldNotStart);
    const QString logged = program.Log();
    EXPECT_TRUE(logged.contains(QStringLiteral("Внимание! Вы ошиблись при вводе имени или пароля."))) << S(logged);
    EXPECT_TRUE(logged.contains(QStringLiteral("Ведомир - Клиент"))) << S(logged);
}

TEST_F(StartupTest, TheProgramThatFindsNoServerSaysWhereItLookedAndFails)
{
    Ini().WriteInteger(QStringLiteral("Connection"), QStringLiteral("VDServerPort"), 1);
    TProgramRun program(fClient, kUser);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForFinished());
    EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process.exitCode(), kExitCouldNotStart);
    const QString logged = program.Log();
    EXPECT_TRUE(logged.contains(QStringLiteral("Не удалось установить соединение с сервером!\\nСервер 127.0.0.1:1 (")))
        << S(logged);
    EXPECT_TRUE(logged.contains(QStringLiteral("VDclient.ini, [Connection] VDServerPort)"))) << S(logged);
}
