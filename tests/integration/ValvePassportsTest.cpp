// The valve passports of the heat and water networks: each side's "Установлена" box governs
// only its own side, the brand shows its directory values, a new valve starts from the user's
// defaults, and OK writes the states and diameters by the rules of the information flag and
// of a side without a valve.

#include "CaptionFit.h"
#include "PassportFixture.h"

#include "passports/elements/ValveForms.h"
#include "schemdefs/EditorState.h"

#include <QLocale>
#include <QScopeGuard>

using namespace passport_test;

namespace {

// The supply and return side's controls that show only while a valve is installed there.
const QStringList kSupplyShown = {QStringLiteral("ZakrPCBox"), QStringLiteral("MarkaPCBox"),
    QStringLiteral("DiamPEdit"), QStringLiteral("PrisoedCBox"), QStringLiteral("DataPEdit"),
    QStringLiteral("DataRemPEdit"), QStringLiteral("InfoPMemo"), QStringLiteral("MatLabP"), QStringLiteral("GostLabP"),
    QStringLiteral("PrisoedLabP"), QStringLiteral("SoprLabP")};
// These names cannot be made from the supply ones by swapping a letter: PrisoedCBox pairs with
// PrisoedOCBox, and MatLabP with MatLAbO. A control renamed on the form has to be renamed here by
// hand.
const QStringList kReturnShown = {QStringLiteral("ZakrOCBox"), QStringLiteral("MarkaOCBox"),
    QStringLiteral("DiamOEdit"), QStringLiteral("PrisoedOCBox"), QStringLiteral("DataOEdit"),
    QStringLiteral("DataRemOEdit"), QStringLiteral("InfoOMemo"), QStringLiteral("MatLAbO"), QStringLiteral("GostLabO"),
    QStringLiteral("PrisoedLabO"), QStringLiteral("SoprLabO")};

} // namespace

// Each test takes a valve from Object, puts its checks and key presses into OnForm and calls Open,
// which runs them on the passport that comes up. What OK wrote is then read back with Stored. The
// checks inside OnForm count only if the form did come up, so a test also looks at Shown, at a
// result set inside or at stored values.
class ValvePassportsTest : public TPassportServerTest
{
protected:
    void SetUp() override
    {
        // This is only the starting choice of passport; the water valve test replaces it with a
        // second call before it takes its object.
        Use(QStringLiteral("TZadDatForm"));
        TPassportServerTest::SetUp();
        // Level 2 is full access. The test of the technical rule lowers that single rule to 1 and
        // leaves the others here.
        SetAllRules(2);
        // One brand of the fittings directory with its values.
        ASSERT_TRUE(fServer.Sql(QStringLiteral(
            "INSERT OR IGNORE INTO directories (Kind, Id, Cap) VALUES ('Armatura', 1, 'Задвижка клиновая'); "
            "INSERT OR REPLACE INTO directory_values (Kind, Id, Field, Value) VALUES ('Armatura', 1, 'Material', "
            "'сталь'), ('Armatura', 1, 'GOST', '30с41нж'), ('Armatura', 1, 'Prisoed', '1'), ('Armatura', 1, "
            "'Sopr', '0.5')")));
    }
    void TearDown() override
    {
        // NewObjState is a global that outlives the fixture. Were it left at -1 by a test that
        // ended early, the next test's valve would open as a new one.
        NewObjState = 0;
        TPassportServerTest::TearDown();
    }

    // The side's controls are shown, its captions enabled, its directory button enabled.
    static void ExpectSide(TPassportForm& f, const QStringList& names, const QString& button, bool on)
    {
        // Every name must exist on the form, since the control is used without a null check.
        for (const QString& n : names) {
            QWidget* w = f.Control(n);
            SCOPED_TRACE(S(n));
            // isHidden reads the control's own flag, whereas isVisible would also depend on its
            // parents being on screen.
            EXPECT_EQ(!w->isHidden(), on);
            // Captions stay in place and are only greyed, hence isEnabled for them; a control
            // without a caption is passed over.
            if (QWidget* l = f.LabelOf(*w))
                EXPECT_EQ(l->isEnabled(), on);
        }
        EXPECT_EQ(f.Control(button)->isEnabled(), on);
    }
};

