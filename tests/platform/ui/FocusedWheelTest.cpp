// Every kind of control that holds a value, on a page that scrolls, as the program's application
// object has it (the test main installs the same rule): without the focus a notch of the wheel
// over it changes nothing, gives it no focus and scrolls the page; with the focus the user gave
// it takes the wheel, with the focus the window gave it does not. A scroll bar, a list view and a plain widget keep the
// wheel as Qt gives it.

#include "platform/ui/FocusedWheel.h"

#include "UserActions.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TCase
{
    const char* Name;
    std::function<QWidget*()> Make;
};

QComboBox* List(bool editable)
{
    auto* c = new QComboBox;
    c->addItems({QStringLiteral("Колодец"), QStringLiteral("С пож. гидрантом"), QStringLiteral("Камера")});
    c->setEditable(editable);
    return c;
}

template <class T> T* Box()
{
    auto* b = new T;
    b->setRange(0, 100);
    b->setValue(50);
    return b;
}

const TCase kCases[] = {
    {"list", [] { return List(false); }},
    {"editable list", [] { return List(true); }},
    {"empty list filled by nothing",
        [] {
            QComboBox* c = List(false);
            c->setCurrentIndex(-1);
            return c;
        }},
    {"number box", [] { return Box<QSpinBox>(); }},
    {"fraction box", [] { return Box<QDoubleSpinBox>(); }},
    {"date box", [] { return new QDateEdit(QDate(2015, 3, 14)); }},
    {"time box", [] { return new QTimeEdit(QTime(10, 30)); }},
    {"slider",
        [] {
            QSlider* s = Box<QSlider>();
            s->setOrientation(Qt::Horizontal);
            return s;
        }},
    {"dial", [] { return Box<QDial>(); }},
};

} // namespace

TEST(FocusedWheelTest, AValueTakesTheWheelOnlyWithTheFocus)
{
    for (const TCase& tc : kCases) {
        SCOPED_TRACE(tc.Name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QPushButton(QStringLiteral("Готово"));
        auto* area = new QScrollArea;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addSpacing(300);
        QWidget* control = tc.Make();
        column->addWidget(control);
        column->addSpacing(1000);
        area->setWidget(page);
        layout->addWidget(area);
        layout->addWidget(other);
        window.resize(300, 240);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(TakesWheelAsValue(*control));
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);

        other->setFocus();
        area->ensureWidgetVisible(control);
        QScrollBar* bar = area->verticalScrollBar();
        const QString before = ui_test::ValueText(control);
        for (int delta : {-120, 120}) {
            const int position = bar->value();
            ui_test::TurnWheel(control, delta);
            EXPECT_EQ(ui_test::ValueText(control), before);
            EXPECT_FALSE(control->hasFocus());
            EXPECT_NE(bar->value(), position) << "the page did not scroll";
        }

        // Tabbed to by the user, it takes the wheel.
        area->ensureWidgetVisible(control);
        QWidget::setTabOrder(other, control);
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()));
        ui_test::TurnWheel(control, -120);
        ui_test::TurnWheel(control, -120);
        EXPECT_NE(ui_test::ValueText(control), before);
    }
}

namespace {

// A window with two lists on a page that scrolls and a button, in front.
struct TTwoLists
{
    QWidget Window;
    QScrollArea* Area = new QScrollArea;
    QComboBox* First = List(false);
    QComboBox* Second = List(false);
    QPushButton* Other = new QPushButton(QStringLiteral("Готово"));

