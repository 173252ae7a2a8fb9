// The scheme window of the demo town as a user meets it: the zoom typed into the main window's
// scale box and the zoom keys pressed while the mouse rests elsewhere keep the view's centre,
// the bookmark window opens beside the scheme and "Показать объект" of the message log marks
// the object on the screen.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "scheme/objects/FoundMarker.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainCForm.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

class SchemViewUserTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fMain = ShowClient();
        ASSERT_NE(fMain, nullptr);
        ASSERT_TRUE(SchemForm);
    }
    // The scheme point at the middle of the drawing area.
    TRealPoint Centre() const
    {
        const QSize c = SchemForm->ClientSize();
        return SchemForm->SchemPointOf(c.width() / 2, c.height() / 2);
    }
    // The view in the middle of the town, away from the edges of the work space.
    void ViewTheTown(int scale)
    {
        SchemForm->SetScale(scale);
        SchemForm->SetHorzPos(SchemForm->SBox->horizontalScrollBar()->maximum() / 3);
        SchemForm->SetVertPos(SchemForm->SBox->verticalScrollBar()->maximum() / 3);
    }
    void RestTheMouseOn(QWidget* w) { QCursor::setPos(w->mapToGlobal(w->rect().center())); }

    TMainCForm* fMain = nullptr;
};

TEST_F(SchemViewUserTest, ATypedZoomAndTheZoomKeysKeepTheCentreWhileTheMouseIsOnTheToolBar)
{
    QSpinBox* box = fMain->ScaleUpDown;
    ViewTheTown(60);
    RestTheMouseOn(box);
    struct TCase
    {
        const char* how;
        std::function<void()> zoom;
        int scale;
    };
    const TCase cases[] = {
        {"typed 100 and Enter",
            [&] {
                ASSERT_TRUE(ui_test::TypeInto(box, QStringLiteral("100")));
                QTest::keyClick(box, Qt::Key_Return);
            },
            100},
        {"typed 250 and Enter",
            [&] {
                ASSERT_TRUE(ui_test::TypeInto(box, QStringLiteral("250")));
                QTest::keyClick(box, Qt::Key_Return);
            },
            250},
        {"keypad minus on the scheme",
            [&] {
                SchemForm->SBox->setFocus();
                QTest::keyClick(SchemForm->SBox, Qt::Key_Minus, Qt::KeypadModifier);
            },
            250 - ParamSet.DefParams.dScale},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.how);
        const TRealPoint before = Centre();
        c.zoom();
        EXPECT_EQ(SchemForm->ScalePct(), c.scale);
        EXPECT_EQ(box->value(), c.scale);
        const TRealPoint after = Centre();
        EXPECT_NEAR(after.X, before.X, 2.0);
        EXPECT_NEAR(after.Y, before.Y, 2.0);
    }
}

TEST_F(SchemViewUserTest, TheBookmarkWindowOpensBesideTheSchemeAndStaysWhereTheUserPutsIt)
{
    QAction* button = fMain->Action(QStringLiteral("HotPointsTB"));
    ASSERT_TRUE(ui_test::Trigger(button));
    QWidget* bookmarks = fMain->findChild<QWidget*>(QStringLiteral("HotPointsForm"));
    ASSERT_TRUE(bookmarks);
    ASSERT_TRUE(bookmarks->isVisible());
    const QWidget* view = SchemForm->SBox->viewport();
    const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
    EXPECT_TRUE(area.contains(bookmarks->frameGeometry()))
        << "the bookmarks at " << bookmarks->x() << "," << bookmarks->y() << ", the scheme from " << area.x() << ","
        << area.y();
    // Over the scheme's right side, clear of the menu bar and the tool bars.
    EXPECT_GT(bookmarks->x(), area.center().x());
    EXPECT_GT(
        bookmarks->frameGeometry().top(), fMain->menuBar()->mapToGlobal(QPoint(0, 0)).y() + fMain->menuBar()->height());

    // Moved by the user, hidden and shown again, it stays where the user put it.
    const QPoint moved = area.topLeft() + QPoint(30, 40);
    bookmarks->move(moved);
    ASSERT_TRUE(ui_test::Trigger(button));
    EXPECT_FALSE(bookmarks->isVisible());
    ASSERT_TRUE(ui_test::Trigger(button));
    EXPECT_TRUE(bookmarks->isVisible());
    EXPECT_EQ(bookmarks->pos(), moved);
    ASSERT_TRUE(ui_test::Trigger(button));
}

// The marks blink around the consumer that the chosen log entry names, by a double click and by
// the context menu's "Показать объект".
TEST_F(SchemViewUserTest, ShowObjectFromTheLogMarksTheObjectOnTheScheme)
{
    // Every house of the demo has its address: three lose theirs, so the log has entries.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdAddress = 0 WHERE Id IN "
                                           "(SELECT Id FROM scheme_rows WHERE Tip = 1 ORDER BY Id LIMIT 3)")));
    ASSERT_TRUE(ui_test::Trigger(fMain->Action(QStringLiteral("acGetUtochElems"))));
    ASSERT_TRUE(MsgForm);
    QTreeView* tree = MsgForm->MsgTree;
    QAbstractItemModel* model = tree->model();
    const QModelIndex header = model->index(0, 0);
    ASSERT_GT(model->rowCount(header), 2);
    tree->expand(header);
    const auto entry = [&](int row) {
        const QModelIndex i = model->index(row, 1, header);
        tree->scrollTo(i);
        return tree->visualRect(i).center();
    };
    const auto marksOnScreen = [&] {
        // The marks are XOR yellow: blue on the white field.
        const QImage shot = ui_test::Picture(SchemForm->SBox->viewport());
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
        return n;
    };

    // A double click as the system delivers it: press, release, double click, release.
    const QPoint first = entry(1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, first);
    ASSERT_TRUE(ObjPointThread);
    EXPECT_TRUE(ObjPointThread->MarksShown());
    EXPECT_GT(marksOnScreen(), 40);
    ui_test::SaveArtefact(ui_test::Picture(SchemForm), QStringLiteral("log-show-object.png"));
    ObjPointThread->StopShow = true;
    QTest::qWait(2 * TObjPoint::StepMs);

    QPointer<TObjPoint> earlier = ObjPointThread;
    const QPoint at = entry(2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QMenu* menu = MsgForm->MsgsPopMenu;
    tree->customContextMenuRequested(at);
    ASSERT_TRUE(menu->isVisible());
    QAction* show = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Показать объект"))
            show = a;
    ASSERT_TRUE(show);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(show).center());
    ASSERT_TRUE(ObjPointThread);
    EXPECT_NE(ObjPointThread.data(), earlier.data());
    EXPECT_GT(marksOnScreen(), 40);
}

} // namespace