TEST_F(ValvePassportsTest, EachInstalledBoxGovernsOnlyItsOwnSide)
{
    TSchemObject* valve = Object();
    OnForm = [&](TPassportForm& f) {
        f.show();
        ExpectSide(f, kSupplyShown, QStringLiteral("SpeedButton5"), true);
        ExpectSide(f, kReturnShown, QStringLiteral("SpeedButton1"), true);
        struct TCase
        {
            // The box to click; the two flags after it are the state expected once the click is
            // done.
            const char* Box;
            bool Supply, Return;
        };
        // Each click flips one box; the sides follow their own box only.
        const TCase cases[] = {
            {"PodCheck", false, true}, {"ObrCBox", false, false}, {"PodCheck", true, false}, {"ObrCBox", true, true}};
        // The cases share one open form, so each starts where the last one ended and their order
        // matters. From both sides on, the clicks give return only, none, supply only, then both
        // again.
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Box);
            auto* box = f.CheckBox(QLatin1String(c.Box));
            box->click();
            ExpectSide(f, kSupplyShown, QStringLiteral("SpeedButton5"), c.Supply);
            ExpectSide(f, kReturnShown, QStringLiteral("SpeedButton1"), c.Return);
        }
        // "Рабочая" is the fitting dialog's own: the valve passport has none.
        EXPECT_EQ(f.Control(QStringLiteral("IsWorkPCB")), nullptr);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(valve);
    // Had no passport come up, none of the checks above would have run and the test would pass
    // empty; the count rules that out.
    EXPECT_EQ(Shown, 1);
}

