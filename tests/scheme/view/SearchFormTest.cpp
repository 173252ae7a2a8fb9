// The find window's rules that need no server: which categories each network kind shows,
// the type codes asked for, the contour area, the house list, and "Найти" with nothing chosen.

#include "scheme/view/SearchForm.h"

#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

std::array<bool, scCount> ShownFor(int base, const QStringList& commandsOff = {})
{
    std::array<bool, scCount> shown {};
    for (int i = 0; i < scCount; ++i) {
        const auto c = TSearchCategory(i);
        shown[c] = SearchCategoryVisible(c, base, !commandsOff.contains(QLatin1String(SearchCategoryCommand(c))));
    }
    return shown;
}

struct TTypeCase
{
    int Base;
    QStringList Off;
    const char* Types;
};

TEST(SearchFormTest, TypeListFollowsTheNetworkKindAndTheCommands)
{
    const TTypeCase cases[] = {
        {0, {}, "3,4,72,71,73,10,12,11,13,14"},
        {1, {}, "3,4,72,71,73,10,12,11,13,14"},
        {2, {}, "3,4,73,74,10,12,11,13,14,15"},
        {-1, {}, "3,4,72,71"},
        {3, {}, ""},
        {0, {"acSearchTKPanel", "acSearchZadPanel"}, "72,71,73,12,11,13,14"},
        {2, {"acSearchPozhGidrPanel", "acSearchReservuarPanel"}, "3,4,73,10,12,11,13,14"},
    };
    for (const TTypeCase& t : cases)
        EXPECT_EQ(SearchTypeList(ShownFor(t.Base, t.Off)), QLatin1String(t.Types))
            << "base " << t.Base << " off " << t.Off.join(',').toStdString();
}

TEST(SearchFormTest, CategoriesShownPerNetworkKind)
{
    // Wastewater: only the two consumer categories and the texts.
    const auto drain = ShownFor(3);
    for (int i = 0; i < scCount; ++i)
        EXPECT_EQ(drain[std::size_t(i)], i == scPotrRash || i == scPotrSokr || i == scTXT) << i;
    // All networks: chambers, sources and CTPs, no equipment and no water objects.
    const auto all = ShownFor(-1);
    for (TSearchCategory c : {scTKUzel, scIst, scCTP})
        EXPECT_TRUE(all[c]) << c;
    for (TSearchCategory c : {scPNS, scZad, scRegul, scShaiba, scPerem, scSchet, scReservuar, scPozhGidr})
        EXPECT_FALSE(all[c]) << c;
    // Water: no sources and CTPs, but the reservoir and the well.
    const auto water = ShownFor(2);
    EXPECT_FALSE(water[scIst]);
    EXPECT_FALSE(water[scCTP]);
    EXPECT_TRUE(water[scReservuar]);
    EXPECT_TRUE(water[scPozhGidr]);
    // A command switched off hides its category whatever the network.
    EXPECT_FALSE(ShownFor(0, {"acSearchSokrPotrPanel"})[scPotrSokr]);
}

TEST(SearchFormTest, ContourAreaCodes)
{
    EXPECT_EQ(SearchAreaValue(0, 12), 12);
    EXPECT_EQ(SearchAreaValue(1, 12), 0);
    EXPECT_EQ(SearchAreaValue(2, 12), -12);
}

TEST(SearchFormTest, HouseNumbersRunTogetherOnlyAfterTheSameLastItem)
{
    struct TCase
    {
        QStringList Rows;
        QStringList Items;
        QList<int> Ids;
    };
    const TCase cases[] = {
        {{"5", "5", "7"}, {"5", "7"}, {1, 3}},
        {{"5", "7", "5"}, {"5", "5", "7"}, {1, 3, 2}},
        {{"12", "12", "3"}, {"12", "3"}, {1, 3}},
    };
    for (const TCase& t : cases) {
        QComboBox houses;
        for (int i = 0; i < t.Rows.size(); ++i)
            AddHouseItem(houses, t.Rows[i], i + 1);
        QStringList items;
        QList<int> ids;
        for (int i = 0; i < houses.count(); ++i) {
            items << houses.itemText(i);
            ids << houses.itemData(i).toInt();
        }
        EXPECT_EQ(items, t.Items) << t.Rows.join(',').toStdString();
        EXPECT_EQ(ids, t.Ids) << t.Rows.join(',').toStdString();
    }
}

class SearchFormBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fPrev = SetDialogAnswerer([this](const TDialogEvent& e) {
            Texts << e.Text;
            return TDialogAnswer {};
        });
    }
    void TearDown() override { SetDialogAnswerer(fPrev); }
    TDialogAnswerer fPrev;
    QStringList Texts;
};

TEST_F(SearchFormBoxTest, EnterWithNothingChosenSaysSo)
{
    TSearchForm form;
    // Nothing expanded.
    QTest::keyClick(form.Panels[scPotrSokr].List, Qt::Key_Return);
    // Expanded, with an empty list; then expanding another collapses the first.
    form.SetExpanded(scPotrSokr, true);
    form.SearchBtnClick();
    form.SetExpanded(scTXT, true);
    EXPECT_FALSE(form.Expanded(scPotrSokr));
    EXPECT_TRUE(form.Expanded(scTXT));
    QTest::keyClick(form.Panels[scTXT].List, Qt::Key_Enter);
    EXPECT_EQ(Texts, QStringList(3, QStringLiteral("Не выбран элемент для поиска!")));
}

} // namespace
