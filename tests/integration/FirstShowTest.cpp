// The first showing of the whole client, wired as the program wires it, on the
// demo town: the user's last model and contour, the scheme in its window, the
// network types; and a user whose last model is closed to him.

#include "ExternalReaders.h"
#include "DemoClientFixture.h"

#include "app/wiring/Wiring.h"
#include "scheme/arrays/ModelsForm.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "UnderlayListsCounter.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QPixmap>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

class FirstShowTest : public TDemoClientTest
{
protected:
    TMainCForm* Start()
    {
        TMainCForm* f = StartClient();
        EXPECT_NE(f, nullptr);
        return f;
    }
};

TEST_F(FirstShowTest, OpensTheLastModelAndContourWithItsScheme)
{
    TMainCForm* f = Start();
    ASSERT_NE(f, nullptr);
    f->resize(1280, 800);
    f->show();
    ASSERT_TRUE(f->FormShow());
    EXPECT_GT(ActiveObjectId, 0);
    EXPECT_GT(ActiveKontur.Id, 0);
    EXPECT_EQ(f->KonturEdit->text(), ActiveKontur.Caption);
    EXPECT_TRUE(f->windowTitle().startsWith(QStringLiteral("Ведомир [Б] "))) << S(f->windowTitle());
    EXPECT_GT(PotrebArr->Length(), 1000);
    EXPECT_GT(PipeArr->Length(), 1000);
    EXPECT_GT(TKamArr->Length(), 0);
    EXPECT_GT(f->NetworksCB->count(), 1);
    EXPECT_EQ(f->MdiArea->subWindowList().size(), 1) << "the first scheme window";

    // The heating network, so that its pipes and consumers show too.
    f->NetworksCB->setCurrentIndex(1);
    f->NetworksCBChange();
    EXPECT_EQ(ActiveNetwork.Id, 1);

    // The picture of the demo start, kept beside the build for whoever reviews it. The run
    // under a real X server names its own picture (VD_FIRST_SHOW_PNG).
    const QString dir = ArtefactsDir();
    QDir().mkpath(dir);
    QString name = qEnvironmentVariable("VD_FIRST_SHOW_PNG");
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        name = QStringLiteral("first-show.png");
    EXPECT_TRUE(f->grab().save(QDir(dir).filePath(name)));
}

TEST_F(FirstShowTest, EmptiesTheUnderlayListsOnTheSplash)
{
    TUnderlayListsCounter lists;
    const int& cleared = lists.Cleared;
    TMainCForm* f = Start();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->FormShow());
    EXPECT_EQ(cleared, 1);
}

