// The scheme window of the demo town as a user meets it: the zoom typed into the main window's
// scale box and the zoom keys pressed while the mouse rests elsewhere keep the view's centre,
// the bookmark window opens beside the scheme, "Показать объект" of the message log marks
// the object on the screen (and says why when the chosen network hides it), and the navigator
// shows the scheme of every network choice.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "schemdefs/SchemColors.h"
#include "scheme/objects/FoundMarker.h"
#include "scheme/view/NavigationForm.h"
#include "scheme/view/SchemForm.h"
#include "shell/MainCForm.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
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

#include "platform/core/Color.h"

#include <functional>
#include <set>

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
    // The message log listing the first n houses of the demo, which lose their addresses; the
    // entries are the children of the list's first row.
    QModelIndex LogOfHousesWithoutAddress(int n)
    {
        EXPECT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdAddress = 0 WHERE Id IN "
                                               "(SELECT Id FROM scheme_rows WHERE Tip = 1 ORDER BY Id LIMIT %1)")
                                    .arg(n)));
        EXPECT_TRUE(ui_test::Trigger(fMain->Action(QStringLiteral("acGetUtochElems"))));
        if (!MsgForm)
            return {};
        const QModelIndex header = MsgForm->MsgTree->model()->index(0, 0);
        EXPECT_GE(MsgForm->MsgTree->model()->rowCount(header), n);
        MsgForm->MsgTree->expand(header);
        return header;
    }
    // The pixels of the marks on the scheme: XOR yellow, blue on the white field.
    int MarksOnScreen() const
    {
        const QImage shot = ui_test::Picture(SchemForm->SBox->viewport());
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
        return n;
    }
    // Picks the network choice at index i of the main window's list with the keys, as a user
    // does; the choice takes effect as the list's "activated" makes it.
    void ChooseNetwork(int i)
    {
        QComboBox* box = fMain->NetworksCB;
        box->setFocus(Qt::MouseFocusReason);
        while (box->currentIndex() > i)
            QTest::keyClick(box, Qt::Key_Up);
        while (box->currentIndex() < i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), i);
        ASSERT_EQ(ActiveNetwork.Id, box->currentData().toInt());
    }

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

// In the heating network the marks blink around the consumer that the chosen log entry names, by
// a double click and by the context menu's "Показать объект".
TEST_F(SchemViewUserTest, ShowObjectFromTheLogMarksTheObjectOnTheScheme)
{
    // The houses belong to the heating network, which the user picks first.
    ChooseNetwork(fMain->NetworksCB->findText(QStringLiteral("Отопление")));
    // Every house of the demo has its address: three lose theirs, so the log has entries.
    const QModelIndex header = LogOfHousesWithoutAddress(3);
    ASSERT_TRUE(header.isValid());
    QTreeView* tree = MsgForm->MsgTree;
    QAbstractItemModel* model = tree->model();
    const auto entry = [&](int row) {
        const QModelIndex i = model->index(row, 1, header);
        tree->scrollTo(i);
        return tree->visualRect(i).center();
    };

    // A double click as the system delivers it: press, release, double click, release.
    const QPoint first = entry(1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, first);
    ASSERT_TRUE(ObjPointThread);
    EXPECT_TRUE(ObjPointThread->MarksShown());
    EXPECT_GT(MarksOnScreen(), 40);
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
    EXPECT_GT(MarksOnScreen(), 40);
}

