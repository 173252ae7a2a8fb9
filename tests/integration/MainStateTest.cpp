// The main window's current choices against the stand-in server: the network
// type box, the heat-use regimes, the temperature controls, the active-source
// panel, the editor mode and the command table.

#include "ClientStart.h"
#include "WorkedRegime.h"

#include "losses/TempRegimeService.h"
#include "losses/TempSchedule.h"
#include "platform/remote/ClientDataSet.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/Kontur.h"
#include "shell/MainServices.h"

#include <QTest>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

QStringList Items(const QComboBox* cb)
{
    QStringList out;
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i);
    return out;
}

class MainStateTest : public ::testing::Test
{
protected:
    static TDevServer::TOptions Town()
    {
        TDevServer::TOptions o;
        o.ExtraArgs = {QStringLiteral("--generate-town"), QStringLiteral("20")};
        return o;
    }
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ivanov"), 17, 2);
        fServer.SetAccess(2, QStringLiteral("fn_Edit"), 2);
        fServer.AddUser(QStringLiteral("sidorov"), 18, 2, /*readOnly=*/true);
        fServer.AddUser(QStringLiteral("petrov"), 19, 2);
        RegisterService<ITempRegimeService>(&LiveTempRegime());
        ActiveKontur = {};
        ActiveIstok = {};
        ActiveNetwork = {};
    }
    void TearDown() override
    {
        if (fClient)
            fClient->Stop();
        RegisterService<ITempRegimeService>(nullptr);
        ActiveKontur = {};
        ActiveIstok = {};
        ActiveNetwork = {};
    }
    TMainCForm* Start(const QString& user)
    {
        fClient = std::make_unique<TClientStart>(fServer, user);
        EXPECT_FALSE(fClient->Start().has_value());
        return fClient->Form();
    }
    // The worked regime of a source on a network type.
    void SeedRegime(int istok, int network) { SeedWorkedRegime(fServer, QStringLiteral("petrov"), istok, network); }

    TDevServer fServer {Town()};
    std::unique_ptr<TClientStart> fClient;
};

TEST_F(MainStateTest, NetworkTypesAndRegimes)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    f->LoadNetworkTypes(2);
    EXPECT_EQ(Items(f->NetworksCB), (QStringList {"Все типы сетей", "Отопление", "ГВС", "Водопровод", "Канализация"}));
    EXPECT_EQ(f->NetworksCB->currentIndex(), 2);
    EXPECT_EQ(ActiveNetwork.Id, 2);
    EXPECT_EQ(ActiveNetwork.Base, 1);
    EXPECT_EQ(ActiveNetwork.Caption, QStringLiteral("ГВС"));

    // An id the server does not know selects the first item: all networks.
    f->LoadNetworkTypes(99);
    EXPECT_EQ(f->NetworksCB->currentIndex(), 0);
    EXPECT_EQ(ActiveNetwork.Id, 0);
    EXPECT_EQ(ActiveNetwork.Base, -1);

    f->NetworksCB->setCurrentIndex(3);
    f->NetworksCBChange();
    EXPECT_EQ(ActiveNetwork.Id, 3);
    EXPECT_EQ(ActiveNetwork.Base, 2);

    f->UpdateKoefTeplo(2);
    EXPECT_EQ(Items(f->TeploKoefCBox), (QStringList {"не учитывать", "Рабочие дни", "Выходные дни"}));
    EXPECT_EQ(f->TeploKoefCBox->currentIndex(), 2);
    f->UpdateKoefTeplo(0);
    EXPECT_EQ(f->TeploKoefCBox->currentIndex(), 0);
}

TEST_F(MainStateTest, TemperatureControls)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    TDialogRecorder& boxes = fClient->Boxes;
    boxes.Texts.clear();

    f->SetActiveIstok(-1, obNil);
    EXPECT_EQ(f->StatusPanels[3]->text(), QStringLiteral("Активный источник: Не выбран источник"));
    EXPECT_EQ(f->TempEdit->text(), QStringLiteral("0"));
    f->TempBtnClick();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Нет активного источника!"));

    // A source without its objects loaded: the routines only read its id.
    ActiveIstok.Id = 501;
    f->LoadNetworkTypes(0);
    f->TempBtnClick();
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Необходимо перейти в один из коммуникационных слоев!"));

    f->LoadNetworkTypes(1);
    f->TempBtnClick();
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Для текущего источника не задан температурный график"));

    SeedRegime(501, 1);
    f->UpdateTempRegime();
    EXPECT_EQ(f->TempEdit->text(), QLocale().toString(-26.0));
    f->TempBtnClick(); // to the break point of the lower cut-off, which the schedule wrote back
    EXPECT_EQ(f->TempBtnTag, 1);
    EXPECT_NE(f->TempEdit->text(), QLocale().toString(0.0));
    EXPECT_EQ(f->TempBtn->toolTip(), QStringLiteral("Перейти на температуру воздуха в крайней точке"));
    f->TempBtnClick();
    EXPECT_EQ(f->TempBtnTag, 0);
    EXPECT_EQ(f->TempEdit->text(), QLocale().toString(-26.0));

    const int before = int(boxes.Texts.size());
    f->TempEdit->setText(QStringLiteral("-5.3"));
    f->TempEditCommit();
    EXPECT_EQ(boxes.Texts.size(), before);
    EXPECT_EQ(UserTnv, -5.3f);
    EXPECT_EQ(CurTnv, double(-5.3f)) << "the double copy takes the single-precision value";
    f->TempEdit->setText(QStringLiteral("тепло"));
    f->TempEditCommit();
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Некорректное значение текущей температуры окружающего воздуха"));
}

