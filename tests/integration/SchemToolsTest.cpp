// The scheme window's small tools in the whole client on the demo town: the bookmarks kept in
// the settings file from one run to the next, going to a bookmark with its contour, and the
// navigator and the measuring line opened from the main window's buttons.

#include "ExternalReaders.h"
#include "DemoClientFixture.h"

#include "platform/core/LocaleNumber.h"
#include "platform/ini/IniFile.h"
#include "schemdefs/SchemColors.h"
#include "scheme/view/HotPointsForm.h"
#include "scheme/view/MeasureLine.h"
#include "scheme/view/NavigationForm.h"
#include "scheme/view/SchemForm.h"
#include "scheme/view/SelObjForm.h"
#include "scheme/arrays/SelObjectsTable.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/Layers.h"
#include "shell/HotPoints.h"
#include "shell/Kontur.h"
#include "shell/ParamSet.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class SchemToolsTest : public TDemoClientTest
{
protected:
    void TearDown() override
    {
        FreeHotPoints();
        WithKontur = false;
        InitSelObjects();
        ActiveLayerId = 0;
        TDemoClientTest::TearDown();
    }
    TMainCForm* Show()
    {
        TMainCForm* f = ShowClient();
        if (!f || !SchemForm)
            return nullptr;
        SchemForm->SBox->setFocus();
        return f;
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(SchemForm->SBox, Qt::Key(key), mods);
    }
    QString IniName() const { return fClient.Path(QStringLiteral("VDclient.ini")); }
};

TEST_F(SchemToolsTest, ABookmarkSetWithCtrlDigitIsWrittenAtExitAndReadByTheNextStart)
{
    TMainCForm* f = Show();
    ASSERT_NE(f, nullptr);
    auto* window = f->findChild<THotPointsForm*>(QStringLiteral("HotPointsForm"));
    ASSERT_NE(window, nullptr) << "made with the first showing";
    EXPECT_FALSE(window->isVisible());
    f->Action(QStringLiteral("HotPointsTB"))->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->CapEdit[3]->isEnabled());
    EXPECT_EQ(window->CapEdit[3]->text(), QStringLiteral("Свободно"));

    SchemForm->SetScale(150);
    SchemForm->SetHorzPos(300);
    SchemForm->SetVertPos(200);
    const int h = SchemForm->HorzPos();
    const int v = SchemForm->VertPos();
    Key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(window->CapEdit[3]->isEnabled());
    EXPECT_EQ(window->CapEdit[3]->text(), QStringLiteral("Присвоено"));
    const int kontur = ActiveKontur.Id;

    fClient.Boxes.Script = {TDialogAnswer::Yes()};
    ASSERT_TRUE(f->FormCloseQuery());
    {
        const TIniFile ini(IniName());
        EXPECT_TRUE(ini.ReadBool(kHotPointsSection, QStringLiteral("HotPoint3:Busy"), false));
        EXPECT_EQ(ini.ReadString(kHotPointsSection, QStringLiteral("HotPoint3:Cap")), QStringLiteral("Присвоено"));
        EXPECT_EQ(ini.ReadInteger(kHotPointsSection, QStringLiteral("HotPoint3:X"), -1), h);
        EXPECT_EQ(ini.ReadInteger(kHotPointsSection, QStringLiteral("HotPoint3:Y"), -1), v);
        EXPECT_EQ(ini.ReadInteger(kHotPointsSection, QStringLiteral("HotPoint3:Scale"), -1), 150);
        EXPECT_EQ(ini.ReadInteger(kHotPointsSection, QStringLiteral("HotPoint3:Kontur"), -1), kontur);
        EXPECT_FALSE(ini.ReadBool(kHotPointsSection, QStringLiteral("HotPoint4:Busy"), true));
        EXPECT_EQ(ini.ReadString(kHotPointsSection, QStringLiteral("HotPoint4:Cap")), QStringLiteral("Свободна"));
    }

    // The next start reads them; nothing of this run stays in memory.
    FreeHotPoints();
    fAttached.reset();
    fClient.Stop();
    f = Show();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(HotPoints[3].Busy);
    EXPECT_EQ(SchemForm->ScalePct(), 100);
    Key(Qt::Key_4); // a free bookmark does nothing
    EXPECT_EQ(SchemForm->ScalePct(), 100);
    Key(Qt::Key_3);
    EXPECT_EQ(SchemForm->ScalePct(), 150);
    EXPECT_EQ(SchemForm->HorzPos(), h);
    EXPECT_EQ(SchemForm->VertPos(), v);

    // The window's buttons: the right button sets, the left one goes, a free one does nothing.
    window = f->findChild<THotPointsForm*>(QStringLiteral("HotPointsForm"));
    ASSERT_NE(window, nullptr);
    f->Action(QStringLiteral("HotPointsTB"))->trigger();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->CapEdit[3]->text(), QStringLiteral("Присвоено"));
    SchemForm->SetScale(100);
    QTest::mouseClick(window->HotPointB[6], Qt::LeftButton);
    EXPECT_EQ(SchemForm->ScalePct(), 100);
    QTest::mouseClick(window->HotPointB[6], Qt::RightButton);
    EXPECT_TRUE(HotPoints[6].Busy);
    EXPECT_EQ(HotPoints[6].Scale, 100);
    EXPECT_EQ(window->CapEdit[6]->text(), QStringLiteral("Присвоено"));
    QTest::mouseClick(window->HotPointB[3], Qt::LeftButton);
    EXPECT_EQ(SchemForm->ScalePct(), 150);

    // Clearing asks, then writes the free bookmarks at once.
    fClient.Boxes.Texts.clear();
    fClient.Boxes.Script = {TDialogAnswer::No()};
    window->ClearAllSB->click();
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Очистить содержимое закладок?")});
    EXPECT_TRUE(HotPoints[3].Busy) << "answered No";
    fClient.Boxes.Script = {TDialogAnswer::Yes()};
    window->ClearAllSB->click();
    EXPECT_FALSE(HotPoints[3].Busy);
    EXPECT_FALSE(window->CapEdit[3]->isEnabled());
    EXPECT_EQ(window->CapEdit[3]->text(), QStringLiteral("Свободно"));
    const TIniFile ini(IniName());
    EXPECT_FALSE(ini.ReadBool(kHotPointsSection, QStringLiteral("HotPoint3:Busy"), true));
    EXPECT_EQ(ini.ReadString(kHotPointsSection, QStringLiteral("HotPoint3:Cap")), QStringLiteral("Свободна"));
    // Closing the window raises its button.
    window->close();
    EXPECT_FALSE(f->Action(QStringLiteral("HotPointsTB"))->isChecked());
}

