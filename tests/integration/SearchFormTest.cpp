// The find window on the demo town, opened by the main window's command as the program
// opens it: its lists come from the server for the contour area, and "Найти" takes the
// scheme window to the chosen object.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/SchemForm.h"
#include "scheme/view/SearchForm.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class SearchOnSchemeTest : public TDemoClientTest
{
protected:
    // The client shown with its scheme window, and the find window opened by its command.
    void Open()
    {
        fMain = ShowClient();
        ASSERT_NE(fMain, nullptr);
        ASSERT_GT(ActiveKontur.Id, 0);
        fSchem = qobject_cast<TSchemForm*>(fMain->MdiArea->subWindowList().value(0)->widget());
        ASSERT_NE(fSchem, nullptr);
        fMain->Action(QStringLiteral("acSearch"))->trigger();
        fSearch = fMain->findChild<TSearchForm*>(QStringLiteral("SearchForm"));
        ASSERT_NE(fSearch, nullptr);
        ASSERT_TRUE(fSearch->isVisible());
    }
    int Count(const QString& where)
    {
        return fServer
            .SqlRows(QStringLiteral("SELECT COUNT(*) FROM scheme_rows r WHERE r.IdObject = %1 AND %2")
                         .arg(ActiveObjectId)
                         .arg(where))
            .value(0)
            .toInt();
    }
    QString Network() const
    {
        return ActiveNetwork.Id > 0
            ? QStringLiteral(" AND (r.IdNetwork = %1 OR r.IdNetwork <= 0)").arg(ActiveNetwork.Id)
            : QString();
    }
    // Chooses the item in the category's list, expanded, and presses "Найти".
    void Find(TSearchCategory c, int index)
    {
        fSearch->SetExpanded(c, true);
        fSearch->Panels[c].List->setCurrentIndex(index);
        fSearch->SearchBtn->click();
    }
    bool Centred(const TSchemObject& obj) const
    {
        const double x = obj.Xo() * fSchem->dScale() - fSchem->HorzPos();
        const double y = obj.Yo() * fSchem->dScale() - fSchem->VertPos();
        const QSize size = fSchem->ClientSize();
        return x >= 0 && y >= 0 && x <= size.width() && y <= size.height();
    }

    TMainCForm* fMain = nullptr;
    TSchemForm* fSchem = nullptr;
    TSearchForm* fSearch = nullptr;
};

TEST_F(SearchOnSchemeTest, CommandOpensTheOneWindowWithTheListsOfTheActiveContour)
{
    Open();
    EXPECT_FALSE(fMain->Action(QStringLiteral("acSearch"))->isEnabled());
    const QString here = QStringLiteral("r.IdKontur = %1").arg(ActiveKontur.Id) + Network();
    const int consumers = Count(QStringLiteral("r.Tip = 1 AND ") + here);
    ASSERT_GT(consumers, 0);
    EXPECT_EQ(fSearch->Panels[scPotrSokr].List->count(), consumers);
    EXPECT_EQ(fSearch->Panels[scTKUzel].List->count(), Count(QStringLiteral("r.Tip IN (3, 4) AND ") + here));
    EXPECT_GT(fSearch->Panels[scTKUzel].List->count(), 0);
    // Lists are in alphabetical order.
    QStringList names;
    for (int i = 0; i < fSearch->Panels[scPotrSokr].List->count(); ++i)
        names << fSearch->Panels[scPotrSokr].List->itemText(i);
    QStringList sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);

    // The address lists: the first street's houses, one item per number.
    ASSERT_GT(fSearch->StreetCB()->count(), 0);
    const QString street = fSearch->StreetCB()->itemText(0);
    const QStringList numbers = fServer.SqlRows(
        QStringLiteral("SELECT DISTINCT r.Number FROM scheme_rows r WHERE r.IdObject = %1 AND r.Tip = 1 AND "
                       "r.ShortCap = '%2' AND %3")
            .arg(ActiveObjectId)
            .arg(street, here));
    EXPECT_EQ(fSearch->HouseCB->count(), numbers.size());
    EXPECT_GE(fSearch->HouseCB->currentIndex(), 0);

    // Closing hides the window and gives the command back; the next command shows the same one.
    fSearch->close();
    EXPECT_TRUE(fMain->Action(QStringLiteral("acSearch"))->isEnabled());
    fMain->Action(QStringLiteral("acSearch"))->trigger();
    EXPECT_EQ(fMain->findChild<TSearchForm*>(QStringLiteral("SearchForm")), fSearch);
    EXPECT_TRUE(fSearch->isVisible());
    EXPECT_EQ(fSearch->Panels[scPotrSokr].List->count(), consumers);
}

