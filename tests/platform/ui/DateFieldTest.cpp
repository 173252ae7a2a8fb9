// The date field as the user works it: the calendar opened with Alt+Down on the field's date (on
// today's month when the field is empty), a day chosen there with the arrows and Enter goes into
// the field; F4 opens it too; Esc closes it and keeps the text.

#include "platform/core/LocaleDate.h"
#include "platform/ui/DateField.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(DateFieldTest, TheCalendarOpensOnTheDateAndAChosenDayGoesIntoTheField)
{
    TDateField field;
    field.show();
    field.activateWindow();
    field.setFocus();
    field.SetDate(QDate(2015, 3, 14));
    EXPECT_EQ(field.text(), TypedDateText(QDate(2015, 3, 14)));

    QTest::keyClick(&field, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(field.CalendarOpen());
    EXPECT_EQ(field.Calendar()->selectedDate(), QDate(2015, 3, 14));
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    QTest::keyClick(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_FALSE(field.CalendarOpen());
    QDate typed;
    EXPECT_TRUE(field.TypedDate(typed));
    EXPECT_EQ(typed, QDate(2015, 3, 15));

    // Empty: today's month; Esc closes it and the field stays empty.
    field.SetDate(QDate());
    EXPECT_TRUE(field.text().isEmpty());
    QTest::keyClick(&field, Qt::Key_F4);
    ASSERT_TRUE(field.CalendarOpen());
    EXPECT_EQ(field.Calendar()->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(field.Calendar()->monthShown(), QDate::currentDate().month());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(field.CalendarOpen());
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_TRUE(field.TypedDate(typed));
    EXPECT_FALSE(typed.isValid());
}

} // namespace
