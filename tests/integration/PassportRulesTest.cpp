// The rules that single element passports add to the declared ones, each as a table of cases
// against the stand-in server: what the form shows from the stored rows, what it refuses and
// what OK stores.

#include "PassportFixture.h"
#include "UserActions.h"

#include "directories/DirectoriesRegistration.h"
#include "directories/DirectoryForm.h"
#include "platform/grid/XSGridPro.h"
#include "shell/WindowRegistry.h"

#include "platform/bind/FieldBinder.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/EditorState.h"

#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

using namespace passport_test;

namespace {

QString Num(double v)
{
    return TFieldBinder::NumberText(v);
}

bool CapVisOf(TSchemObject* o)
{
    if (auto* area = dynamic_cast<TCapPolyPixObject*>(o))
        return area->CapVis();
    if (auto* point = dynamic_cast<TCapFixedObject*>(o))
        return point->CapVis();
    ADD_FAILURE() << "no caption";
    return false;
}

} // namespace

class PassportRulesTest : public TPassportServerTest
{
protected:
    // Opens the object's passport, lets the case act on it and presses OK when it is still
    // open; the modal result.
    int OpenAndOk(TSchemObject* obj, const std::function<void(TPassportForm&)>& act)
    {
        int result = -1;
        OnForm = [&](TPassportForm& f) {
            if (act)
                act(f);
            if (f.result() == 0)
                QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            result = f.result();
            if (result == 0)
                QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
        return result;
    }
};

// The gauge head beside a set head is the mark plus the set head, "0" when either is not a number.
TEST_F(PassportRulesTest, RegulatorGaugeHeadIsTheMarkPlusTheSetHead)
{
    Use(QStringLiteral("TRegulDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    const struct
    {
        const char* geo;
        const char* head;
        const char* edit;
        const char* gauge;
        QString want;
    } cases[] = {
        {"100", "30", "DBEdit3", "NaporPIzbEdit", Num(130)},
        {"100", "25", "DBEdit4", "NaporOIzbEdit", Num(125)},
        {"100,5", "30", "DBEdit3", "NaporPIzbEdit", Num(130.5)},
        {"100.5", "30", "DBEdit3", "NaporPIzbEdit", Num(130.5)},
        {"100", "abc", "DBEdit3", "NaporPIzbEdit", QStringLiteral("0")},
        {"", "30", "DBEdit4", "NaporOIzbEdit", QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.geo) + " + " + c.head);
        QString shown;
        OnForm = [&](TPassportForm& f) {
            Type(f, QStringLiteral("DBEdit11"), QString::fromUtf8(c.geo));
            Type(f, QString::fromLatin1(c.edit), QString::fromUtf8(c.head));
            shown = f.Edit(QString::fromLatin1(c.gauge))->text();
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
        EXPECT_EQ(shown, c.want);
    }
    // The stored heads show their gauge values as the passport opens.
    StoreValues(obj, TPassSet::Schema, {{QStringLiteral("Geo"), 100.0}});
    StoreValues(obj, TPassSet::Uchastki, {{QStringLiteral("FixNaporP"), 30.0}, {QStringLiteral("FixNaporO"), 20.0}});
    QString supply, ret;
    OnForm = [&](TPassportForm& f) {
        supply = f.Edit(QStringLiteral("NaporPIzbEdit"))->text();
        ret = f.Edit(QStringLiteral("NaporOIzbEdit"))->text();
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(obj);
    EXPECT_EQ(supply, Num(130));
    EXPECT_EQ(ret, Num(120));
}

// Both set heads given, the supply one must be above the return one; a head that is not a number
// stops OK with the number's message; nothing is written then.
TEST_F(PassportRulesTest, RegulatorSupplyHeadMustBeAboveTheReturnOne)
{
    Use(QStringLiteral("TRegulDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    const QString above = QStringLiteral("Заданное давление на подающей магистрали должно быть выше, чем на обратной!");
    const struct
    {
        const char* supply;
        const char* ret;
        QString refused; // empty: written
    } cases[] = {
        {"0", "40", {}},
        {"40", "40", above},
        {"41", "40", {}},
        {"40", "41", above},
        {"40", "0", {}},
        {"x", "40", TFieldBinder::NotANumber(QStringLiteral("x"))},
        {"", "40", TFieldBinder::NotANumber(QString())},
        {"41", "y", TFieldBinder::NotANumber(QStringLiteral("y"))},
    };
    double stored = 7;
    StoreValues(obj, TPassSet::Uchastki, {{QStringLiteral("FixNaporP"), stored}});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.supply) + " / " + c.ret);
        Boxes.clear();
        const int result = OpenAndOk(obj, [&](TPassportForm& f) {
            Type(f, QStringLiteral("DBEdit3"), QString::fromLatin1(c.supply));
            Type(f, QStringLiteral("DBEdit4"), QString::fromLatin1(c.ret));
        });
        if (c.refused.isEmpty()) {
            EXPECT_EQ(result, 6) << S(Boxes.join(QLatin1Char('|')));
            stored = QString::fromLatin1(c.supply).toDouble();
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Boxes, QStringList({c.refused}));
        }
        EXPECT_DOUBLE_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("FixNaporP")).toDouble(), stored);
    }
}