TEST_F(MainStateTest, OneEnterWithABadTemperatureShowsTheMessageOnce)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    // The temperature box shows with a contour, a source and a heat network.
    ActiveKontur.Id = 5;
    ActiveIstok.Id = 501;
    f->LoadNetworkTypes(1);
    f->UpdateActions();
    f->show();
    QApplication::setActiveWindow(f);
    f->TempEdit->setFocus();
    ASSERT_TRUE(f->TempEdit->hasFocus());

    // Each box takes the activation as a real modal box does, and gives it back when it closes.
    TDialogRecorder& boxes = fClient->Boxes;
    boxes.TakeActivation = true;
    boxes.Texts.clear();
    f->TempEdit->setText(QStringLiteral("тепло"));
    QTest::keyClick(f->TempEdit, Qt::Key_Return);
    EXPECT_EQ(
        boxes.Texts, QStringList {QStringLiteral("Некорректное значение текущей температуры окружающего воздуха")});
    EXPECT_TRUE(f->TempEdit->hasFocus()) << "the focus goes back to the box";

    // Leaving the box for another control still commits it.
    auto* other = new QLineEdit(f);
    other->show();
    other->setFocus();
    EXPECT_EQ(boxes.Texts.size(), 2);
}

TEST_F(MainStateTest, SetKonturUpdatesTheCommands)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    auto* results = new QAction(f);
    results->setObjectName(QStringLiteral("acResUchastki")); // needs a contour, a source and a network
    auto* byContour = new QAction(f);
    byContour->setObjectName(QStringLiteral("acSource_CTP")); // needs a contour
    f->LoadNetworkTypes(1);
    ActiveObjectId = 1; // the generated town
    ActiveKontur.Id = -1;
    ActiveIstok.Id = 501;
    f->UpdateActions();
    ASSERT_FALSE(results->isEnabled());
    ASSERT_FALSE(byContour->isEnabled());

    const QList<TKonturRow> konturs = ReadKonturList(0);
    ASSERT_FALSE(konturs.isEmpty());
    SetKontur(konturs.first().Id, konturs.first().Caption);
    ASSERT_EQ(ActiveKontur.Id, konturs.first().Id);
    EXPECT_TRUE(results->isEnabled());
    EXPECT_TRUE(byContour->isEnabled());

    LoadAccessRules();
    ASSERT_TRUE(EditorAllowed());
    SetKontur(-1, QStringLiteral("НЕ НАЙДЕН"));
    EXPECT_FALSE(results->isEnabled());
    EXPECT_FALSE(byContour->isEnabled());
    EXPECT_FALSE(f->acEditObjMode->isEnabled()) << "no editing without a contour";
}

TEST_F(MainStateTest, CommandsFollowTheChoices)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    // Commands of the menus join the window by name; the table decides their state.
    auto* heatLoss = new QAction(f);
    heatLoss->setObjectName(QStringLiteral("acTeploPoteriRaschet"));
    auto* pns = new QAction(f);
    pns->setObjectName(QStringLiteral("acViewPNS"));
    auto* calc = new QAction(f);
    calc->setObjectName(QStringLiteral("DoRaschetBtn"));
    auto* gvsItem = new QAction(f);
    gvsItem->setObjectName(QStringLiteral("GVSelevItem"));

    ActiveKontur.Id = 5;
    ActiveIstok.Id = 501;
    f->LoadNetworkTypes(0); // all networks
    f->UpdateActions();
    EXPECT_TRUE(heatLoss->isEnabled());
    EXPECT_FALSE(pns->isEnabled());
    EXPECT_TRUE(calc->isEnabled());
    EXPECT_FALSE(gvsItem->isVisible());

    f->LoadNetworkTypes(2); // hot water, base 1
    f->UpdateActions();
    EXPECT_TRUE(pns->isEnabled());
    EXPECT_TRUE(gvsItem->isVisible());

    ActiveIstok.Id = -1;
    f->UpdateActions();
    EXPECT_FALSE(heatLoss->isEnabled());
    EXPECT_FALSE(calc->isEnabled());

    // The editor and back, with the edit right loaded and the commands updated for it.
    LoadAccessRules();
    f->UpdateActions();
    ASSERT_EQ(GetAccess(QStringLiteral("fn_Edit")), 2);
    ASSERT_TRUE(EditorState.ModeFlags().Contains(emInfo));
    f->acChangeModeExecute();
    EXPECT_TRUE(EditorState.ModeFlags().Contains(emEditor));
    EXPECT_TRUE(f->acEditObjMode->isChecked());
    f->acChangeModeExecute();
    EXPECT_TRUE(EditorState.ModeFlags().Contains(emInfo));
    EXPECT_TRUE(f->InfoObjMode->isChecked());
}