TEST_F(SchemToolsTest, GoingToABookmarkTakesItsContourOnlyWhenTheUserHasIt)
{
    TMainCForm* f = Show();
    ASSERT_NE(f, nullptr);
    const int start = ActiveKontur.Id;
    ASSERT_GT(start, 0);
    int other = -1;
    QString otherCaption;
    for (const TKonturRow& r : ReadKonturList(1))
        if (r.Id != start && r.IdKon >= 0) {
            other = r.Id;
            otherCaption = r.Caption;
            break;
        }
    ASSERT_GT(other, 0);

    HotPoints[1] = THotPoint {40, 30, 100, QStringLiteral("Дальний"), true, other};
    HotPoints[2] = THotPoint {80, 60, 200, QStringLiteral("Чужой"), true, 987654};
    // Without "с контуром" only the view moves.
    WithKontur = false;
    GoToHotPoint(1);
    EXPECT_EQ(ActiveKontur.Id, start);
    EXPECT_EQ(SchemForm->HorzPos(), 40);

    WithKontur = true;
    // A contour the user's list does not hold: the view moves, the contour stays.
    GoToHotPoint(2);
    EXPECT_EQ(SchemForm->ScalePct(), 200);
    EXPECT_EQ(SchemForm->HorzPos(), 80);
    EXPECT_EQ(ActiveKontur.Id, start);
    // One of the user's contours becomes the active one.
    GoToHotPoint(1);
    EXPECT_EQ(SchemForm->ScalePct(), 100);
    EXPECT_EQ(ActiveKontur.Id, other);
    EXPECT_EQ(ActiveKontur.Caption, otherCaption);
}