TEST_F(FirstShowTest, ChoosingAModelLeavesNoSourceActive)
{
    TMainCForm* f = Start();
    ASSERT_NE(f, nullptr);
    f->show();
    ASSERT_TRUE(f->FormShow());
    ASSERT_GT(ActiveKontur.Id, 0);
    // A source of the model before, with its temperature in the box.
    ActiveIstok.Id = 501;
    ActiveIstok.Caption = QStringLiteral("Котельная №1");
    f->TempEdit->setText(QStringLiteral("-12"));
    f->StatusPanels[3]->setText(QStringLiteral("Активный источник: Котельная №1"));

    TObjectsForm chooser(f);
    chooser.show();
    QTreeWidgetItem* node = chooser.FindNode(ActiveObjectId);
    ASSERT_NE(node, nullptr);
    chooser.ObjectsTView->clearSelection();
    node->setSelected(true);
    fClient.Boxes.Script = {TDialogAnswer::Yes()};
    chooser.acSelect->trigger();
    ASSERT_EQ(chooser.result(), mrOk);
    EXPECT_EQ(ActiveIstok.Id, -1);
    EXPECT_EQ(f->TempEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(f->StatusPanels[3]->text(), QStringLiteral("Активный источник: Не выбран источник"));
}

// The demo opens on a district that holds its own network, so that it is drawn
// in colour and can be selected: the boiler house, the main's chambers and
// valves, the branches and the houses along the streets.
TEST_F(FirstShowTest, TheOpeningContourHoldsItsOwnNetwork)
{
    TMainCForm* f = Start();
    ASSERT_NE(f, nullptr);
    f->resize(1280, 800);
    f->show();
    ASSERT_TRUE(f->FormShow());
    ASSERT_GT(ActiveKontur.Id, 0);
    const struct
    {
        TObjType kind;
        int atLeast;
    } cases[] = {{obKotel, 1}, {obTKam, 5}, {obZad, 5}, {obUsel, 20}, {obPotr, 100}, {obTruba, 200}, {obKanal, 5},
        {obPozhGidr, 5}, {obDrKolodec, 5}, {obDrClear, 1}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(ObjTypeCaption(tc.kind).toStdString());
        int own = 0;
        for (int i = 0; i < SchemArrayLength(tc.kind); ++i)
            own += SchemArrayObjectAt(tc.kind, i)->IdKontur() == ActiveKontur.Id;
        EXPECT_GE(own, tc.atLeast);
    }
    // Houses carry their address; the water mains have their own network and layer.
    EXPECT_EQ(fServer.SqlRows(
                  QStringLiteral("SELECT count(*) FROM scheme_rows WHERE Tip = 1 AND (ShortCap = '' OR Number = '')")),
        QStringList {QStringLiteral("0")});
    EXPECT_EQ(
        fServer.SqlRows(QStringLiteral("SELECT DISTINCT IdLayer FROM scheme_rows WHERE IdObject = %1 AND IdNetwork = 3")
                            .arg(ActiveObjectId)),
        QStringList {QStringLiteral("2")});
    EXPECT_EQ(fServer.SqlRows(
                  QStringLiteral("SELECT Caption FROM layers WHERE IdObject = %1 ORDER BY Id").arg(ActiveObjectId)),
        (QStringList {QStringLiteral("Базовый слой"), QStringLiteral("Водопровод"), QStringLiteral("Канализация"),
            QStringLiteral("Кварталы")}));
}

TEST_F(FirstShowTest, AUserWithoutAnyOpenModelIsToldAndTheClientEnds)
{
    // A server without models; the user's last model is gone.
    TDevServer empty;
    ASSERT_TRUE(empty.Started()) << S(empty.Error());
    empty.AddUser(QStringLiteral("petrov"), 41, 2);
    {
        auto c = empty.Connect(QStringLiteral("petrov"));
        ASSERT_EQ(TDevServer::Login(*c).Result, 1);
        int gone = 987654;
        c->Call(QStringLiteral("SaveUserParams"), {1, TArg::Ref(gone)});
        c->Call(QStringLiteral("ShutDownClient"));
    }
    TClientStart client {empty, QStringLiteral("petrov")};
    ASSERT_FALSE(client.Start().has_value());
    auto attached = fWiring.Attach(*client.Form());
    // The message, then the chooser closed without a choice, then its own message.
    client.Boxes.Script = {TDialogAnswer::OK(), TDialogAnswer::Reject(), TDialogAnswer::OK()};
    EXPECT_FALSE(client.Form()->FormShow());
    ASSERT_GE(client.Boxes.Texts.size(), 2);
    EXPECT_EQ(
        client.Boxes.Texts[0], QStringLiteral("На прошлый объект был закрыт доступ! Пожалуйста, выберите новый!"));
    EXPECT_TRUE(
        client.Boxes.Texts.contains(QStringLiteral("У Вас нет ни одного доступного объекта! Выход из программы!")));
    EXPECT_TRUE(empty.CallLog(QStringLiteral("petrov")).endsWith(QStringLiteral("ShutDownClient")))
        << S(empty.CallLog(QStringLiteral("petrov")));
    EXPECT_FALSE(Dm->SConnection1->Connected());
    attached.reset();
    client.Stop();
}

// A newcomer meets a grey "Расчет": its hint says what it waits for until a source is
// active, and is its own hint again after.
TEST_F(FirstShowTest, TheCalculationSaysWhatItWaitsForUntilASourceIsActive)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    f->NetworksCB->setCurrentIndex(1);
    f->NetworksCBChange();
    ASSERT_LT(ActiveIstok.Id, 1) << "no source is active at the start unless the settings ask";
    auto* calc = f->findChild<QAction*>(QStringLiteral("acDoRaschet"));
    ASSERT_NE(calc, nullptr);
    EXPECT_FALSE(calc->isEnabled());
    EXPECT_TRUE(calc->toolTip().startsWith(QStringLiteral("Выполнить расчет ("))) << S(calc->toolTip());
    EXPECT_TRUE(calc->toolTip().contains(QStringLiteral("\"Активировать\""))) << S(calc->toolTip());
    EXPECT_EQ(calc->statusTip(), calc->toolTip());

    f->SetActiveIstok(0, obKotel);
    EXPECT_TRUE(calc->isEnabled());
    EXPECT_EQ(calc->toolTip(), QStringLiteral("Выполнить расчет"));
    EXPECT_EQ(calc->statusTip(), QStringLiteral("Выполнить расчет"));
}

// "Автоматическая активация источника" brings the source of the contour the client opens on,
// not only of a contour chosen later, so that the calculation is ready at the start.
TEST_F(FirstShowTest, TheContourOfLastTimeBringsItsSourceWhenTheSettingsAsk)
{
    fClient.Ini().WriteBool(QStringLiteral("Editor"), QStringLiteral("AutoActiveIstok"), true);
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(ActiveKontur.Id, 0);
    EXPECT_GT(ActiveIstok.Id, 0);
    EXPECT_EQ(ActiveIstok.aType, obKotel);
    f->NetworksCB->setCurrentIndex(1);
    f->NetworksCBChange();
    auto* calc = f->findChild<QAction*>(QStringLiteral("acDoRaschet"));
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(calc->isEnabled());
}

} // namespace
