// The right button on the main window's menu bar and tool bars, as a user meets it on the demo
// town: the menu offers the bar switches of "Вид → Панели инструментов" and nothing else (the
// hidden maintenance bar least of all), and whatever it switches, that menu and the saved
// "MainCoolBarView" say the same.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "platform/ini/IniFile.h"
#include "shell/MainCForm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

using namespace ui_test;

std::string S(const QStringList& l)
{
    return l.join(QLatin1Char('|')).toStdString();
}

// The switches as "Вид → Панели инструментов" lists them.
const QStringList kBarSwitches = {QStringLiteral("Расчет"), QStringLiteral("Пьезометр"), QStringLiteral("Инфо/Ред"),
    QStringLiteral("Тепловые коэф-ты"), QStringLiteral("Контура/Объекты"), QStringLiteral("Режимы отображения схемы"),
    QStringLiteral("Слои"), QStringLiteral("Отображение схемы"), QStringLiteral("Векторная подложка"),
    QStringLiteral("Растровая подложка")};

QAction* ItemOf(QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions())
        if (PlainCaption(a->text()) == caption)
            return a;
    return nullptr;
}

// Picks an item of an open pop-up menu with the mouse.
bool PickFromPopup(QMenu* menu, const QString& caption)
{
    QAction* a = ItemOf(menu, caption);
    if (!a)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    return true;
}

class MainBarsMenuTest : public TDemoClientTest
{};

TEST_F(MainBarsMenuTest, TheRightButtonOffersOnlyTheBarSwitches)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    QMenu* viewBars = f->findChild<QMenu*>(QStringLiteral("Menu:Вид/Панели инструментов"));
    ASSERT_NE(viewBars, nullptr);
    ASSERT_EQ(MenuCaptions(viewBars), kBarSwitches);

    const struct
    {
        const char* where;
        QWidget* target;
    } places[] = {
        {"the menu bar", f->menuBar()},
        {"the mode bar", f->findChild<QToolBar*>(QStringLiteral("tbMode"))},
        {"the view-mode bar", f->findChild<QToolBar*>(QStringLiteral("ViewsToolBar"))},
        {"the service bar", f->findChild<QToolBar*>(QStringLiteral("ServiceToolBar"))},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.where);
        ASSERT_NE(p.target, nullptr);
        // Beside the menus or the buttons, at the far end of the bar.
        QPointer<QMenu> menu = RightClick(p.target, QPoint(p.target->width() - 3, p.target->height() / 2));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(MenuCaptions(menu), kBarSwitches) << S(MenuCaptions(menu));
        for (QAction* a : menu->actions())
            EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
        menu->close();
    }
    auto* maintenance = f->findChild<QToolBar*>(QStringLiteral("DopFunctionsToolBar"));
    ASSERT_NE(maintenance, nullptr);
    EXPECT_TRUE(maintenance->isHidden());
}

TEST_F(MainBarsMenuTest, TheMenuTheViewMenuAndTheSavedLayoutStayInStep)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    auto* layers = f->findChild<QToolBar*>(QStringLiteral("LayerPanel"));
    ASSERT_NE(layers, nullptr);
    ASSERT_TRUE(layers->isVisible());
    QMenu* viewBars = f->findChild<QMenu*>(QStringLiteral("Menu:Вид/Панели инструментов"));
    ASSERT_NE(viewBars, nullptr);

    // Hidden from the right button's menu: the view menu's item is unchecked with it.
    QMenu* menu = RightClick(f->menuBar(), QPoint(f->menuBar()->width() - 3, f->menuBar()->height() / 2));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(PickFromPopup(menu, QStringLiteral("Слои")));
    EXPECT_FALSE(layers->isVisible());
    EXPECT_FALSE(ItemOf(viewBars, QStringLiteral("Слои"))->isChecked());

    // Shown again from the view menu: the next right-button menu has it checked.
    ASSERT_TRUE(PickMenuItem(f, QStringLiteral("Вид|Панели инструментов|Слои")));
    EXPECT_TRUE(layers->isVisible());
    QPointer<QMenu> again = RightClick(f->menuBar(), QPoint(f->menuBar()->width() - 3, f->menuBar()->height() / 2));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(ItemOf(again, QStringLiteral("Слои"))->isChecked());

    // Hidden once more and the program left: the saved layout says hidden.
    ASSERT_TRUE(PickFromPopup(again, QStringLiteral("Слои")));
    EXPECT_FALSE(layers->isVisible());
    fClient.Boxes.Script = {TDialogAnswer::Yes()};
    ASSERT_TRUE(f->FormCloseQuery());
    TIniFile ini(fClient.Path(QStringLiteral("VDclient.ini")));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("MainCoolBarView"), QStringLiteral("Layers"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("MainCoolBarView"), QStringLiteral("Views"), false));
}

} // namespace