TEST_F(SearchOnSchemeTest, AreaChoiceAsksForEveryOrNestedContours)
{
    Open();
    const int kontur = ActiveKontur.Id;
    const QString nested =
        QStringLiteral("r.IdKontur IN (SELECT Id FROM konturs WHERE Id = %1 OR IdFrom = %1)").arg(kontur);
    const int inNested = Count(QStringLiteral("r.Tip = 1 AND ") + nested + Network());
    const int inAll = Count(QStringLiteral("r.Tip = 1") + Network());
    const int inOwn = fSearch->Panels[scPotrSokr].List->count();
    ASSERT_GT(inAll, inNested);
    ASSERT_GT(inNested, inOwn);

    fSearch->AreaItems[1]->click();
    EXPECT_EQ(fSearch->AreaValue(), 0);
    EXPECT_EQ(fSearch->Panels[scPotrSokr].List->count(), inAll);
    fSearch->AreaItems[2]->click();
    EXPECT_EQ(fSearch->AreaValue(), -kontur);
    EXPECT_EQ(fSearch->Panels[scPotrSokr].List->count(), inNested);
    fSearch->AreaItems[0]->click();
    EXPECT_EQ(fSearch->Panels[scPotrSokr].List->count(), inOwn);
}

TEST_F(SearchOnSchemeTest, AConsumerWithoutAnAddressIsListedOnlyWithBlankNames)
{
    Open();
    QComboBox& consumers = *fSearch->Panels[scPotrSokr].List;
    const int before = consumers.count();
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, IdKontur, IdNetwork, VvodNumber) "
                                           "VALUES (%1, 1, %2, %3, '0')")
                                .arg(ActiveObjectId)
                                .arg(ActiveKontur.Id)
                                .arg(qMax(0, ActiveNetwork.Id))));
    ASSERT_TRUE(fSearch->EmptyCapCBox->isChecked());
    fSearch->RefreshBtn->click();
    ASSERT_EQ(consumers.count(), before + 1);
    EXPECT_EQ(consumers.itemText(0), QString());
    fSearch->EmptyCapCBox->setChecked(false);
    fSearch->RefreshBtn->click();
    EXPECT_EQ(consumers.count(), before);
    EXPECT_NE(consumers.itemText(0), QString());
}

TEST_F(SearchOnSchemeTest, AFailedFillingSaysSoAndHidesTheWaitWindow)
{
    Open();
    const int kontur = ActiveKontur.Id;
    // The area names a contour the server does not have: every query is refused.
    ActiveKontur.Id = 987654;
    fSearch->RefreshBtn->click();
    ActiveKontur.Id = kontur;
    EXPECT_EQ(fClient.Boxes.Texts.value(fClient.Boxes.Texts.size() - 1), QStringLiteral("Ошибка получения данных!"));
    EXPECT_EQ(fSearch->Panels[scPotrSokr].List->count(), 0);
    EXPECT_EQ(WaitForm, nullptr);
    // All contours: the first query fails no more.
    fSearch->AreaItems[1]->click();
    EXPECT_GT(fSearch->Panels[scPotrSokr].List->count(), 0);
}

TEST_F(SearchOnSchemeTest, FindTakesTheSchemeWindowToTheChosenObject)
{
    Open();
    struct TCase
    {
        TSearchCategory Category;
        TObjType Type;
    };
    for (const TCase& t : {TCase {scPotrSokr, obPotr}, TCase {scZad, obZad}, TCase {scTKUzel, obTKam}}) {
        QComboBox& list = *fSearch->Panels[t.Category].List;
        ASSERT_GT(list.count(), 0) << t.Category;
        const int last = list.count() - 1;
        const int id = list.itemData(last).toInt();
        TSchemObject* obj = SchemArrayFind(t.Type, id);
        if (!obj && t.Type == obTKam)
            obj = SchemArrayFind(obUsel, id);
        ASSERT_NE(obj, nullptr) << t.Category;
        // Start far from it.
        fSchem->SetHorzPos(0);
        fSchem->SetVertPos(0);
        Find(t.Category, last);
        EXPECT_TRUE(Centred(*obj)) << t.Category;
        EXPECT_TRUE(fSearch->Expanded(t.Category));
    }

    // A node is listed with the chambers: its id, not a chamber's, is shown as the node.
    QComboBox& chambers = *fSearch->Panels[scTKUzel].List;
    int node = -1;
    for (int i = 0; i < chambers.count() && node < 0; ++i)
        if (SchemArrayFind(obUsel, chambers.itemData(i).toInt()) &&
            !SchemArrayFind(obTKam, chambers.itemData(i).toInt()))
            node = i;
    ASSERT_GE(node, 0);
    TSchemObject* usel = SchemArrayFind(obUsel, chambers.itemData(node).toInt());
    // From the far corner, so that only the second attempt brings it into view.
    fSchem->SetHorzPos(1 << 24);
    fSchem->SetVertPos(1 << 24);
    ASSERT_FALSE(Centred(*usel));
    Find(scTKUzel, node);
    EXPECT_TRUE(Centred(*usel));

    // The address category: the block (or house) chosen is the consumer shown.
    fSearch->SetExpanded(scPotrRash, true);
    ASSERT_GE(fSearch->BlockCB->currentIndex(), 0);
    const int id = fSearch->BlockCB->currentData().toInt();
    TSchemObject* house = SchemArrayFind(obPotr, id);
    ASSERT_NE(house, nullptr);
    fSchem->SetHorzPos(0);
    fSchem->SetVertPos(0);
    QTest::keyClick(fSearch->HouseCB, Qt::Key_Return);
    EXPECT_TRUE(Centred(*house));
}