// The water regulator writes its hydraulic row only with a set head other than 0.
TEST_F(PassportRulesTest, WaterRegulatorWritesNoHydraulicsForAZeroSetHead)
{
    Use(QStringLiteral("TRegulHydroDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    StoreValues(obj, TPassSet::Uchastki, {{QStringLiteral("FixNaporP"), 12.0}});
    const struct
    {
        const char* typed;
        double stored;
    } cases[] = {{"0", 12}, {"15", 15}, {"0", 15}, {"3,5", 3.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          Type(f, QStringLiteral("DBEdit3"), QString::fromLatin1(c.typed));
                          Type(f, QStringLiteral("MarkaEditP"), QStringLiteral("РД-") + QString::fromLatin1(c.typed));
                      }),
            6);
        EXPECT_DOUBLE_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("FixNaporP")).toDouble(), c.stored);
        // The information row is written all the same.
        EXPECT_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("MarkaP")).toString(),
            QStringLiteral("РД-") + QString::fromLatin1(c.typed));
    }
}

// The washer's side is read back from the return pass diameter and written as 100 on its own
// side, 2500 on the other, both resistances 0.
TEST_F(PassportRulesTest, WasherSideIsReadFromTheReturnDiameterAndWrittenAsBothDiameters)
{
    Use(QStringLiteral("TShaibaDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    const struct
    {
        double storedDiamO;
        int shown;
        int chosen;
        double diamP, diamO;
    } cases[] = {
        {100, 1, 1, 2500, 100},
        {2500, 0, 1, 2500, 100},
        {100, 1, 0, 100, 2500},
        {99.6, 1, 0, 100, 2500},
        {250, 0, 0, 100, 2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("DiamO " + std::to_string(c.storedDiamO));
        StoreValues(obj, TPassSet::Uchastki,
            {{QStringLiteral("DiamO"), c.storedDiamO}, {QStringLiteral("SoprP"), 3.0}, {QStringLiteral("SoprO"), 4.0}});
        int shown = -2;
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          shown = f.Combo(QStringLiteral("CBox2"))->currentIndex();
                          Choose(f, QStringLiteral("CBox2"), c.chosen);
                      }),
            6);
        EXPECT_EQ(shown, c.shown);
        EXPECT_DOUBLE_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("DiamP")).toDouble(), c.diamP);
        EXPECT_DOUBLE_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("DiamO")).toDouble(), c.diamO);
        EXPECT_DOUBLE_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("SoprP")).toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("SoprO")).toDouble(), 0.0);
    }
}

// "Не учитывать в наладке" is "TipReg" 10, and 0 when cleared, whatever it held before.
TEST_F(PassportRulesTest, WasherLeftOutOfTheAdjustmentIsTipReg10)
{
    Use(QStringLiteral("TShaibaDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    const struct
    {
        int before;
        bool shown;
        bool checked;
        int after;
    } cases[] = {{0, false, true, 10}, {10, true, false, 0}, {7, false, false, 0}, {10, true, true, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE("TipReg " + std::to_string(c.before));
        StoreValues(obj, TPassSet::Uchastki, {{QStringLiteral("TipReg"), c.before}});
        bool shown = !c.shown;
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          QCheckBox* box = f.CheckBox(QStringLiteral("CBox1"));
                          shown = box->isChecked();
                          if (box->isChecked() != c.checked)
                              Click(f, QStringLiteral("CBox1"));
                      }),
            6);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("TipReg")).toInt(), c.after);
    }
}

// A washer placed anew starts with the user's default diameter as its bore.
// The default is technical data: a role below full access to its rule leaves the stored diameter
// and its OK is taken.
TEST_F(PassportRulesTest, NewWasherStartsWithTheDefaultDiameter)
{
    Use(QStringLiteral("TShaibaDatForm"));
    SetAllRules(2);
    const double before = ParamSet.DefParams.Diam;
    ParamSet.DefParams.Diam = 219;
    TServiceRegistration<IPassportService> reg(&ElementPassportService());
    for (int level : {2, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        SetRule(QStringLiteral("Dat_Shaiba_Techn"), level);
        Shown = 0;
        Boxes.clear();
        QString bore;
        OnForm = [&](TPassportForm& f) {
            bore = f.Edit(QStringLiteral("DiamSEdit"))->text();
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        };
        TObjPtr<TShaiba> washer = SavedNew<TShaiba>(QStringLiteral("Ш-7"), opNil);
        EXPECT_EQ(Shown, 1);
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_EQ(bore, Num(level == 2 ? 219 : 0));
        EXPECT_DOUBLE_EQ(
            Stored(washer.get(), TPassSet::Uchastki, QStringLiteral("DiamSh")).toDouble(), level == 2 ? 219.0 : 0.0);
    }
    ParamSet.DefParams.Diam = before;
}

// The jumper's state shows its colour only once the user chose it: green open, red closed.
TEST_F(PassportRulesTest, JumperStateColourFollowsOnlyTheUsersChoice)
{
    Use(QStringLiteral("TPeremDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    const QColor plain = QComboBox().palette().color(QPalette::Text);
    const struct
    {
        int stored;
        int chosen; // -1: none
        QColor colour;
        int after;
    } cases[] = {{1, -1, plain, 1}, {1, 0, QColor(Qt::green), 0}, {0, 1, QColor(Qt::red), 1}, {0, -1, plain, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored) + " chosen " + std::to_string(c.chosen));
        StoreValues(obj, TPassSet::PotrInfo, {{QStringLiteral("InWork"), c.stored}});
        int shown = -2;
        QColor colour;
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          shown = f.Combo(QStringLiteral("SostCBox"))->currentIndex();
                          if (c.chosen >= 0)
                              Choose(f, QStringLiteral("SostCBox"), c.chosen);
                          colour = f.Combo(QStringLiteral("SostCBox"))->palette().color(QPalette::Text);
                      }),
            6);
        EXPECT_EQ(shown, c.stored);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("InWork")).toInt(), c.after);
    }
}