TEST_F(MainStateTest, ReadOnlySessionNeverReachesTheEditorOrTheCalculation)
{
    TMainCForm* f = Start(QStringLiteral("sidorov"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ReadOnlyMode);
    auto* calc = new QAction(f);
    calc->setObjectName(QStringLiteral("DoRaschetBtn"));
    ActiveKontur.Id = 5;
    ActiveIstok.Id = 501;
    f->LoadNetworkTypes(1);
    LoadAccessRules();
    f->UpdateActions();
    EXPECT_FALSE(calc->isEnabled());
    EXPECT_FALSE(f->acEditObjMode->isEnabled());

    f->acChangeModeExecute();
    f->acEditObjModeExecute();
    EXPECT_TRUE(EditorState.ModeFlags().Contains(emInfo));
    EXPECT_FALSE(EditorState.ModeFlags().Contains(emEditor));
}

} // namespace

namespace {

class MainExitTest : public MainStateTest
{};

TEST_F(MainExitTest, YesStoresThePlaceAndTheLayoutThenLeaves)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    f->LoadNetworkTypes(3);
    ActiveObjectId = 1;
    ActiveKontur.Id = 4;
    fClient->Boxes.Script = {TDialogAnswer::No()};
    EXPECT_FALSE(f->FormCloseQuery()) << "No keeps the window";
    EXPECT_FALSE(fServer.CallLog(QStringLiteral("ivanov")).contains(QStringLiteral("SaveUserParams")));

    fClient->Boxes.Script = {TDialogAnswer::Yes()};
    EXPECT_TRUE(f->FormCloseQuery());
    EXPECT_TRUE(fServer.CallLog(QStringLiteral("ivanov"))
                    .endsWith(QStringLiteral("SaveUserParams,SaveUserParams,ShutDownClient")))
        << S(fServer.CallLog(QStringLiteral("ivanov")));
    EXPECT_FALSE(Dm->SConnection1->Connected());
    TIniFile ini(fClient->Path(QStringLiteral("VDclient.ini")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("WorkSpace"), QStringLiteral("LastNetwork"), 0), 3);
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("ViewParams"), QStringLiteral("VisZad")));

    // The place went to the server: another session of the user reads it back.
    auto c = fServer.Connect(QStringLiteral("ivanov"));
    ASSERT_EQ(TDevServer::Login(*c).Result, 1);
    TClientDataSet ds(QStringLiteral("dspPotrSystem"), c.get());
    c->Call(QStringLiteral("GetUserParams"), {0});
    ds.Open();
    ASSERT_FALSE(ds.IsEmpty());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("LastObject"))->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("LastKontur"))->AsInteger(), 4);
}

// A read-only session stores nothing on the server: its exit asks for no place to be stored, and
// keeps the layout of the windows on this machine all the same.
TEST_F(MainExitTest, AReadOnlySessionLeavesWithTheLayoutKeptAndNothingStoredOnTheServer)
{
    TMainCForm* f = Start(QStringLiteral("sidorov"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ReadOnlyMode);
    f->LoadNetworkTypes(3);
    ActiveObjectId = 1;
    ActiveKontur.Id = 4;
    fClient->Boxes.Texts.clear();
    fClient->Boxes.Script = {TDialogAnswer::Yes()};
    EXPECT_TRUE(f->FormCloseQuery());
    EXPECT_EQ(fClient->Boxes.Texts.size(), 1) << "the question to leave, and no message of a refusal";
    const QString calls = fServer.CallLog(QStringLiteral("sidorov"));
    EXPECT_FALSE(calls.contains(QStringLiteral("SaveUserParams"))) << S(calls);
    EXPECT_TRUE(calls.endsWith(QStringLiteral("ShutDownClient"))) << S(calls);
    TIniFile ini(fClient->Path(QStringLiteral("VDclient.ini")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("WorkSpace"), QStringLiteral("LastNetwork"), 0), 3);
}

TEST_F(MainExitTest, ABrokenConnectionClosesWithoutSaving)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    Dm->SConnection1->Close();
    fClient->Boxes.Texts.clear();
    EXPECT_TRUE(f->FormCloseQuery());
    ASSERT_EQ(fClient->Boxes.Texts.size(), 1);
    EXPECT_EQ(fClient->Boxes.Texts[0],
        QStringLiteral("Соединение с сервером не установлено. Производится закрытие \"Ведомир\""));
    EXPECT_FALSE(fServer.CallLog(QStringLiteral("ivanov")).contains(QStringLiteral("SaveUserParams")));
    TIniFile ini(fClient->Path(QStringLiteral("VDclient.ini")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("WorkSpace"), QStringLiteral("LastNetwork")));
}

