// The test helper that drives windows as a user does: it reaches what the user reaches and
// refuses what the user could not press.

#include "UserActions.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace ui_test;

// A control without a caption of its own is found through the label of its form row, a button by
// its own caption. A refused action has to report a test failure, which the intercepting macros
// below then demand.
TEST(UserActionsTest, ClicksAndTypesThroughTheControlsTheUserReads)
{
    QWidget w;
    w.setObjectName(QStringLiteral("Form"));
    auto* form = new QFormLayout(&w);
    auto* street = new QLineEdit;
    form->addRow(QStringLiteral("Улица"), street);
    auto* ok = new QPushButton(QStringLiteral("&Готово"));
    form->addRow(ok);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    w.show();

    ASSERT_TRUE(TypeInto(Find<QLineEdit>(&w, QStringLiteral("Улица")), QStringLiteral("Ленина")));
    EXPECT_EQ(street->text(), QStringLiteral("Ленина"));
    // Typing again replaces what the field held, as a user selecting it first would.
    ASSERT_TRUE(TypeInto(street, QStringLiteral("Мира")));
    EXPECT_EQ(street->text(), QStringLiteral("Мира"));
    // The lookup takes the caption as read on screen: the button was made with "&Готово", and the
    // mnemonic mark is no part of the name.
    ASSERT_TRUE(Click(FindButton(&w, QStringLiteral("Готово"))));
    EXPECT_EQ(clicks, 1);

    ok->setEnabled(false);
    // EXPECT_NONFATAL_FAILURE passes only if the statement adds exactly one non-fatal failure
    // containing the given text, so a silent refusal would fail here.
    EXPECT_NONFATAL_FAILURE(Click(ok), "disabled");
    // Enabled again before it is hidden, so that being hidden is the one reason left for the
    // refusal.
    ok->setEnabled(true);
    ok->hide();
    EXPECT_NONFATAL_FAILURE(Click(ok), "hidden");
    EXPECT_EQ(clicks, 1);
    EXPECT_NONFATAL_FAILURE(FindButton(&w, QStringLiteral("Отмена")), "No button");
}

TEST(UserActionsTest, PicksOnlyMenuItemsThatAreThereAndEnabled)
{
    QMainWindow w;
    QMenu* view = w.menuBar()->addMenu(QStringLiteral("&Вид"));
    QMenu* bars = view->addMenu(QStringLiteral("Панели инструментов"));
    QAction* standard = bars->addAction(QStringLiteral("Стандартная"));
    QAction* grey = bars->addAction(QStringLiteral("Обслуживание"));
    grey->setEnabled(false);
    // The program may set its items' state as the menu opens.
    QObject::connect(bars, &QMenu::aboutToShow, [&] { standard->setCheckable(true); });
    int fired = 0;
    QObject::connect(standard, &QAction::triggered, [&] { ++fired; });

    EXPECT_TRUE(PickMenuItem(&w, QStringLiteral("Вид|Панели инструментов|Стандартная")));
    EXPECT_EQ(fired, 1);
    // Triggering an action toggles it only if it is checkable, and the aboutToShow handler is what
    // makes it so. A checked item therefore proves that the menu's opening signal came before the
    // trigger.
    EXPECT_TRUE(standard->isChecked());
    EXPECT_NONFATAL_FAILURE(PickMenuItem(&w, QStringLiteral("Вид|Панели инструментов|Обслуживание")), "greyed");
    EXPECT_NONFATAL_FAILURE(PickMenuItem(&w, QStringLiteral("Вид|Нет такого")), "is not there");
    // The menu holds two items; the greyed one is left out of the captions.
    EXPECT_EQ(MenuCaptions(bars), QStringList {QStringLiteral("Стандартная")});
}

TEST(UserActionsTest, PicturesCompareWithWhatAPainterDraws)
{
    QWidget w;
    w.resize(40, 30);
    w.setAutoFillBackground(true);
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, Qt::red);
    w.setPalette(pal);
    QImage expected(40, 30, QImage::Format_ARGB32_Premultiplied);
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is compared.
    QPainter(&expected).fillRect(expected.rect(), Qt::red);
    EXPECT_EQ(DifferingPixels(Picture(&w), expected), 0);
    QPainter(&expected).fillRect(0, 0, 2, 3, Qt::blue);
    // The blue patch is 2 by 3 pixels over red, which makes 6 differing pixels.
    EXPECT_EQ(DifferingPixels(Picture(&w), expected), 6);
}