// Clearing "Регулятор" disables the flow with its caption but keeps the stored flow.
TEST_F(PassportRulesTest, JumperFlowFollowsTheRegulatorFlagAndStaysStored)
{
    Use(QStringLiteral("TPeremDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    StoreValues(obj, TPassSet::PotrInfo, {{QStringLiteral("IsRegul"), true}, {QStringLiteral("Rashod"), 42.5}});
    bool before = false, after = true, label = true;
    EXPECT_EQ(OpenAndOk(obj,
                  [&](TPassportForm& f) {
                      before = f.Control(QStringLiteral("RashodEdit"))->isEnabled();
                      Click(f, QStringLiteral("IsRegulCB"));
                      after = f.Control(QStringLiteral("RashodEdit"))->isEnabled();
                      label = f.Label(QStringLiteral("RashodEdit"))->isEnabled();
                  }),
        6);
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
    EXPECT_FALSE(label);
    EXPECT_FALSE(Stored(obj, TPassSet::PotrInfo, QStringLiteral("IsRegul")).toBool());
    EXPECT_DOUBLE_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("Rashod")).toDouble(), 42.5);
}

// The reservoir's outlet head and fixed flow, and the well's minimum pressure and design flow,
// exclude each other: with both stored set, a click on either box clears the other.
TEST_F(PassportRulesTest, ExclusivePairsClearTheirPartnerOnAClick)
{
    const struct
    {
        const char* key;
        TPassSet set;
        const char* clicked;
        const char* clickedField;
        const char* partnerField;
    } cases[] = {
        {"THydroRezervWhaterForm", TPassSet::Uchastki, "UseNaporPCBox", "UseNaporP", "UseFixRashod"},
        {"THydroRezervWhaterForm", TPassSet::Uchastki, "FixRashodCBox", "UseFixRashod", "UseNaporP"},
        {"THydroKolodecForm", TPassSet::PotrInfo, "UseNaporPCBox", "UseNapor", "UseRashod"},
        {"THydroKolodecForm", TPassSet::PotrInfo, "FixRashodCBox", "UseRashod", "UseNapor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.clicked);
        Use(QString::fromLatin1(c.key));
        SetAllRules(2);
        TSchemObject* obj = Object();
        const QString clickedField = QString::fromLatin1(c.clickedField);
        const QString partnerField = QString::fromLatin1(c.partnerField);
        // A well computes with them only as a hydrant or a standpipe.
        if (c.set == TPassSet::PotrInfo)
            StoreValues(obj, c.set, {{QStringLiteral("Tip"), 1}});
        for (bool clickedStored : {true, false}) {
            SCOPED_TRACE(clickedStored ? "clicked box set" : "clicked box clear");
            StoreValues(obj, c.set, {{clickedField, clickedStored}, {partnerField, true}});
            bool partnerShown = false;
            EXPECT_EQ(OpenAndOk(obj,
                          [&](TPassportForm& f) {
                              Click(f, QString::fromLatin1(c.clicked));
                              const QString partner = QString::fromLatin1(c.clicked) == QLatin1String("UseNaporPCBox")
                                  ? QStringLiteral("FixRashodCBox")
                                  : QStringLiteral("UseNaporPCBox");
                              partnerShown = f.CheckBox(partner)->isChecked();
                          }),
                Decl().SuccessResult);
            EXPECT_FALSE(partnerShown);
            EXPECT_FALSE(Stored(obj, c.set, partnerField).toBool());
            EXPECT_EQ(Stored(obj, c.set, clickedField).toBool(), !clickedStored);
        }
    }
}

// The drop well and the treatment facility differ in their information data set and in the
// controls that follow no rule: with every rule at level 0 those stay editable and are written
// to the kind's own information row.
TEST_F(PassportRulesTest, DropWellAndTreatmentFacilityDifferences)
{
    const struct
    {
        const char* key;
        TPassSet info;
        const char* free; // a control under no rule
        const char* freeField;
        const char* geoRule;
    } cases[] = {
        {"TDrKolodecForm", TPassSet::PotrInfo, "DBEdit3", "Rashod", "Dat_DrKolodec_Tehn"},
        {"TClearDatForm", TPassSet::UchInfo, "DBEdit1", "Vupusk", "Dat_DrainClear_Params"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Use(QString::fromLatin1(c.key));
        SetAllRules(0);
        TSchemObject* obj = Object();
        if (c.info == TPassSet::PotrInfo)
            StoreValues(obj, c.info, {{QStringLiteral("IsNas"), true}});
        bool geoEnabled = true, freeEnabled = false;
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          geoEnabled = f.Control(QStringLiteral("DBEdit4"))->isEnabled();
                          freeEnabled = f.Control(QString::fromLatin1(c.free))->isEnabled();
                          Type(f, QString::fromLatin1(c.free), QStringLiteral("3,25"));
                      }),
            6);
        EXPECT_EQ(Control(QStringLiteral("DBEdit4")).Rule, QString::fromLatin1(c.geoRule));
        EXPECT_FALSE(geoEnabled);
        EXPECT_TRUE(freeEnabled);
        EXPECT_DOUBLE_EQ(Stored(obj, c.info, QString::fromLatin1(c.freeField)).toDouble(), 3.25);
    }
}

