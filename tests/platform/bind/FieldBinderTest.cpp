// The field binder's rules over a data set of its own: what a typed date and a list that shows
// no item write back, and the control table's declaration errors.

#include "platform/bind/ControlTable.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TDataPacket Row()
{
    TDataPacket p;
    p.Fields = {{QStringLiteral("Id"), TValueType::Int32, 0, true},
        {QStringLiteral("Mode"), TValueType::Int32, 0, false},
        {QStringLiteral("DataVvoda"), TValueType::DateTime, 0, false}};
    p.Rows = {{1, QVariant(), QVariant()}};
    return p;
}

// Types into the edit key by key, as the user does.
void Type(QLineEdit& e, const QString& text)
{
    e.clear();
    QTest::keyClicks(&e, text);
}

} // namespace

TEST(FieldBinder, ATwoDigitYearIsTakenInTheCenturyNearestToday)
{
    const int now = QDate::currentDate().year();
    auto yy = [](int year) { return QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0')); };
    const struct
    {
        QString typed;
        QDate stored;
    } cases[] = {
        {QStringLiteral("15.03.24"), QDate(2024, 3, 15)},
        {QStringLiteral("1.2.") + yy(now + 1), QDate(now + 1, 2, 1)},
        {QStringLiteral("01.02.") + yy(now - 50), QDate(now - 50, 2, 1)},
        {QStringLiteral("01.02.") + yy(now + 50), QDate(now - 50, 2, 1)},
        {QStringLiteral("01.02.") + yy(now + 49), QDate(now + 49, 2, 1)},
        {QStringLiteral("31.12.1899"), QDate(1899, 12, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TClientDataSet ds(QStringLiteral("dspPotrInfo"), nullptr);
        ds.LoadPacket(Row());
        QLineEdit edit;
        TFieldBinder binder;
        binder.Bind({&edit, &ds, QStringLiteral("DataVvoda"), TBindKind::Date});
        Type(edit, c.typed);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("DataVvoda"))->AsDateTime().date(), c.stored);
    }
    // A date that does not exist is refused, not moved to another day.
    TClientDataSet ds(QStringLiteral("dspPotrInfo"), nullptr);
    ds.LoadPacket(Row());
    QLineEdit edit;
    TFieldBinder binder;
    binder.Bind({&edit, &ds, QStringLiteral("DataVvoda"), TBindKind::Date});
    Type(edit, QStringLiteral("31.02.24"));
    QString message;
    EXPECT_EQ(binder.Check(message), &edit);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("DataVvoda"))->IsNull());
}

// A list field that holds nothing shows no item and is written back as nothing; one that holds
// a value still writes the chosen item's.
TEST(FieldBinder, AListShowingNoItemLeavesAnEmptyFieldEmpty)
{
    const struct
    {
        QVariant stored;
        int chosen; // -1: none
        QVariant written;
    } cases[] = {
        {QVariant(), -1, QVariant()},
        {QVariant(), 1, 2},
        {2, 0, 1},
        {0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " / " + std::to_string(c.chosen));
        TDataPacket p = Row();
        p.Rows[0][1] = c.stored;
        TClientDataSet ds(QStringLiteral("dspPotrInfo"), nullptr);
        ds.LoadPacket(p);
        QComboBox list;
        list.addItems({QStringLiteral("Исправен"), QStringLiteral("Неисправен")});
        TFieldBinder binder;
        TBinding b {&list, &ds, QStringLiteral("Mode"), TBindKind::Index};
        b.IndexBase = 1;
        b.WriteOnEdit = false;
        binder.Bind(b);
        if (c.chosen >= 0)
            list.setCurrentIndex(c.chosen);
        binder.Store();
        EXPECT_EQ(ds.FieldByName(QStringLiteral("Mode"))->Value(), c.written);
    }
}

namespace {
enum class TDemoCtl { Name, Kind, Count };
} // namespace

TEST(ControlTable, NamesEveryHandleWithoutAControlAndEveryOneGivenTwice)
{
    QLineEdit name;
    QComboBox kind;
    TControlTable t;
    t.Add(TDemoCtl::Name, &name);
    EXPECT_EQ(t.Errors(int(TDemoCtl::Count)), QStringList({QStringLiteral("handle 1: no control")}));
    EXPECT_THROW(t.Get<QComboBox>(TDemoCtl::Kind), EControlDeclaration);
    t.Add(TDemoCtl::Kind, &kind);
    EXPECT_TRUE(t.Errors(int(TDemoCtl::Count)).isEmpty());
    EXPECT_EQ(&t.Get<QComboBox>(TDemoCtl::Kind), &kind);
    // Asked for as what it is not: an error of the declaration, not a null pointer.
    EXPECT_THROW(t.Get<QLineEdit>(TDemoCtl::Kind), EControlDeclaration);
    t.Add(TDemoCtl::Name, &name);
    EXPECT_EQ(t.Errors(int(TDemoCtl::Count)), QStringList({QStringLiteral("handle 0: two controls")}));
}