TEST_F(ValvePassportsTest, OkWritesStatesAndDiametersByTheInformationFlagAndTheInstalledSides)
{
    struct TCase
    {
        const char* Name;
        bool Info, Pod, Obr;
        // Indexes to choose in the two state combos: 0 is stored as 0 (open), 1 as 1 (closed).
        // They are what the user picks, not what must be stored: in the second case ZakrP is 1,
        // yet StepP is expected as 0 because the supply side has no valve.
        int ZakrP, ZakrO;
        double StepP, StepO, DiamP, DiamO; // stored after OK
    };
    // Stored before: both sides closed (1), diameters 200 and 150.
    const TCase cases[] = {
        {"both installed take their combos", false, true, true, 0, 1, 0, 1, 200, 150},
        {"a side without a valve is written open and wide", false, false, true, 1, 1, 0, 1, 1500, 150},
        {"both without a valve", false, false, false, 1, 1, 0, 0, 1500, 1500},
        {"information only keeps what was stored", true, false, true, 0, 0, 1, 1, 200, 150},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSchemObject* valve = Object();
        // Set before the passport opens, so that every case starts from the same four values. The
        // last case depends on it: it picks 0 in both combos and unticks the supply side, and
        // still 1, 1, 200 and 150 must remain.
        StoreValues(valve, TPassSet::Uchastki,
            {{QStringLiteral("StepP"), 1.0}, {QStringLiteral("StepO"), 1.0}, {QStringLiteral("DiamP"), 200.0},
                {QStringLiteral("DiamO"), 150.0}});
        // Neither mrYes nor the 0 of a form still open, so a passport that never came up fails the
        // check below.
        int result = -1;
        OnForm = [&](TPassportForm& f) {
            f.show();
            // A stored state 1 opens as "закр".
            EXPECT_EQ(f.Combo(QStringLiteral("ZakrPCBox"))->currentText(), QStringLiteral("закр"));
            EXPECT_EQ(f.Combo(QStringLiteral("ZakrOCBox"))->currentText(), QStringLiteral("закр"));
            // Both states are chosen while their combos are still shown, because unticking a
            // side's box hides its combo. It also leaves a "closed" choice behind on a removed
            // side, which OK has to override.
            Choose(f, QStringLiteral("ZakrPCBox"), c.ZakrP);
            Choose(f, QStringLiteral("ZakrOCBox"), c.ZakrO);
            // The boxes are clicked, not set, so the cases rely on a valve that opens with both
            // sides installed and the information flag off.
            if (!c.Pod)
                f.CheckBox(QStringLiteral("PodCheck"))->click();
            if (!c.Obr)
                f.CheckBox(QStringLiteral("ObrCBox"))->click();
            if (c.Info)
                f.CheckBox(QStringLiteral("InfoZadCBox"))->click();
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            // Read before the Escape below, which would otherwise decide the result. A value of 0
            // means that OK was refused and the form is still open, so it has to be closed for
            // Open to return.
            result = f.result();
            if (result == 0)
                QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(valve);
        EXPECT_EQ(result, mrYes) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_DOUBLE_EQ(Stored(valve, TPassSet::Uchastki, QStringLiteral("StepP")).toDouble(), c.StepP);
        EXPECT_DOUBLE_EQ(Stored(valve, TPassSet::Uchastki, QStringLiteral("StepO")).toDouble(), c.StepO);
        EXPECT_DOUBLE_EQ(Stored(valve, TPassSet::Uchastki, QStringLiteral("DiamP")).toDouble(), c.DiamP);
        EXPECT_DOUBLE_EQ(Stored(valve, TPassSet::Uchastki, QStringLiteral("DiamO")).toDouble(), c.DiamO);
        // The flag and the two installed boxes are stored in every case, even in the
        // information-only one that leaves states and diameters alone.
        EXPECT_EQ(Stored(valve, TPassSet::Uchastki, QStringLiteral("InfoZad")).toBool(), c.Info);
        EXPECT_EQ(Stored(valve, TPassSet::PotrInfo, QStringLiteral("Pod")).toBool(), c.Pod);
        EXPECT_EQ(Stored(valve, TPassSet::PotrInfo, QStringLiteral("Obr")).toBool(), c.Obr);
    }
}

TEST_F(ValvePassportsTest, ABrandShowsItsDirectoryValuesAndIsStored)
{
    TSchemObject* valve = Object();
    OnForm = [&](TPassportForm& f) {
        f.show();
        EXPECT_EQ(f.Edit(QStringLiteral("GostLabP"))->text(), QStringLiteral("- - - -"));
        QComboBox* marka = f.Combo(QStringLiteral("MarkaPCBox"));
        ASSERT_GE(marka->count(), 1);
        // Chosen by its place in the list, 0; the value stored for it is the directory Id, 1, as
        // checked after OK.
        Choose(f, QStringLiteral("MarkaPCBox"), 0);
        EXPECT_EQ(f.Edit(QStringLiteral("MatLabP"))->text(), QStringLiteral("сталь"));
        EXPECT_EQ(f.Edit(QStringLiteral("GostLabP"))->text(), QStringLiteral("30с41нж"));
        // The directory holds the code 1 for the connection, and the passport shows the caption
        // that belongs to it.
        EXPECT_EQ(f.Edit(QStringLiteral("PrisoedLabP"))->text(), QStringLiteral("фланц."));
        // The other side's values stay as they were.
        EXPECT_EQ(f.Edit(QStringLiteral("GostLabO"))->text(), QStringLiteral("- - - -"));
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
    };
    Open(valve);
    EXPECT_EQ(Stored(valve, TPassSet::PotrInfo, QStringLiteral("MarkaP")).toInt(), 1);
    // Opened again, the stored brand is chosen and its values shown.
    OnForm = [&](TPassportForm& f) {
        EXPECT_EQ(f.Combo(QStringLiteral("MarkaPCBox"))->currentData().toInt(), 1);
        EXPECT_EQ(f.Edit(QStringLiteral("GostLabP"))->text(), QStringLiteral("30с41нж"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(valve);
    EXPECT_EQ(Shown, 2);
}

// The brand's resistance is a number: under either locale it is written with the user's
// decimal separator, as every number the passport shows.
TEST_F(ValvePassportsTest, TheBrandsResistanceHasTheUsersSeparator)
{
    TSchemObject* valve = Object();
    const QLocale kept;
    // The default locale belongs to the whole process, so it is put back however the test is left.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(kept); });
    for (const char* name : {"en_US", "ru_RU"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QString shown;
        QStringList other;
        OnForm = [&](TPassportForm& f) {
            f.show();
            Choose(f, QStringLiteral("MarkaPCBox"), 0);
            shown = f.Edit(QStringLiteral("SoprLabP"))->text();
            other = ui_test::NumbersWithOtherSeparator(ui_test::ShownTexts(f));
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(valve);
        // The directory holds the text 0.5; the passport must show "0.5" under en_US and "0,5"
        // under ru_RU.
        EXPECT_EQ(shown, QLocale().toString(0.5));
        EXPECT_TRUE(other.isEmpty()) << S(other.join(QLatin1Char('|')));
    }
}

TEST_F(ValvePassportsTest, ANewValveStartsFromTheUsersDefaults)
{
    TSchemObject* valve = Object();
    ParamSet.DefParams.ZadInf = true;
    ParamSet.DefParams.Diam = 250;
    // -1 makes the passport treat the valve as just placed, which is when the user's defaults are
    // filled in.
    NewObjState = -1;
    OnForm = [&](TPassportForm& f) {
        EXPECT_TRUE(f.CheckBox(QStringLiteral("InfoZadCBox"))->isChecked());
        EXPECT_EQ(f.Edit(QStringLiteral("DiamPEdit"))->text(), QStringLiteral("250"));
        EXPECT_EQ(f.Edit(QStringLiteral("DiamOEdit"))->text(), QStringLiteral("250"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(valve);
    // The same valve is opened again as an existing one. The first opening ended with Escape, so
    // the defaults it showed must not have been stored.
    NewObjState = 0;
    // An existing valve keeps its own.
    OnForm = [&](TPassportForm& f) {
        EXPECT_FALSE(f.CheckBox(QStringLiteral("InfoZadCBox"))->isChecked());
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(valve);
    EXPECT_EQ(Shown, 2);
    // TearDown resets NewObjState but not these defaults, so the test clears them itself.
    ParamSet.DefParams = {};
}

// The defaults are technical data: a role below full access to their rule leaves them as stored,
// and its OK writes its own edits whole.
TEST_F(ValvePassportsTest, ANewValveTakesTheDefaultsOnlyWithItsTechnicalRule)
{
    ParamSet.DefParams.ZadInf = true;
    ParamSet.DefParams.Diam = 250;
    for (int level : {2, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        SetRule(QStringLiteral("Dat_Zad_Techn"), level);
        TSchemObject* valve = Object();
        NewObjState = -1;
        // Messages are collected across openings; clearing them lets each level answer for its
        // own.
        Boxes.clear();
        OnForm = [&](TPassportForm& f) {
            // An edit outside the technical rule: it must be stored at both levels, with no
            // message.
            Type(f, QStringLiteral("InfoPMemo"), QStringLiteral("у ввода"));
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        };
        Open(valve);
        NewObjState = 0;
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_EQ(Stored(valve, TPassSet::PotrInfo, QStringLiteral("InfoP")).toString(), QStringLiteral("у ввода"));
        // At level 1 the expected 0 also covers a diameter that was never stored, since an empty
        // value converts to 0.
        EXPECT_EQ(Stored(valve, TPassSet::Uchastki, QStringLiteral("DiamP")).toDouble(), level == 2 ? 250 : 0);
        EXPECT_EQ(Stored(valve, TPassSet::Uchastki, QStringLiteral("InfoZad")).toBool(), level == 2);
    }
    ParamSet.DefParams = {};
}

TEST_F(ValvePassportsTest, TheWaterValveHasTheSupplySideOnly)
{
    Use(QStringLiteral("TZadHydroDatForm"));
    TSchemObject* valve = Object();
    OnForm = [&](TPassportForm& f) {
        EXPECT_NE(f.Control(QStringLiteral("PodCheck")), nullptr);
        EXPECT_EQ(f.Control(QStringLiteral("ObrCBox")), nullptr);
        EXPECT_EQ(f.Control(QStringLiteral("GoToPlaceKonturSB")), nullptr);
        f.CheckBox(QStringLiteral("PodCheck"))->click();
        EXPECT_TRUE(f.Control(QStringLiteral("MarkaPCBox"))->isHidden());
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
    };
    Open(valve);
    // The rule of a side without a valve holds here too: with the box unticked, OK writes the wide
    // 1500.
    EXPECT_DOUBLE_EQ(Stored(valve, TPassSet::Uchastki, QStringLiteral("DiamP")).toDouble(), 1500.0);
}