TEST_F(MainExitTest, ServerCountdownShowsEverySecondThenLeaves)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    f->ClientShutDownNotice(5);
    QStringList captions;
    for (int i = 0; i < 5; ++i) {
        f->ShutDownTimerTimer();
        captions << f->windowTitle();
    }
    EXPECT_EQ(captions.first(), QStringLiteral("Ведомир - ВНИМАНИЕ! До автоматического завершения работы осталось: 4"));
    EXPECT_EQ(captions.last(), QStringLiteral("Ведомир - ВНИМАНИЕ! До автоматического завершения работы осталось: 0"));
    EXPECT_FALSE(f->ShutDownTimer->isActive());
    EXPECT_TRUE(fServer.CallLog(QStringLiteral("ivanov")).endsWith(QStringLiteral("ShutDownClient")));
    EXPECT_FALSE(Dm->SConnection1->Connected());
}

} // namespace

namespace {

TEST_F(MainStateTest, LosingTheServerStopsTheKeepAliveAndSaysSoOnce)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->PingTimer->isActive());
    f->PingTimer->stop(); // the ticks below are the test's own
    TSocketConnection& c = *Dm->SConnection1;
    // A tick sends the keep-alive; the next takes its answer once it is in and sends another.
    f->PingTimerTimer();
    ASSERT_NE(f->PingId, 0);
    QTRY_VERIFY(c.Settled(f->PingId));
    fClient->Boxes.Texts.clear();
    f->PingTimerTimer();
    EXPECT_TRUE(c.Connected()) << "an answered keep-alive changes nothing";
    EXPECT_TRUE(fClient->Boxes.Texts.isEmpty());
    QTRY_VERIFY(c.Settled(f->PingId));
    f->PingTimer->start();
    // The server drops the connection at the next keep-alive: the tick after it says so.
    fServer.Hook(QStringLiteral("Test_DropNext"), {QStringLiteral("IamLive")});
    f->PingTimerTimer();
    QTRY_VERIFY(!c.Connected());
    f->PingTimerTimer();
    EXPECT_FALSE(f->PingTimer->isActive());
    ASSERT_EQ(fClient->Boxes.Texts.size(), 1);
    EXPECT_EQ(
        fClient->Boxes.Texts[0], QStringLiteral("Связь с сервером прервана! Необходимо перезапустить \"Ведомир\""));
    f->PingTimerTimer();
    EXPECT_EQ(fClient->Boxes.Texts.size(), 1) << "one fault, one box";
}

} // namespace

// A right press on the source panel reaches the scheme window's menu of the active source:
// only boiler houses, central heat points and treatment facilities have one, and only with a
// source active.
TEST_F(MainStateTest, RightPressOnTheSourcePanelAsksForTheSourceMenu)
{
    TMainCForm* f = Start(QStringLiteral("ivanov"));
    ASSERT_NE(f, nullptr);
    f->show();
    struct TCase
    {
        int Id;
        TObjType Type;
        Qt::MouseButton Button;
        bool Asked;
    };
    const TCase cases[] = {{501, obKotel, Qt::RightButton, true}, {502, obCTP, Qt::RightButton, true},
        {503, obDrClear, Qt::RightButton, true}, {504, obPNS, Qt::RightButton, false},
        {501, obKotel, Qt::LeftButton, false}, {-1, obKotel, Qt::RightButton, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Id << " " << int(c.Type) << " " << int(c.Button));
        ActiveIstok.Id = c.Id;
        ActiveIstok.aType = c.Type;
        fClient->Boxes.Texts.clear();
        QTest::mousePress(f->StatusPanels[3], c.Button);
        EXPECT_EQ(fClient->Boxes.Texts.size(), c.Asked ? 1 : 0);
        // Released, so that no button stays held for the tests after this one.
        QTest::mouseRelease(f->StatusPanels[3], c.Button);
    }
    ActiveIstok = {};
}