// Clearing the drop well's pump station disables its group but keeps and writes its values.
TEST_F(PassportRulesTest, DropWellPumpGroupFollowsItsBoxAndKeepsItsValues)
{
    Use(QStringLiteral("TDrKolodecForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    StoreValues(obj, TPassSet::PotrInfo,
        {{QStringLiteral("IsNas"), true}, {QStringLiteral("Rashod"), 5.0},
            {QStringLiteral("MarkaNas"), QStringLiteral("СМ-100")}});
    std::map<QString, bool> enabled;
    EXPECT_EQ(OpenAndOk(obj,
                  [&](TPassportForm& f) {
                      Click(f, QStringLiteral("IsNasosCB"));
                      for (const char* n : {"DBEdit3", "DBEdit1", "DBEdit2"})
                          enabled[QString::fromLatin1(n)] = f.Control(QString::fromLatin1(n))->isEnabled();
                  }),
        6);
    for (const auto& [name, on] : enabled)
        EXPECT_FALSE(on) << S(name);
    EXPECT_FALSE(Stored(obj, TPassSet::PotrInfo, QStringLiteral("IsNas")).toBool());
    EXPECT_DOUBLE_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("Rashod")).toDouble(), 5.0);
    EXPECT_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("MarkaNas")).toString(), QStringLiteral("СМ-100"));
}

// The pump station's place writes the hydraulic steps: 1 only from the return into the supply.
TEST_F(PassportRulesTest, PumpStationPlaceWritesItsSteps)
{
    Use(QStringLiteral("TPNSDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    const struct
    {
        int chosen; // -1: none
        int step;
    } cases[] = {{2, 1}, {0, 0}, {1, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        StoreValues(obj, TPassSet::Uchastki, {{QStringLiteral("StepP"), 5}, {QStringLiteral("StepO"), 5}});
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          if (c.chosen >= 0)
                              Choose(f, QStringLiteral("MestoCBox"), c.chosen);
                          else
                              f.Combo(QStringLiteral("MestoCBox"))->setCurrentIndex(-1);
                      }),
            Decl().SuccessResult);
        EXPECT_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("StepP")).toInt(), c.step);
        EXPECT_EQ(Stored(obj, TPassSet::Uchastki, QStringLiteral("StepO")).toInt(), c.step);
    }
}

// With the head change set and full access the pump count and the connection are locked and
// the change is editable; without full access the box is disabled and nothing follows it.
TEST_F(PassportRulesTest, PumpStationHeadChangeLocksThePumps)
{
    Use(QStringLiteral("TPNSDatForm"));
    TSchemObject* obj = Object();
    const struct
    {
        int level;
        bool stored;
        bool boxEnabled, changeEditable, countEditable, schemeEnabled;
    } cases[] = {
        {2, true, true, true, false, false},
        {2, false, true, false, true, true},
        {1, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.stored ? " set" : " clear"));
        SetAllRules(c.level);
        StoreValues(obj, TPassSet::PotrSystem, {{QStringLiteral("IsDopNapor"), c.stored}});
        OnForm = [&](TPassportForm& f) {
            auto editable = [&](const char* n) {
                QLineEdit* e = f.Edit(QString::fromLatin1(n));
                return e->isEnabled() && !e->isReadOnly();
            };
            EXPECT_EQ(f.CheckBox(QStringLiteral("DBCheckBox1"))->isEnabled(), c.boxEnabled);
            EXPECT_EQ(editable("DBEdit3"), c.changeEditable);
            EXPECT_EQ(editable("DBEdit5"), c.countEditable);
            EXPECT_EQ(f.Combo(QStringLiteral("SchemCBox"))->isEnabled(), c.schemeEnabled);
            // A click at full access turns it all round.
            if (c.level == 2) {
                Click(f, QStringLiteral("DBCheckBox1"));
                EXPECT_EQ(editable("DBEdit3"), !c.changeEditable);
                EXPECT_EQ(editable("DBEdit5"), !c.countEditable);
            }
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
    }
    EXPECT_EQ(Shown, 3);
}