// The address lists go the user's way: a street typed in full takes its own houses, so that
// "Найти" goes to a consumer of that street and not of the street chosen before; a text that
// names no street leaves nothing to find. The three lists carry their captions, and the blocks
// of a house come in the lists' alphabetical order whatever order the server sends them in.
TEST_F(SearchOnSchemeTest, ATypedStreetTakesItsOwnHousesAndFindGoesToItsConsumer)
{
    Open();
    // The two consumers of the list farthest apart on the scheme.
    QComboBox& consumers = *fSearch->Panels[scPotrSokr].List;
    TSchemObject* west = nullptr;
    TSchemObject* east = nullptr;
    for (int i = 0; i < consumers.count(); ++i) {
        TSchemObject* o = SchemArrayFind(obPotr, consumers.itemData(i).toInt());
        if (!o)
            continue;
        if (!west || o->Xo() < west->Xo())
            west = o;
        if (!east || o->Xo() > east->Xo())
            east = o;
    }
    ASSERT_TRUE(west && east && west != east);
    ASSERT_GT(east->Xo() - west->Xo(), 2 * fSchem->ClientSize().width()) << "farther apart than the view";
    const QString address = QStringLiteral("UPDATE scheme_rows SET ShortCap = '%1', Number = '%2', Block = '%3' "
                                           "WHERE Id = %4");
    // West's street comes first in the list; east's street has one house with two blocks.
    ASSERT_TRUE(fServer.Sql(address.arg(QStringLiteral("А-тестовая"), QStringLiteral("1"), QString()).arg(west->Id())));
    ASSERT_TRUE(fServer.Sql(address.arg(QStringLiteral("Я-тестовая"), QStringLiteral("5"), QStringLiteral("Б"))
                                .arg(consumers.itemData(0).toInt())));
    ASSERT_TRUE(fServer.Sql(
        address.arg(QStringLiteral("Я-тестовая"), QStringLiteral("5"), QStringLiteral("а")).arg(east->Id())));
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(fSearch, QStringLiteral("Обновить"))));
    ASSERT_TRUE(ui_test::Click(fSearch->Panels[scPotrRash].Header));
    ASSERT_TRUE(fSearch->Expanded(scPotrRash));
    auto* street = ui_test::Find<QComboBox>(fSearch, QStringLiteral("Улица"));
    auto* house = ui_test::Find<QComboBox>(fSearch, QStringLiteral("Дом"));
    auto* block = ui_test::Find<QComboBox>(fSearch, QStringLiteral("Корп./Стр."));
    ASSERT_TRUE(street && house && block);
    EXPECT_EQ(street, fSearch->StreetCB());
    EXPECT_EQ(house, fSearch->HouseCB);
    EXPECT_EQ(block, fSearch->BlockCB);
    ASSERT_EQ(street->currentText(), QStringLiteral("А-тестовая"));

    // Typed, not picked.
    ASSERT_TRUE(ui_test::TypeInto(street, QStringLiteral("Я-тестовая")));
    ASSERT_EQ(house->count(), 1);
    EXPECT_EQ(house->currentText(), QStringLiteral("5"));
    ASSERT_EQ(block->count(), 2);
    EXPECT_EQ(block->itemText(0), QStringLiteral("а"));
    EXPECT_EQ(block->itemText(1), QStringLiteral("Б"));
    EXPECT_EQ(block->currentData().toInt(), east->Id());
    fSchem->SetHorzPos(0);
    fSchem->SetVertPos(0);
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(fSearch, QStringLiteral("Найти"))));
    EXPECT_TRUE(Centred(*east));
    EXPECT_FALSE(Centred(*west));

    // A street that is not in the list: no house, nothing to find.
    const int boxes = fClient.Boxes.Texts.size();
    ASSERT_TRUE(ui_test::TypeInto(street, QStringLiteral("Нет такой улицы")));
    EXPECT_EQ(house->count(), 0);
    EXPECT_EQ(block->count(), 0);
    ASSERT_TRUE(ui_test::Click(ui_test::FindButton(fSearch, QStringLiteral("Найти"))));
    EXPECT_EQ(fClient.Boxes.Texts.mid(boxes), QStringList {QStringLiteral("Не выбран элемент для поиска!")});
}

} // namespace
