// The program's error boundary with a whole client: an error that leaves an event handler ends
// that operation with its message (a lost server with the keep-alive's message), takes the wait
// window and the busy cursor away, and the client goes on; a server that falls silent during a
// long run goes the same way. And the exit ends the program with windows of its own still open.

#include "ClientStart.h"
#include "DemoClientFixture.h"
#include "FaultProxy.h"
#include "ProgramRun.h"
#include "UserActions.h"

#include "app/wiring/ErrorBoundary.h"
#include "app/wiring/Wiring.h"
#include "losses/TeploRaschetForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/TipsForm.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kUser = QStringLiteral("ivanov");
const QString kLost = QStringLiteral("Связь с сервером прервана! Необходимо перезапустить \"Ведомир\"");

std::string S(const QString& s)
{
    return s.toStdString();
}

class ErrorBoundaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(dynamic_cast<TGuardedApplication*>(QCoreApplication::instance()), nullptr);
        ASSERT_TRUE(fServer->Started()) << S(fServer->Error());
        fServer->AddUser(kUser, 17, 2, false, 30000, 0);
        ASSERT_FALSE(fClient.Start().has_value()) << S(fClient.Boxes.Texts.join(QLatin1Char('|')));
        fAttached = fWiring.Attach(*Form());
        Form()->show();
    }
    void TearDown() override
    {
        while (WaitForm)
            HideWait();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        fAttached.reset();
        fClient.Stop();
        ActiveKontur = {};
        DynamicLoading = false;
    }
    TMainCForm* Form() const { return fClient.Form(); }
    QStringList& Boxes() { return fClient.Boxes.Texts; }

    std::unique_ptr<TDevServer> fServer = std::make_unique<TDevServer>();
    TAppWiring fWiring;
    TClientStart fClient {*fServer, kUser};
    std::unique_ptr<TAppWiring::TAttachment> fAttached;
};

TEST_F(ErrorBoundaryTest, GoingToTheParentContourAfterTheServerStoppedShowsABoxAndTheClientGoesOn)
{
    auto* up = Form()->findChild<QToolButton*>(QStringLiteral("GoToParentBt"));
    ASSERT_NE(up, nullptr);
    ActiveKontur.Id = 5;
    ActiveKontur.Caption = QStringLiteral("Квартал 5");
    fServer.reset();

    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(Boxes(), QStringList {kLost});
    EXPECT_FALSE(Form()->PingTimer->isActive()) << "no keep-alive to a lost server";
    EXPECT_EQ(WaitForm, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ActiveKontur.Id, 5);

    // The client is still there and answers the next click the same way.
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(Boxes(), (QStringList {kLost, kLost}));
    EXPECT_TRUE(Form()->isVisible());
}

TEST_F(ErrorBoundaryTest, AServerErrorInAnyHandlerShowsTheServersTextAndClearsTheWaiting)
{
    QPushButton command(QStringLiteral("Команда"));
    QObject::connect(&command, &QPushButton::clicked, [] {
        ShowWait();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        Dm->SConnection1->Call(QStringLiteral("NoSuchMethod"));
    });
    command.show();
    QTest::mouseClick(&command, Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes()[0].contains(QStringLiteral("NoSuchMethod"))) << S(Boxes()[0]);
    EXPECT_EQ(WaitForm, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A server error leaves the session as it was.
    EXPECT_TRUE(Dm->SConnection1->Connected());
    EXPECT_TRUE(Form()->PingTimer->isActive());

    QObject::connect(&command, &QPushButton::pressed, [] { throw std::runtime_error("Ошибка разбора"); });
    QTest::mouseClick(&command, Qt::LeftButton);
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Ошибка разбора")));
}

TEST_F(ErrorBoundaryTest, YesToTheExitQuestionEndsTheProgramWithTheTipsWindowOpen)
{
    auto* tips = new TTipsForm;
    tips->show();
    QSignalSpy closed(Form(), &TMainCForm::Closed);
    // "Нет" keeps the program.
    fClient.Boxes.Script = {TDialogAnswer::No()};
    EXPECT_FALSE(Form()->close());
    EXPECT_EQ(closed.count(), 0);

    fClient.Boxes.Script = {TDialogAnswer::Yes()};
    EXPECT_TRUE(Form()->close());
    EXPECT_EQ(
        Boxes(), (QStringList {QStringLiteral("Выйти из \"Ведомир\"?"), QStringLiteral("Выйти из \"Ведомир\"?")}));
    EXPECT_EQ(closed.count(), 1);
    tips->close();
}

TEST_F(ErrorBoundaryTest, AfterALostConnectionTheExitSaysSoAndEndsTheProgram)
{
    fServer.reset();
    QTest::mouseClick(Form()->findChild<QToolButton*>(QStringLiteral("GoToParentBt")), Qt::LeftButton);
    QSignalSpy closed(Form(), &TMainCForm::Closed);
    EXPECT_TRUE(Form()->close());
    EXPECT_EQ(
        Boxes().last(), QStringLiteral("Соединение с сервером не установлено. Производится закрытие \"Ведомир\""));
    EXPECT_EQ(closed.count(), 1);
}

// The heat losses with flows on the demo town: the server falls silent in the middle of the run,
// past the time the client waits for an answer. The run ends as it ends when the connection is
// lost, with the box that says so, the waiting gone and the client still there.
class ErrorBoundaryDemoTest : public TDemoClientTest
{
protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TTeploRaschetForm*>(w))
                delete w;
        TDemoClientTest::TearDown();
    }
};