TEST_F(SchemToolsTest, TheNavigatorAndTheMeasuringLineFromTheMainWindow)
{
    TMainCForm* f = Show();
    ASSERT_NE(f, nullptr);
    f->NetworksCB->setCurrentIndex(1);
    f->NetworksCBChange();

    // The navigator lives inside the scheme window while its button is down.
    QAction* navBtn = f->Action(QStringLiteral("NavigationBtn"));
    navBtn->trigger();
    auto* nav = SchemForm->findChild<TNavigationForm*>(QStringLiteral("NavigationForm"));
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(nav->isVisible());
    EXPECT_EQ(nav->NavigationPBox->width(), ParamSet.Navigation.NavSize) << "the window is wider than high";
    // The demo's lines and consumers are drawn in the thumbnail.
    const QColor field = ColorToQColor(SchemColor(QStringLiteral("WorkPlace")));
    int drawn = 0;
    const QImage& thumb = nav->NavBitmap();
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x)
            drawn += thumb.pixelColor(x, y) != field;
    EXPECT_GT(drawn, 50);
    // The zoom buttons go through the scheme window.
    nav->ZoomPlusBtn->click();
    EXPECT_EQ(SchemForm->ScalePct(), 105);
    EXPECT_EQ(nav->SchemScale(), 105);

    // The ruler shows the panel; two presses in the add mode lay a line.
    f->Action(QStringLiteral("acMeasureLine"))->trigger();
    ASSERT_TRUE(SchemForm->MeasLinePanel->isVisible());
    SchemForm->MeasLinePanel->AddPointBtn->click();
    QWidget* area = SchemForm->SBox->viewport();
    for (QPoint p : {QPoint(420, 200), QPoint(720, 200), QPoint(720, 600)}) {
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, p);
    }
    ASSERT_EQ(MeasureLine->Vertices().size(), 3);
    const double units = (300 + 400) * 100.0 / 105;
    EXPECT_EQ(SchemForm->MeasLinePanel->MeasLineLengthLab->text(),
        LocaleNumber(units * ParamSet.Grid.Koef, 2) + QStringLiteral(" м"));
    SchemForm->RepaintAll();
    QCoreApplication::processEvents();

    // The picture of both tools, kept beside the build for whoever reviews it.
    const QString dir = ArtefactsDir();
    QDir().mkpath(dir);
    EXPECT_TRUE(SchemForm->grab().save(QDir(dir).filePath(QStringLiteral("navigator-and-measuring-line.png"))));

    // The ruler off: the panel goes, the line stays for the next time.
    f->Action(QStringLiteral("acMeasureLine"))->trigger();
    EXPECT_FALSE(SchemForm->MeasLinePanel->isVisible());
    EXPECT_EQ(MeasureLine->Vertices().size(), 3);

    // The button up releases the navigator; its own close box raises the button.
    navBtn->trigger();
    EXPECT_EQ(SchemForm->findChild<TNavigationForm*>(QStringLiteral("NavigationForm")), nullptr);
    navBtn->trigger();
    nav = SchemForm->findChild<TNavigationForm*>(QStringLiteral("NavigationForm"));
    ASSERT_NE(nav, nullptr);
    nav->findChild<QToolButton*>(QStringLiteral("CloseBtn"))->click();
    EXPECT_FALSE(navBtn->isChecked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SchemForm->findChild<TNavigationForm*>(QStringLiteral("NavigationForm")), nullptr);
}

// A right press on the select button opens the type-selection window; its layer command
// selects the chosen kinds of the active layer among the demo's objects.
TEST_F(SchemToolsTest, TheSelectButtonsRightPressChoosesTheKindsASelectionTakes)
{
    TMainCForm* f = Show();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(TKamArr->Length(), 0);
    const int layer = TKamArr->GetObj(0)->IdLayer();
    ActiveLayerId = layer;
    if (!VisibleLayers.contains(layer))
        VisibleLayers << layer;
    bool opened = false;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TSelObjForm*>(&d);
        if (!form)
            return;
        opened = true;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Выделяемые элементы"));
        form->UnCheckAllSB->click();
        form->SelObjCLB->item(int(obTKam) - 1)->setCheckState(Qt::Checked);
        form->LayerBtn->click();
        form->reject();
    };
    QWidget* button = f->findChild<QWidget*>(QStringLiteral("SelRegimBtn"));
    ASSERT_NE(button, nullptr);
    QTest::mousePress(button, Qt::RightButton);
    // Released, so that no later press in this process sees the right button still down.
    QTest::mouseRelease(button, Qt::RightButton);
    fClient.Boxes.OnModal = nullptr;
    ASSERT_TRUE(opened);
    int chambers = 0;
    for (int i = 0; i < TKamArr->Length(); ++i)
        if (TKamArr->GetObj(i) && TKamArr->GetObj(i)->IsSelected())
            ++chambers;
    EXPECT_GT(chambers, 0);
    for (int i = 0; i < PotrebArr->Length(); ++i)
        ASSERT_FALSE(PotrebArr->GetObj(i) && PotrebArr->GetObj(i)->IsSelected()) << "consumers are not chosen";
}

} // namespace
