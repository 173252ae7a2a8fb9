// The registration window's own rules on the server's collection text, through its controls:
// the user's heat unit on the building table and back, the sort by a header click, the
// estimate from the pickers, the valve moves with their chamber rows, the outage kind of a
// water network, and a temperature that is no number stopping the collection.

#include "UserActions.h"

#include "accidents/CommunTaskForm.h"
#include "platform/core/LocaleDate.h"
#include "platform/ui/DateField.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/SchemWindowService.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QComboBox>
#include <QTest>
#include <QtTest>
#include <QLocale>
#include <QTreeWidget>

#include "DialogRecorder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ui_test;

namespace {

// A number as the window shows it: with the decimal separator of the locale it runs under.
QString Dec(const char* number)
{
    // Replaces each dot in the text, so a whole joined column such as "0.25|0.15|0.4" can be
    // passed at once as well as a single number.
    return QString::fromLatin1(number).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

std::string S(const QString& s)
{
    return s.toStdString();
}

// The expected values below are worked out from these figures: OtopR adds up to 250 + 150 = 400
// and OtopT to 200 + 100 = 300. З-4 is the only valve of ТК-2 in ArmForUse, which the valve test
// relies on when it expects the chamber row to go.
const QString kText = QStringLiteral(
    R"({"Pipe":{"DlinaP":12.5},"Potr":[{"Id":5,"Tip":1,"Caption":"Дом 2","Category":3,"People":40,"OtopR":250,)"
    R"("OtopT":200},{"Id":6,"Tip":1,"Caption":"Школа","Category":1,"People":0,"OtopR":150,"OtopT":100}],)"
    R"("ZadsP":[{"Id":1,"IdTK":9,"TKCap":"ТК-1","Caption":"З-1","Cod":"a"}],)"
    R"("ArmForUse":[{"Id":3,"IdTK":9,"TKCap":"ТК-1","Caption":"З-3","Cod":"c","IsPod":false},)"
    R"({"Id":4,"IdTK":8,"TKCap":"ТК-2","Caption":"З-4","Cod":"d","IsPod":true}]})");

class AccidentFormTest : public ::testing::Test
{
protected:
    // The two globals are saved first and changed before the form is built and started, so the
    // form only ever sees the test's unit and network.
    void SetUp() override
    {
        fParams = ParamSet;
        fNetwork = ActiveNetwork;
        ParamSet.Tables.EdIzm = 1; // "ГКал/ч"
        ActiveNetwork = {1, 0, QStringLiteral("Отопление")};
        fForm = std::make_unique<TCommunTaskForm>();
        // The unique_ptr owns the form. If closing also deleted it, TearDown would delete it a
        // second time.
        fForm->setAttribute(Qt::WA_DeleteOnClose, false);
        fForm->Start(7, 1, 1, kText, -12.5);
        fForm->show();
    }
    void TearDown() override
    {
        // The form goes while the test's unit and network still stand; only then do the globals
        // get their former values back, so that no later test inherits them.
        fForm.reset();
        ParamSet = fParams;
        ActiveNetwork = fNetwork;
    }
    QTreeWidget* Table() { return Find<QTreeWidget>(fForm.get(), "PotrsVST"); }
    QStringList Column(int c)
    {
        // Reads the rows in their present order, the total row included, so a caller that wants
        // buildings only has to drop the total itself.
        QStringList r;
        for (int i = 0; i < Table()->topLevelItemCount(); ++i)
            r << Table()->topLevelItem(i)->text(c);
        return r;
    }
    void ClickHeader(int section)
    {
        // The table's page has to be the current one before the click, since a header on a hidden
        // page may not have its final geometry.
        Find<QTabWidget>(fForm.get(), "PageControl1")->setCurrentIndex(1);
        QHeaderView* h = Table()->header();
        // The point is in viewport coordinates, which take scrolling into account. The middle of
        // the section keeps clear of its edges, where a press would start a column resize instead
        // of a sort.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
    }

    TParamSet fParams;
    TActiveNetworkRec fNetwork;
    TDialogRecorder fBoxes;
    std::unique_ptr<TCommunTaskForm> fForm;
};

TEST_F(AccidentFormTest, LoadsShowInTheUsersUnitAndTheBuildingsTextCarriesTheServersUnit)
{
    EXPECT_EQ(S(Column(0).join('|')), "Дом 2|Школа|ИТОГО");
    // 250 and 150 from the server show as 0.25 and 0.15 under unit 1, and the last row holds their
    // sum, 0.4.
    EXPECT_EQ(S(Column(3).join('|')), S(Dec("0.25|0.15|0.4")));
    EXPECT_EQ(S(Column(2).join('|')), "3|1|") << "no category on the total row";
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "Pot1Edit")->text(), QStringLiteral("1"));
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "Pot3Edit")->text(), QStringLiteral("1"));
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "PeopleEdit")->text(), QStringLiteral("40"));
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "LengthEdit")->text(), Dec("12.5"));
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "TempEdit")->text(), Dec("-12.5"));
    // The way back uses the coefficient of the same unit that SetUp chose, so the 0.25 on screen
    // must come out as 250.0. Only the start of the text is compared, which leaves the second
    // building and whatever follows OtopR unchecked.
    const QString written = Accidents::PotrsToJson(fForm->Potrs(), EdIzmKoefs[1]);
    EXPECT_TRUE(written.startsWith(QStringLiteral(R"({"Potr":[{"Id":5,"Caption":"Дом 2","Tip":1,"People":40,)"
                                                  R"("Category":3,"OtopR":250.0,)")))
        << S(written);
}