// The navigator draws what the scheme draws under every network choice: the water and
// wastewater networks have no consumers, and "Все типы сетей" only the objects of every network.
TEST_F(SchemViewUserTest, TheNavigatorShowsTheSchemeOfEveryNetworkChoice)
{
    ASSERT_TRUE(ui_test::Trigger(fMain->Action(QStringLiteral("NavigationBtn"))));
    auto* nav = SchemForm->findChild<TNavigationForm*>(QStringLiteral("NavigationForm"));
    ASSERT_TRUE(nav);
    const QRgb field = ColorToQColor(SchemColor(QStringLiteral("WorkPlace"))).rgb();
    QComboBox* box = fMain->NetworksCB;
    ASSERT_GE(box->count(), 5);
    std::set<QByteArray> pictures;
    for (int i = 0; i < box->count(); ++i) {
        ChooseNetwork(i);
        const QString caption = box->itemText(i);
        SCOPED_TRACE(caption.toStdString());
        QWidget* thumb = nav->NavigationPBox;
        const QImage shot = ui_test::Picture(thumb).convertToFormat(QImage::Format_RGB32);
        ui_test::SaveArtefact(shot, QStringLiteral("navigator-network-%1.png").arg(i));
        // The scheme's pixels: neither the field nor the frame's outline.
        const QRect frame = nav->FrameRect();
        const QRect inner = frame.adjusted(1, 1, -2, -2);
        int inked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const bool onFrame = frame.contains(x, y) && !inner.contains(x, y);
                inked += !onFrame && shot.pixel(x, y) != field ? 1 : 0;
            }
        EXPECT_GT(inked, shot.width() * shot.height() / 50) << "the thumbnail is not blank";
        const QImage bits = nav->NavBitmap();
        pictures.insert(QByteArray(reinterpret_cast<const char*>(bits.constBits()), bits.sizeInBytes()));
    }
    EXPECT_EQ(int(pictures.size()), box->count()) << "each choice shows its own network";
    ASSERT_TRUE(ui_test::Trigger(fMain->Action(QStringLiteral("NavigationBtn"))));
}

// "Показать объект" under every network choice: the consumers of the heating network are marked
// where they are drawn; where the choice hides them no marks circle an empty spot, and a box says
// why the object is not on the scheme.
TEST_F(SchemViewUserTest, ShowObjectMarksOnlyWhatTheNetworkChoiceDraws)
{
    const QModelIndex header = LogOfHousesWithoutAddress(2);
    ASSERT_TRUE(header.isValid());
    QTreeView* tree = MsgForm->MsgTree;
    QAbstractItemModel* model = tree->model();
    const QRgb field = ColorToQColor(SchemColor(QStringLiteral("WorkPlace"))).rgb();
    QComboBox* box = fMain->NetworksCB;
    int marked = 0;
    for (int i = 0; i < box->count(); ++i) {
        ChooseNetwork(i);
        SCOPED_TRACE(box->itemText(i).toStdString());
        const bool heating = box->itemText(i) == QStringLiteral("Отопление");
        fClient.Boxes.Texts.clear();
        const QModelIndex entry = model->index(1, 1, header);
        tree->scrollTo(entry);
        const QPoint at = tree->visualRect(entry).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
        const int marks = MarksOnScreen();
        const bool shown = ObjPointThread && ObjPointThread->MarksShown();
        if (heating) {
            ASSERT_TRUE(shown);
            EXPECT_GT(marks, 40);
            EXPECT_TRUE(fClient.Boxes.Texts.isEmpty()) << fClient.Boxes.Texts.join(QLatin1Char('\n')).toStdString();
            // Inside the marks lies the consumer, not the field.
            const QImage shot = ui_test::Picture(SchemForm->SBox->viewport());
            EXPECT_NE(shot.pixel(ObjPointThread->R_now.ToQRect().center()), field);
            ui_test::SaveArtefact(ui_test::Picture(SchemForm), QStringLiteral("log-show-object-heating.png"));
            ++marked;
        } else {
            EXPECT_FALSE(shown);
            EXPECT_EQ(marks, 0) << "no marks around an empty spot";
            ASSERT_EQ(fClient.Boxes.Texts.size(), 1);
            EXPECT_TRUE(fClient.Boxes.Texts[0].startsWith(QStringLiteral("Объект не виден на схеме")))
                << fClient.Boxes.Texts[0].toStdString();
        }
        if (ObjPointThread) {
            ObjPointThread->StopShow = true;
            QTest::qWait(2 * TObjPoint::StepMs);
        }
    }
    EXPECT_EQ(marked, 1);
}

} // namespace