// The meter's brand list: level 0 hides the directory button, level 1 keeps it but not the
// list; a stored brand the directory lacks shows none and stays stored.
TEST_F(PassportRulesTest, MeterBrandListFollowsItsRuleAndTheDirectory)
{
    Use(QStringLiteral("TSchetDatForm"));
    TSchemObject* obj = Object();
    const int brand =
        Dm->SConnection1
            ->Call(QStringLiteral("Test_AddDirectoryItem"), {QStringLiteral("Schetchik"), QStringLiteral("ВКТ-7")})
            .ToInt();
    const struct
    {
        int level;
        int storedId;
        bool buttonShown, listEnabled;
        int chosenIndex; // -1: none
    } cases[] = {
        {0, brand, false, false, 0},
        {1, brand, true, false, 0},
        {2, brand, true, true, 0},
        {2, brand + 100, true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " id " + std::to_string(c.storedId));
        SetAllRules(c.level);
        StoreValues(obj, TPassSet::PotrInfo, {{QStringLiteral("IdMarka"), c.storedId}});
        bool shown = !c.buttonShown, enabled = !c.listEnabled;
        int index = -2;
        QString text;
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          shown = f.Control(QStringLiteral("PrinBtn"))->isVisibleTo(&f);
                          enabled = f.Combo(QStringLiteral("MarkaCBox"))->isEnabled();
                          index = f.Combo(QStringLiteral("MarkaCBox"))->currentIndex();
                          text = f.Combo(QStringLiteral("MarkaCBox"))->currentText();
                      }),
            6);
        EXPECT_EQ(shown, c.buttonShown);
        EXPECT_EQ(enabled, c.listEnabled);
        EXPECT_EQ(index >= 0 ? 0 : -1, c.chosenIndex);
        if (c.chosenIndex >= 0)
            EXPECT_EQ(text, QStringLiteral("ВКТ-7"));
        EXPECT_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("IdMarka")).toInt(), c.storedId);
    }
}

// The well's kind enables the design panel for hydrants and standpipes and is drawn as its
// index plus 1; the state is stored as its index plus 1, 0 for none.
TEST_F(PassportRulesTest, WellKindEnablesThePanelAndIsWrittenAsVid)
{
    Use(QStringLiteral("THydroKolodecForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    const struct
    {
        int kind;
        bool panel;
        int state; // -1: none
        int mode;
    } cases[] = {{0, false, 0, 1}, {1, true, 1, 2}, {2, true, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        bool panel = !c.panel;
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          Choose(f, QStringLiteral("TypeCBox"), c.kind);
                          panel = f.Control(QStringLiteral("DBEdit4"))->isEnabled();
                          if (c.state >= 0)
                              Choose(f, QStringLiteral("SostCBox"), c.state);
                          else
                              f.Combo(QStringLiteral("SostCBox"))->setCurrentIndex(-1);
                      }),
            6);
        EXPECT_EQ(panel, c.panel);
        EXPECT_EQ(Stored(obj, TPassSet::Schema, QStringLiteral("Vid")).toInt(), c.kind + 1);
        EXPECT_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("Tip")).toInt(), c.kind);
        EXPECT_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("Mode")).toInt(), c.mode);
    }
}