TEST_F(AccidentFormTest, TheEstimateFollowsThePickers)
{
    // Two hours apart on opening: 0.4 and 0.3 GCal/h over 2 h.
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "TimeWorkEdit")->text(), QStringLiteral("2"));
    // 0.4 * 2 h = 0.800, and for the second load 0.3 * 2 h = 0.600, both with three decimals.
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "PoteriREdit")->text(), Dec("0.800"));
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "PoteriTEdit")->text(), Dec("0.600"));
    auto* end = Find<TDateField>(fForm.get(), "DateEndPic");
    QDateTime was;
    ASSERT_TRUE(end->TypedDateTime(was));
    // Typing an end 30 minutes earlier cuts the span from 2 h to 1.5 h, so the first estimate
    // falls to 0.4 * 1.5 = 0.600.
    ASSERT_TRUE(TypeInto(end, TypedDateTimeText(was.addSecs(-30 * 60))));
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "TimeWorkEdit")->text(), Dec("1.5"));
    EXPECT_EQ(Find<QLineEdit>(fForm.get(), "PoteriREdit")->text(), Dec("0.600"));
    EXPECT_EQ(S(fForm->PoteriRLabel->text()), "Оценка потерь (расч.), ГКал/ч");
}

TEST_F(AccidentFormTest, AHeaderClickSortsAscendingFirstAndTheTotalTakesNoPart)
{
    const int category = 2;
    ClickHeader(category);
    QStringList once = Column(category);
    // The total row has an empty category. Taking empty texts out leaves the two buildings to
    // compare, so this check does not depend on where the total stands.
    once.removeAll(QString());
    EXPECT_EQ(S(once.join('|')), "1|3");
    EXPECT_EQ(Table()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(category);
    QStringList twice = Column(category);
    twice.removeAll(QString());
    EXPECT_EQ(S(twice.join('|')), "3|1");
    EXPECT_EQ(Table()->header()->sortIndicatorSection(), category);
}

TEST_F(AccidentFormTest, ValvesMoveWithTheirChamberRows)
{
    auto* tree = Find<QTreeWidget>(fForm.get(), "ZadsVST");
    auto* used = Find<QListWidget>(fForm.get(), "UseZadsLBox");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(S(used->item(0)->text()), "[П] З-1 (a)");
    // The only valve of "ТК-2" into use: its chamber row goes with it.
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    ASSERT_TRUE(Click(FindButton(fForm.get(), "ToUseZadBtn")));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // Both texts are compared exactly, spacing included: the entry loaded from ZadsP has a space
    // after the bracket, the one moved by the button has none.
    EXPECT_EQ(S(used->item(1)->text()), "[П]З-4 (d)");
    // A chamber row alone moves nothing.
    tree->setCurrentItem(tree->topLevelItem(0));
    ASSERT_TRUE(Click(FindButton(fForm.get(), "ToUseZadBtn")));
    EXPECT_EQ(used->count(), 2);
    // Back: the chamber row comes again at the end with the valve under it, its fields kept.
    used->setCurrentRow(1);
    ASSERT_TRUE(Click(FindButton(fForm.get(), "FromUseZadBtn")));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* chamber = tree->topLevelItem(1);
    EXPECT_EQ(S(chamber->text(0)), "ТК-2");
    ASSERT_EQ(chamber->childCount(), 1);
    EXPECT_EQ(S(chamber->child(0)->text(0) + "|" + chamber->child(0)->text(1)), "З-4 (d)|подающая");
    EXPECT_EQ(used->count(), 1);
}

// Stands in for the scheme window and records each request as "id:type" in order of arrival, so
// one string comparison checks targets, types and count together.
class TShownObjects : public ISchemWindowService
{
public:
    int ShowObject(int id, TObjType type) override
    {
        Shown << QStringLiteral("%1:%2").arg(id).arg(int(type));
        return id;
    }
    QStringList Shown;
};

TEST_F(AccidentFormTest, ShowTakesTheChamberOfTheFocusedListAndTheFocusedBuilding)
{
    TShownObjects scheme;
    // Declared after the service it points to, so the registration ends before the service is
    // destroyed.
    TServiceRegistration<ISchemWindowService> reg(&scheme);
    fForm->activateWindow();
    // Widgets get keyboard focus only in an active window, and the button's choice of list depends
    // on that focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
    auto* tree = Find<QTreeWidget>(fForm.get(), "ZadsVST");
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    ASSERT_TRUE(Click(FindButton(fForm.get(), "ShowBtn")));
    auto* used = Find<QListWidget>(fForm.get(), "UseZadsLBox");
    used->setFocus();
    used->setCurrentRow(0);
    ASSERT_TRUE(Click(FindButton(fForm.get(), "ShowBtn")));
    Find<QTabWidget>(fForm.get(), "PageControl1")->setCurrentIndex(1);
    Table()->setCurrentItem(Table()->topLevelItem(0));
    ASSERT_TRUE(Click(FindButton(fForm.get(), "показать")));
    Table()->setCurrentItem(Table()->topLevelItem(2));
    ASSERT_TRUE(Click(FindButton(fForm.get(), "показать"))) << "the total row shows nothing";
    // 8 is the IdTK of З-4 in the tree, 9 that of З-1 in the used list, and 5 the Id of the first
    // building. A request from the total row would add a fourth entry and fail the comparison.
    EXPECT_EQ(S(scheme.Shown.join('|')), S(QStringLiteral("8:%1|9:%1|5:%2").arg(int(obTKam)).arg(int(obPotr))));
}

TEST_F(AccidentFormTest, ATemperatureThatIsNoNumberStopsTheCollection)
{
    for (const char* text : {"-", ""}) {
        // Without this the second pass would still hold the first pass's message, and the joined
        // text would not match.
        fBoxes.Texts.clear();
        auto* temp = Find<QLineEdit>(fForm.get(), "TempEdit");
        // Sets the text directly, without key presses, so the collection's own check is what meets
        // the bad value.
        temp->setText(QString::fromUtf8(text));
        ASSERT_TRUE(Click(FindButton(fForm.get(), "Сбор данных")));
        EXPECT_EQ(S(fBoxes.Texts.join('|')), "Некорректное значение температуры наружного воздуха!") << text;
    }
    // Letters never reach the field.
    auto* temp = Find<QLineEdit>(fForm.get(), "TempEdit");
    // Goes through typing instead: the x is dropped and the characters around it stay, giving -15.
    ASSERT_TRUE(TypeInto(temp, QStringLiteral("-1x5")));
    EXPECT_EQ(temp->text(), QStringLiteral("-15"));
}

TEST_F(AccidentFormTest, AWaterNetworkStartsWithoutAnOutageKind)
{
    // Changed before this test builds its own form; the fixture's form was already started for the
    // heating network, and TearDown restores the global.
    ActiveNetwork = {3, 2, QStringLiteral("Холодная вода")};
    TCommunTaskForm water;
    // An empty collection text brings no buildings, hence the zero loss expected at the end.
    water.Start(7, 1, 3, QString(), 0);
    // -1 means no entry is selected, while the other two pickers do open on an entry.
    EXPECT_EQ(Find<QComboBox>(&water, "VidCB")->currentIndex(), -1);
    EXPECT_EQ(Find<QComboBox>(&water, "HarakterCB")->currentText(), QStringLiteral("авария"));
    EXPECT_EQ(Find<QComboBox>(&water, "SposobCB")->currentText(), QStringLiteral("хоз. способ"));
    EXPECT_EQ(Find<QLineEdit>(&water, "PoteriREdit")->text(), Dec("0.000"));
}

} // namespace