    TTwoLists()
    {
        auto* layout = new QVBoxLayout(&Window);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addSpacing(300);
        column->addWidget(First);
        column->addWidget(Second);
        column->addSpacing(1000);
        Area->setWidget(page);
        Area->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(Area);
        layout->addWidget(Other);
        QWidget::setTabOrder(First, Second);
        QWidget::setTabOrder(Second, Other);
        Window.resize(300, 240);
    }
    bool Show()
    {
        Window.show();
        Window.activateWindow();
        return QTest::qWaitForWindowActive(&Window);
    }
};

// Another window takes the front, then the first comes back, as with Alt+Tab.
bool AwayAndBack(QWidget& window)
{
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    if (!QTest::qWaitForWindowActive(&elsewhere))
        return false;
    elsewhere.hide();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The first list clicked, which drops it open, and closed again by Esc: the user's focus.
QComboBox* ClickedAndClosed(TTwoLists& w)
{
    w.Show();
    w.Area->ensureWidgetVisible(w.First);
    QTest::mouseClick(w.First, Qt::LeftButton);
    if (QWidget* popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    return w.First;
}

struct TFocusCase
{
    const char* Name;
    // Gives a list the focus in the shown window (or shows it); the list that holds it.
    std::function<QComboBox*(TTwoLists&)> Focus;
    bool TakesWheel;
};

// Qt's own ways of giving the focus, by the user and by the window.
const TFocusCase kFocusCases[] = {
    {"focused by the window before it was shown",
        [](TTwoLists& w) {
            w.First->setFocus();
            return w.Show() ? w.First : nullptr;
        },
        false},
    {"focused by the window while in front",
        [](TTwoLists& w) {
            w.Show();
            w.First->setFocus();
            return w.First;
        },
        false},
    {"handed on as the focused list got disabled",
        [](TTwoLists& w) {
            w.First->setFocus();
            w.Show();
            w.First->setEnabled(false);
            return w.Second;
        },
        false},
    {"focused by the window, then the window away and back",
        [](TTwoLists& w) {
            w.First->setFocus();
            return w.Show() && AwayAndBack(w.Window) ? w.First : nullptr;
        },
        false},
    {"clicked, its list closed again", [](TTwoLists& w) { return ClickedAndClosed(w); }, true},
    {"tabbed to",
        [](TTwoLists& w) {
            w.Show();
            w.First->setFocus();
            QTest::keyClick(w.First, Qt::Key_Tab);
            return w.Second;
        },
        true},
    {"focused by the window, then a key typed into it",
        [](TTwoLists& w) {
            w.First->setFocus();
            w.Show();
            QTest::keyClick(w.First, Qt::Key_End);
            return w.First;
        },
        true},
    {"clicked, then the window away and back",
        [](TTwoLists& w) { return ClickedAndClosed(w) && AwayAndBack(w.Window) ? w.First : nullptr; }, true},
};

} // namespace

// Whose focus it is decides: a list holding the focus its window gave it leaves the wheel to the
// page; one the user gave the focus to takes it, also after the window came back to the front.
TEST(FocusedWheelTest, OnlyTheFocusTheUserGaveTakesTheWheel)
{
    for (const TFocusCase& tc : kFocusCases) {
        SCOPED_TRACE(tc.Name);
        TTwoLists w;
        QComboBox* list = tc.Focus(w);
        ASSERT_NE(list, nullptr) << "the window did not come to the front";
        ASSERT_TRUE(list->hasFocus());
        w.Area->ensureWidgetVisible(list);
        QScrollBar* bar = w.Area->verticalScrollBar();
        const QString before = ui_test::ValueText(list);
        const int position = bar->value();
        // Down from the first item, up from the last: there is always one to go to.
        ui_test::TurnWheel(list, list->currentIndex() == list->count() - 1 ? 120 : -120);
        if (tc.TakesWheel) {
            EXPECT_NE(ui_test::ValueText(list), before);
        } else {
            EXPECT_EQ(ui_test::ValueText(list), before);
            EXPECT_NE(bar->value(), position) << "the page did not scroll";
        }
        EXPECT_TRUE(list->hasFocus());
    }
}

// What holds no value of the user's is no such control and keeps Qt's wheel.
TEST(FocusedWheelTest, ScrollBarsAndViewsKeepTheWheel)
{
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    QListWidget list;
    for (int i = 0; i < 100; ++i)
        list.addItem(QString::number(i));
    list.resize(100, 100);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_FALSE(TakesWheelAsValue(bar));
    EXPECT_FALSE(TakesWheelAsValue(list));
    const int position = list.verticalScrollBar()->value();
    ui_test::TurnWheel(list.viewport(), -120);
    EXPECT_GT(list.verticalScrollBar()->value(), position);
}