// A mark's name is exactly the text of its height edit, separator included, and the scheme
// object takes it as its caption.
TEST_F(PassportRulesTest, MarkNameIsItsHeightText)
{
    Use(QStringLiteral("TGeoLabDatForm"));
    TSchemObject* obj = Object();
    for (const char* typed : {"101,25", "99.5", "7"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(
            OpenAndOk(obj, [&](TPassportForm& f) { Type(f, QStringLiteral("DBEdit4"), QString::fromLatin1(typed)); }),
            6);
        EXPECT_EQ(Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString(), QString::fromLatin1(typed));
        EXPECT_EQ(dynamic_cast<ICapObject*>(obj)->GetCaption(), QString::fromLatin1(typed));
    }
}

// A source drawn without a regime on any network has its passport values all the same: its
// passport opens on them and writes them.
TEST_F(PassportRulesTest, SourceWithoutARegimeOpensItsPassport)
{
    for (const char* key : {"TPNSDatForm", "THydroRezervWhaterForm"}) {
        SCOPED_TRACE(key);
        Use(QString::fromLatin1(key));
        SetAllRules(2);
        ActiveNetwork.Base = Opener().Base;
        TObjPtr<TSchemObject> obj(Opener().Make(*this));
        Boxes.clear();
        Shown = 0;
        Open(obj.get());
        EXPECT_EQ(Shown, 1);
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    }
}

// The plot's "Строения" assigns the plot on the server to every building with a vertex of its
// outline inside the plot, at once: the building record of its address names the plot (a
// consumer without an address has none and is passed over); No to the question assigns nothing.
TEST_F(PassportRulesTest, PlotBuildingsAreTheConsumersInsideIt)
{
    Use(QStringLiteral("TKadastrDatForm"));
    TSchemObject* stored = Object();
    InitSchemArrays();
    struct TDone
    {
        ~TDone() { DoneSchemArrays(); }
    } done;
    // The plot as loaded: a quadrangle about 100 scheme units wide, drawn freehand.
    TKadastrObj* plot = KadastrObjArr->Add(-1);
    plot->SetId(stored->Id());
    for (auto [x, y] : {std::pair {0.f, 0.f}, {100.f, 10.f}, {90.f, 100.f}, {-5.f, 95.f}})
        plot->AddPenPoint(x, y);
    ASSERT_EQ(plot->PixCount(), 4);
    const struct
    {
        int id;
        float x, y;
        int address;
    } consumers[] = {{9001, 50, 50, 7001}, {9002, 150, 50, 7002}, {9003, 80, 20, 0}, {9004, -20, 120, 7004}};
    for (const auto& c : consumers) {
        TPotreb* p = PotrebArr->Add(-1);
        p->SetId(c.id);
        p->AddPenPoint(c.x, c.y);
        // The server assigns only buildings it holds in the plot's model.
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, IdAddress) VALUES (%1, %2, 1, %3)")
                            .arg(c.id)
                            .arg(ActiveObjectId)
                            .arg(c.address)));
    }
    const QString plotId = QString::number(stored->Id());

    const struct
    {
        TDialogAnswer answer;
        bool cancel;
        QStringList rows;
    } cases[] = {
        {TDialogAnswer::No(), false, {}},
        {TDialogAnswer::Yes(), true, {QStringLiteral("7001|") + plotId}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancel ? "yes, then cancel" : "no");
        Boxes.clear();
        Answers = {c.answer};
        OnForm = [&](TPassportForm& f) {
            EXPECT_EQ(f.Control(QStringLiteral("GetBuildingsBtn"))->toolTip(),
                QStringLiteral("Назначить данный кадастр для строений находящихся в его области"));
            Click(f, QStringLiteral("GetBuildingsBtn"));
            QTest::keyClick(
                &f, c.cancel ? Qt::Key_Escape : Qt::Key_Return, c.cancel ? Qt::NoModifier : Qt::ControlModifier);
        };
        Open(stored);
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Назначить данный кадастр строениям?")}));
        EXPECT_EQ(
            fServer.SqlRows(QStringLiteral("SELECT IdAddr, Kadastr FROM buildings WHERE Kadastr <> 0 ORDER BY IdAddr")),
            c.rows);
    }
}