TEST_F(ErrorBoundaryDemoTest, AServerSilentPastTheWaitEndsAHeatLossRunAsALostConnectionAndTheClientGoesOn)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(ActiveIstok.Id, 0);
    QAction* command = f->Action(QStringLiteral("acTeploPoteriRaschet"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(ui_test::Trigger(command));
    TTeploRaschetForm* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TTeploRaschetForm*>(top); t && t->isVisible())
            w = t;
    ASSERT_NE(w, nullptr);
    Dm->SConnection1->SetIdleTimeout(1500);
    // The volumes of the source's systems, asked once the sources and their schedules are read.
    fServer.Hook(QStringLiteral("Test_SilenceNext"), {QStringLiteral("CalcPotrObem")});
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(w, QStringLiteral("Расчет"))));
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {kLost});
    EXPECT_TRUE(w->InfoMemo->toPlainText().contains(QStringLiteral("Начало расчета источника")))
        << "the run got as far as the volumes";
    EXPECT_FALSE(w->InfoMemo->toPlainText().contains(QStringLiteral("Вывод результатов расчета")));
    EXPECT_EQ(WaitForm, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(Dm->SConnection1->Connected());
    EXPECT_FALSE(f->PingTimer->isActive()) << "no keep-alive to a silent server";
    // The client goes on: its windows stand, and the next press says the same.
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(w, QStringLiteral("Расчет"))));
    EXPECT_EQ(fClient.Boxes.Texts, (QStringList {kLost, kLost}));
}

// The keep-alive through a proxy. Every answer of the server comes a second late, past what a
// call waits here (a loaded machine), with the keep-alive ticking twenty times a second: no
// slow answer is taken for a lost server. Then a start whose scheme load is cut inside its rows
// with the keep-alive ticking all through it: the start-up tells of the cut (its box ends the
// program) and the keep-alive adds no box of its own.
TEST_F(ErrorBoundaryDemoTest, TheKeepAliveWaitsForASlowServerAndACutLoadIsToldOnce)
{
    const auto start = [this](TFaultProxy& proxy, qint64* created) -> TMainCForm* {
        fClient.Ini().WriteInteger(QStringLiteral("Connection"), QStringLiteral("VDServerPort"), proxy.Port());
        TMainCForm* f = StartClient();
        if (!f)
            return nullptr;
        *created = proxy.BytesToClient();
        f->resize(1280, 800);
        f->show();
        return f;
    };
    TFaultProxy slow(static_cast<quint16>(fServer.Port()));
    qint64 created = 0;
    TMainCForm* f = start(slow, &created);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->FormShow());
    const qint64 shown = slow.BytesToClient() - created;

    fClient.Boxes.Texts.clear();
    Dm->SConnection1->SetIdleTimeout(300);
    slow.DelayServer(1000);
    f->PingTimer->setInterval(50);
    // Two keep-alives answered: three sent, as the next goes once the last one's answer is in.
    QSet<qint64> sent;
    for (int i = 0; i < 6000 && sent.size() < 3 && fClient.Boxes.Texts.isEmpty(); ++i) {
        QTest::qWait(20);
        if (f->PingId != 0)
            sent.insert(f->PingId);
    }
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {});
    EXPECT_GE(sent.size(), 3);
    EXPECT_TRUE(Dm->SConnection1->Connected());
    EXPECT_TRUE(f->PingTimer->isActive());

    fAttached.reset();
    fClient.Stop();
    TFaultProxy cutting(static_cast<quint16>(fServer.Port()));
    TMainCForm* g = start(cutting, &created);
    ASSERT_NE(g, nullptr);
    g->PingTimer->setInterval(1);
    cutting.CutAfter(shown / 2);
    fClient.Boxes.Texts.clear();
    bool cut = false;
    try {
        g->FormShow();
    } catch (const EConnectionError&) {
        cut = true;
    }
    EXPECT_TRUE(cut) << "the stream was cut half-way through the start";
    QTRY_VERIFY(!g->PingTimer->isActive());
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {});
}

// The real program on the demo town, its tips window open, told by the server to leave: the
// process ends.
TEST(ProgramExitTest, TheProcessEndsWithTheTipsWindowOpen)
{
    TDevServer server(TDevServer::Demo(kUser));
    ASSERT_TRUE(server.Started()) << S(server.Error());
    ASSERT_FALSE(server.SqlRows(QStringLiteral("SELECT Id FROM tips")).isEmpty());
    TClientStart start(server, kUser);
    TProgramRun program(start, kUser);
    ASSERT_TRUE(program.Start());
    // The tips come last in the first showing.
    QString calls;
    for (int i = 0; i < 1200 && !calls.contains(QStringLiteral("TipsInfo")); ++i) {
        QTest::qWait(50);
        calls = server.CallLog(kUser);
        ASSERT_EQ(program.Process.state(), QProcess::Running) << S(program.Log());
    }
    ASSERT_TRUE(calls.contains(QStringLiteral("TipsInfo"))) << S(calls);
    server.Hook(QStringLiteral("Test_SendCallback"),
        {kUser, QStringLiteral("ShutDownNotice"), QStringLiteral("[[2, \"Сервер будет остановлен\"], [1, 1]]")});
    ASSERT_TRUE(program.WaitForFinished()) << S(program.Log());
    EXPECT_EQ(program.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process.exitCode(), 0);
    EXPECT_TRUE(program.Log().contains(QStringLiteral("Производится закрытие"))) << S(program.Log());
}

} // namespace
