// Every kind of control that holds a value, on a page that scrolls, as the program's application
// object has it (the test main installs the same rule): without the focus a notch of the wheel
// over it changes nothing, gives it no focus and scrolls the page; with the focus it takes the
// wheel. A scroll bar, a list view and a plain widget keep the wheel as Qt gives it.

#include "platform/ui/FocusedWheel.h"

#include "UserActions.h"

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

        area->ensureWidgetVisible(control);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        ui_test::TurnWheel(control, -120);
        ui_test::TurnWheel(control, -120);
        EXPECT_NE(ui_test::ValueText(control), before);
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