// A plot with no building inside makes no server call after the question.
TEST_F(PassportRulesTest, EmptyPlotAssignsNothing)
{
    Use(QStringLiteral("TKadastrDatForm"));
    TSchemObject* stored = Object();
    InitSchemArrays();
    struct TDone
    {
        ~TDone() { DoneSchemArrays(); }
    } done;
    TKadastrObj* plot = KadastrObjArr->Add(-1);
    plot->SetId(stored->Id());
    for (auto [x, y] : {std::pair {0.f, 0.f}, {10.f, 3.f}, {4.f, 10.f}})
        plot->AddPenPoint(x, y);
    ASSERT_EQ(plot->PixCount(), 3);
    TPotreb* far = PotrebArr->Add(-1);
    far->SetId(9100);
    far->AddPenPoint(500, 500);
    Answers = {TDialogAnswer::Yes()};
    OnForm = [&](TPassportForm& f) {
        Click(f, QStringLiteral("GetBuildingsBtn"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(stored);
    EXPECT_FALSE(fServer.CallLog(kUser).contains(QStringLiteral("BuildingInfo")));
    EXPECT_TRUE(fServer.SqlRows(QStringLiteral("SELECT IdAddr FROM buildings WHERE Kadastr <> 0")).isEmpty());
}

// The meter's readings page stays hidden; its "Обновить" asks for the readings of the device
// by its identifier and the picked hour, and refuses to ask without an identifier.
TEST_F(PassportRulesTest, MeterReadingsPageAsksByIdentifier)
{
    Use(QStringLiteral("TSchetDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("INSERT INTO disp_values (Muid, p_Otop_pod, p_Otop_obr, p_GVS_pod, p_GVS_obr, "
                                   "t_Otop_pod, t_Otop_obr, t_GVS_pod, t_GVS_obr, g_Otop_pod, g_GVS_pod) "
                                   "VALUES ('M-77', 53.5, 31, 44, 40, 95, 70, 60, 45, 12.25, 3)")));
    const struct
    {
        const char* ident;
        QString message; // empty: the readings show
        QString supply; // "подающая:" of heating
    } cases[] = {
        {"", QStringLiteral("Отсутствует идентификатор (MUID)"), {}},
        {" 0 ", QStringLiteral("Отсутствует идентификатор (MUID)"), {}},
        {"M-77", {}, Num(53.5)},
        {"M-78", {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ident);
        Boxes.clear();
        bool pageVisible = true;
        int pagesFound = 0;
        QString supply = QStringLiteral("-"), flow;
        OnForm = [&](TPassportForm& f) {
            auto* pages = f.findChild<QTabWidget*>();
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == QStringLiteral("С приборов")) {
                    pageVisible = pages->isTabVisible(i);
                    ++pagesFound;
                }
            f.Edit(QStringLiteral("IdentDBEdit"))->setText(QString::fromLatin1(c.ident));
            Click(f, QStringLiteral("RefreshDispValuesBtn"));
            supply = f.Edit(QStringLiteral("PNaporOtopEdit"))->text();
            flow = f.Edit(QStringLiteral("rOtopPEdit"))->text();
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
        EXPECT_EQ(pagesFound, 1);
        EXPECT_FALSE(pageVisible);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
            EXPECT_EQ(supply, c.supply);
            EXPECT_EQ(flow, c.supply.isEmpty() ? QString() : Num(12.25));
        } else {
            EXPECT_EQ(Boxes, QStringList({c.message}));
            EXPECT_EQ(supply, QString());
        }
    }
    EXPECT_EQ(fServer.CallLog(kUser).count(QStringLiteral("GetDispValues")), 2);
}

// A date typed with a two-digit year is stored in the century nearest to today; one typed
// with four digits as typed.
TEST_F(PassportRulesTest, ATwoDigitYearIsTakenInTheNearestCentury)
{
    Use(QStringLiteral("TSchetDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    // The rule itself is the field binder's (FieldBinder.ATwoDigitYearIsTakenInTheCenturyNearestToday).
    const struct
    {
        QString typed;
        QDate stored;
    } cases[] = {
        {QStringLiteral("15.03.24"), QDate(2024, 3, 15)},
        {QStringLiteral("5.6.1924"), QDate(1924, 6, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.typed));
        EXPECT_EQ(OpenAndOk(obj,
                      [&](TPassportForm& f) {
                          ASSERT_TRUE(ui_test::TypeInto(
                              ui_test::Find<QLineEdit>(&f, QStringLiteral("Дата установки")), c.typed));
                      }),
            6);
        EXPECT_EQ(Stored(obj, TPassSet::PotrInfo, QStringLiteral("DataVvoda")).toDateTime().date(), c.stored);
    }
}

// The node inserted into a pipe being divided must be written: its passport offers no Cancel and
// Esc does not close it. Any other time the passport cancels as usual.
TEST_F(PassportRulesTest, NodePassportWhileDividingAPipeHasNoCancel)
{
    Use(QStringLiteral("TUselDatForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    struct TOperation
    {
        ~TOperation() { EditorState.SetOperation(opNil); }
    } restore;
    const struct
    {
        TOper operation;
        bool cancel;
    } cases[] = {{opDevideUch, false}, {opNil, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancel ? "no operation" : "dividing");
        EditorState.SetOperation(c.operation);
        bool offered = !c.cancel;
        int afterEsc = -1;
        int result = -1;
        OnForm = [&](TPassportForm& f) {
            QAbstractButton* cancel = ui_test::FindButton(&f, QStringLiteral("Отмена"));
            ASSERT_TRUE(cancel);
            offered = cancel->isVisible();
            QTest::keyClick(&f, Qt::Key_Escape);
            afterEsc = f.result();
            if (f.result() == 0)
                ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Готово")));
            result = f.result();
        };
        Open(obj);
        EXPECT_EQ(offered, c.cancel);
        EXPECT_EQ(afterEsc, c.cancel ? 7 : 0);
        EXPECT_EQ(result, c.cancel ? 7 : 6);
    }
}

// A passport's directory button opens the directory's window (the meter's from level 1 of its
// rule, level 0 hides it; the well's owner list), and the passport's list is read again after it
// closes: an item the server gained meanwhile is there.
TEST_F(PassportRulesTest, DirectoryButtonsOpenTheDirectoryAndRefillTheList)
{
    TWindowRegistry windows;
    TServiceRegistrations services;
    TRegistrar registrar(windows, services);
    RegisterDirectories(registrar);
    TServiceRegistration<IMainWindowFactory> factory(&windows);
    const struct
    {
        const char* Passport;
        const char* Combo;
        const char* Kind;
        QString Title;
        QList<int> Levels;
    } cases[] = {{"TSchetDatForm", "MarkaCBox", "Schetchik", QStringLiteral("Счетчики"), {0, 1, 2}},
        {"THydroKolodecForm", "PrinCBox", "Organiz", QStringLiteral("Список организаций"), {2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Passport);
        Use(QString::fromLatin1(c.Passport));
        TSchemObject* obj = Object();
        for (int level : c.Levels) {
            SCOPED_TRACE(level);
            SetAllRules(level);
            Boxes.clear();
            const QString added = QStringLiteral("Новая запись %1 %2").arg(QString::fromLatin1(c.Kind)).arg(level);
            bool pressed = false;
            QString title;
            QStringList listed;
            QStringList items;
            OnDialog = [&](QDialog& d) {
                title = d.windowTitle();
                if (auto* dir = qobject_cast<TDirectoryForm*>(&d))
                    for (int r = 0; r < dir->Grid()->RowCount(); ++r)
                        listed << dir->Grid()->Cells(0, r);
                Dm->SConnection1->Call(QStringLiteral("Test_AddDirectoryItem"), {QString::fromLatin1(c.Kind), added});
                return true;
            };
            OnForm = [&](TPassportForm& f) {
                QAbstractButton* b = ui_test::FindButton(&f, QStringLiteral("PrinBtn"));
                ASSERT_TRUE(b);
                if (level == 0) {
                    EXPECT_FALSE(b->isVisibleTo(&f));
                } else {
                    pressed = ui_test::Click(b);
                    if (QComboBox* cb = f.Combo(QString::fromLatin1(c.Combo)))
                        for (int i = 0; i < cb->count(); ++i)
                            items << cb->itemText(i);
                }
                QTest::keyClick(&f, Qt::Key_Escape);
            };
            Open(obj);
            OnDialog = nullptr;
            EXPECT_EQ(pressed, level > 0);
            EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('|')).toStdString();
            if (level > 0) {
                EXPECT_EQ(title, c.Title);
                EXPECT_FALSE(listed.isEmpty());
                EXPECT_FALSE(listed.contains(added));
                EXPECT_TRUE(items.contains(added)) << items.join(u'|').toStdString();
            }
        }
    }
}

// The treatment facility takes the name and the caption's visibility from its passport whatever
// closed it; the drop well only from one that saved. Cancel writes nothing either way.
TEST_F(PassportRulesTest, TreatmentFacilityTakesItsNameBackWhateverClosedThePassport)
{
    const struct
    {
        const char* key;
        bool takesBack;
    } cases[] = {{"TClearDatForm", true}, {"TDrKolodecForm", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Use(QString::fromLatin1(c.key));
        SetAllRules(2);
        TSchemObject* obj = Object();
        auto* cap = dynamic_cast<ICapObject*>(obj);
        ASSERT_TRUE(cap);
        const QString before = cap->GetCaption();
        const bool visibleBefore = CapVisOf(obj);
        OnForm = [&](TPassportForm& f) {
            ASSERT_TRUE(ui_test::TypeInto(f.NameEdit(), QStringLiteral("OS-North")));
            ASSERT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("CapVisBtn"))));
            ASSERT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Отмена"))));
        };
        Open(obj);
        EXPECT_EQ(Shown, 1);
        Shown = 0;
        EXPECT_EQ(cap->GetCaption(), c.takesBack ? QStringLiteral("OS-North") : before);
        EXPECT_EQ(CapVisOf(obj), c.takesBack ? !visibleBefore : visibleBefore);
        EXPECT_EQ(Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString(), before);
    }
}

// An opening that fails on the server (here the well's owner list) goes to the caller's error
// handling and leaves no data set open and no current object in the editor.
TEST_F(PassportRulesTest, AFailedOpeningLeavesNoDataSetOpen)
{
    Use(QStringLiteral("THydroKolodecForm"));
    SetAllRules(2);
    TSchemObject* obj = Object();
    EditorState.ObjId = obj->Id();
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("Organiz")});
    bool failed = false;
    try {
        Open(obj);
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(Shown, 0);
    for (TPassSet s : {TPassSet::Schema, TPassSet::PotrInfo, TPassSet::Uchastki})
        EXPECT_FALSE(PassSet(s).Active()) << int(s);
    EXPECT_EQ(EditorState.ObjId, -1);
    EXPECT_EQ(OpenPassport(), nullptr);
}

// A passport taller than the screen opens inside the screen's free area with its buttons in
// view; its page scrolls.
TEST_F(PassportRulesTest, ATallPassportOpensInsideTheScreenAndScrolls)
{
    for (const char* key : {"THydroRezervWhaterForm", "TRegulDatForm"}) {
        SCOPED_TRACE(key);
        Use(QString::fromLatin1(key));
        SetAllRules(2);
        TSchemObject* obj = Object();
        int result = -1;
        bool skipped = false;
        OnForm = [&](TPassportForm& f) {
            const QRect area = f.screen()->availableGeometry();
            auto* page = qobject_cast<QScrollArea*>(f.findChild<QTabWidget*>()->currentWidget());
            ASSERT_TRUE(page);
            // The page asks for more than the screen has (CTest runs this case on a screen 600
            // pixels high: PassportsOnASmallScreen).
            if (page->widget()->sizeHint().height() <= area.height()) {
                skipped = true;
                ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Отмена")));
                return;
            }
            EXPECT_TRUE(area.contains(f.frameGeometry())) << f.frameGeometry().height() << " > " << area.height();
            QAbstractButton* ok = ui_test::FindButton(&f, QStringLiteral("Готово"));
            ASSERT_TRUE(ok);
            EXPECT_TRUE(area.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
            EXPECT_TRUE(page->verticalScrollBar()->isVisible());
            ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Отмена")));
            result = f.result();
        };
        Open(obj);
        if (skipped)
            GTEST_SKIP() << "the screen is high enough for the whole passport";
        EXPECT_EQ(result, Decl().CancelResult);
    }
}
