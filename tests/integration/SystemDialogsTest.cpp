// The heat-use system dialogs against the stand-in server, reached as the user reaches them:
// the consumer passport opened from the consumer, a click on the system's picture of the
// diagram, the dialog filled, Ctrl+Enter, and the passport's panel and the server's rows
// looked at; the dialog opened again shows what was stored. Refused writes are reported and
// not shown as saved; the supply-temperature question and the back-pressure check as tables.

#include "PotrFixture.h"

#include "passports/consumers/ConsumersRegistration.h"
#include "passports/consumers/SystemDialog.h"
#include "shell/WindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The rules of every member at full access.
const char* const kPrefixes[] = {"Dat_Potr_ZSO_", "Dat_Potr_NZSO_", "Dat_Potr_GVSpar_", "Dat_Potr_GVS2stup_",
    "Dat_Potr_GVSposlZSO_", "Dat_Potr_GVSdros_", "Dat_Potr_Vnv_", "Dat_Potr_Vvv_"};
const char* const kSections[] = {
    "Teplo", "Drossel", "NDrossel", "Uch_Hydro", "Uch_Zad", "Regul", "Sopr", "Nagr_ES", "Rashod", "DopInfo"};

constexpr int kSteel = 1;
constexpr int kDiam51 = 901; // steel 51 x 3 (inner, nominal 50, outer 57)
constexpr int kDiam82 = 902; // steel 82 x 3,5

} // namespace

class SystemDialogsTest : public TPotrServerTest
{
protected:
    void SetUp() override
    {
        TPotrServerTest::SetUp();
        // The dialogs come from the window registry, as in the program.
        TRegistrar r(fWindows, fServices);
        RegisterConsumerPassports(r);
        fServices.Add<IMainWindowFactory>(&fWindows);
        fIspDiam = ParamSet.Tables.IspDiam;
        fDopParam = ParamSet.Tables.DiamDopParam;
        fTipTrubu = ParamSet.Tables.TipTrubu;
        ParamSet.Tables.IspDiam = 0;
        ParamSet.Tables.DiamDopParam = 0;
        ParamSet.Tables.TipTrubu = -1;
        for (const char* prefix : kPrefixes)
            for (const char* section : kSections)
                fServer.SetAccess(passport_test::kRole, QString::fromLatin1(prefix) + QLatin1String(section), 2);
        SetRule(QStringLiteral("Dat_Potr_ZSO"), 2);
        SetRule(QStringLiteral("Dat_Potr_GVSpar"), 2);
        fServer.Sql(
            QStringLiteral("INSERT OR REPLACE INTO pipe_materials (Id, Caption) VALUES (%1, 'Сталь')").arg(kSteel));
        fServer.Sql(QStringLiteral("INSERT INTO pipe_diameters (Id, IdMater, DiamV, DiamU, DiamN, Stenka) VALUES "
                                   "(%1, %3, 51, 50, 57, 3), (%2, %3, 82, 80, 89, 3.5)")
                        .arg(kDiam51)
                        .arg(kDiam82)
                        .arg(kSteel));
        fServer.Hook(
            QStringLiteral("Test_AddDirectoryItem"), {QStringLiteral("TeploPribor"), QStringLiteral("Конвекторы")});
        fServer.Hook(
            QStringLiteral("Test_AddDirectoryItem"), {QStringLiteral("ElevTypes"), QStringLiteral("Элеватор №2")});
    }
    void TearDown() override
    {
        ParamSet.Tables.IspDiam = fIspDiam;
        ParamSet.Tables.DiamDopParam = fDopParam;
        ParamSet.Tables.TipTrubu = fTipTrubu;
        OnDialog = nullptr;
        fServices.Clear();
        TPotrServerTest::TearDown();
    }

    void Install(int sysType) { fServer.Hook(QStringLiteral("Test_AddPotrSystem"), {kConsumer, sysType, QString()}); }

    // The passport opened, the picture clicked, the dialog handed to the test; then Esc.
    void ThroughPicture(const char* picture, const std::function<void(TSystemDialog&)>& inDialog,
        const std::function<void(TPassportForm&)>& after = {})
    {
        int dialogs = 0;
        OnDialog = [&](QDialog& d) {
            auto* system = qobject_cast<TSystemDialog*>(&d);
            if (!system)
                return false;
            ++dialogs;
            inDialog(*system);
            return true;
        };
        On[QStringLiteral("TPotrForm")] = [&](TPassportForm& f) {
            auto* b = f.findChild<QToolButton*>(QString::fromLatin1(picture));
            ASSERT_TRUE(b && b->isVisibleTo(&f)) << picture;
            EXPECT_TRUE(ui_test::Click(b));
            if (after)
                after(f);
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
        EXPECT_EQ(dialogs, 1) << picture;
    }

    static QLineEdit* Edit(QWidget& d, const char* name)
    {
        return ui_test::Find<QLineEdit>(&d, QString::fromLatin1(name));
    }
    static QComboBox* Combo(QWidget& d, const char* name)
    {
        return ui_test::Find<QComboBox>(&d, QString::fromLatin1(name));
    }
    static void Type(QWidget& d, const char* name, const QString& text)
    {
        QLineEdit* e = Edit(d, name);
        ASSERT_TRUE(e) << name;
        EXPECT_TRUE(ui_test::TypeInto(e, text)) << name;
    }
    // A list's item chosen as the user does.
    static void Pick(QWidget& d, const char* name, const QString& item)
    {
        QComboBox* cb = Combo(d, name);
        ASSERT_TRUE(cb) << name;
        const int at = cb->findText(item);
        ASSERT_GE(at, 0) << name << " " << S(item);
        cb->setCurrentIndex(at);
        emit cb->activated(at);
    }
    static void Ok(QWidget& d) { QTest::keyClick(&d, Qt::Key_Return, Qt::ControlModifier); }

    QString System(const QString& columns, int sysType) const
    {
        return Row(QStringLiteral("SELECT %1 FROM potr_systems WHERE IdPotr = %2 AND SysType = %3")
                       .arg(columns)
                       .arg(kConsumer)
                       .arg(sysType));
    }

private:
    TWindowRegistry fWindows;
    TServiceRegistrations fServices;
    int fIspDiam = 0;
    int fDopParam = 0;
    int fTipTrubu = -1;
};

// The dependent heating, the telling member: load in GCal/h, the material and diameter lists
// with their letters, the connection, the feeding section; after OK the panel shows the chosen
// diameter and length and the washer picture, the server holds it all, and the dialog opened
// again shows it.
TEST_F(SystemDialogsTest, DependentHeatingIsFilledWrittenAndShownAgain)
{
    ParamSet.Tables.EdIzm = 1; // GCal/h
    Install(1);
    fServer.Sql(QStringLiteral("UPDATE potr_systems SET Nagr = 1500, Sposob = 0"));
    ThroughPicture(
        "Podogr_Otop",
        [&](TSystemDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Зависимая система отопления"));
            EXPECT_EQ(Edit(d, "NagrDBEdit")->text(), Dec(QStringLiteral("1.5")));
            EXPECT_EQ(ui_test::Find<QLabel>(&d, QStringLiteral("TipDiamsLab"))->text(), QStringLiteral("В"));
            EXPECT_EQ(ui_test::Find<QLabel>(&d, QStringLiteral("DiamDopParamLab"))->text(), QStringLiteral("c"));
            // The elevator connection shows the elevator controls; the direct one hides them.
            EXPECT_TRUE(Edit(d, "NumElevEdit")->isVisibleTo(&d));
            Pick(d, "CBox1", QStringLiteral("прямое"));
            EXPECT_FALSE(Edit(d, "NumElevEdit")->isVisibleTo(&d));
            Type(d, "NagrDBEdit", QStringLiteral("2"));
            Pick(d, "TipMaterCB", QStringLiteral("Сталь"));
            EXPECT_EQ(Combo(d, "DiamPCBox")->itemText(0), QStringLiteral("0"));
            Pick(d, "DiamPCBox", QStringLiteral("51 x 3"));
            Pick(d, "DiamOCBox", QStringLiteral("82 x ") + Dec(QStringLiteral("3.5")));
            Type(d, "DlinaPEdit", QStringLiteral("25"));
            Type(d, "DlinaOEdit", QStringLiteral("26"));
            Pick(d, "TeploPribCB", QStringLiteral("Конвекторы"));
            Type(d, "TempPerPEd", QStringLiteral("95"));
            ui_test::SaveArtefact(ui_test::Picture(&d), QStringLiteral("system-TZavisimForm.png"));
            Ok(d);
            EXPECT_EQ(d.result(), mrCancel);
        },
        [&](TPassportForm& f) {
            EXPECT_EQ(ui_test::Find<QLineEdit>(&f, QStringLiteral("DiamP_Otop"))->text(), QStringLiteral("51 x 3"));
            EXPECT_EQ(ui_test::Find<QLineEdit>(&f, QStringLiteral("DlinP_Otop"))->text(), QStringLiteral("25"));
            EXPECT_EQ(ui_test::Find<QLineEdit>(&f, QStringLiteral("DlinO_Otop"))->text(), QStringLiteral("26"));
            // The direct connection shows the washer.
            EXPECT_EQ(f.findChild<QToolButton*>(QStringLiteral("Podogr_Otop"))->property("Tag").toInt(), 1);
        });
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(
        System(QStringLiteral("Nagr, Sposob, Tau1, IdDiamTab, IdDiamP, IdDiamO, DiamP, DiamO, DlinaP, DlinaO"), 1),
        QStringLiteral("2000.0|1|95.0|%1|%2|%3|51.0|82.0|25.0|26.0").arg(kSteel).arg(kDiam51).arg(kDiam82));
    EXPECT_NE(System(QStringLiteral("TeploPribor"), 1), QStringLiteral("0"));

    ThroughPicture("Podogr_Otop", [&](TSystemDialog& d) {
        EXPECT_EQ(Edit(d, "NagrDBEdit")->text(), QStringLiteral("2"));
        EXPECT_EQ(Combo(d, "TipMaterCB")->currentText(), QStringLiteral("Сталь"));
        EXPECT_EQ(Combo(d, "DiamPCBox")->currentText(), QStringLiteral("51 x 3"));
        EXPECT_EQ(Combo(d, "CBox1")->currentIndex(), 1);
        EXPECT_EQ(Combo(d, "TeploPribCB")->currentText(), QStringLiteral("Конвекторы"));
        EXPECT_EQ(Edit(d, "TempPerPEd")->text(), QStringLiteral("95"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
}

// The OK of the dependent heating: the back-pressure washer's diameter and the supply
// temperature (105 passes, 106 asks, below 0 refused, "0" and empty skip both); what stops
// OK keeps the dialog open and writes nothing.
TEST_F(SystemDialogsTest, SupplyTemperatureAndBackPressureChecks)
{
    Install(1);
    const struct
    {
        bool Washer;
        const char* WasherDiam;
        const char* Temperature;
        QList<TDialogAnswer> Answers;
        QStringList Boxes;
        bool Written;
    } cases[] = {
        {false, "", "105", {}, {}, true},
        {false, "", "106", {TDialogAnswer::Yes()},
            {QStringLiteral("Внимание! Превышено допустимое значение температуры на входе в систему отопления жилого "
                            "здания. Продолжить?")},
            true},
        {false, "", "106", {TDialogAnswer::No()},
            {QStringLiteral("Внимание! Превышено допустимое значение температуры на входе в систему отопления жилого "
                            "здания. Продолжить?")},
            false},
        {false, "", "-1", {}, {QStringLiteral("Некорректное значение температуры на входе в систему (под.)!")}, false},
        {false, "", "0", {}, {}, true},
        {false, "", "", {}, {}, true},
        {true, "0", "95", {}, {QStringLiteral("Не задан диаметр подпорной шайбы!")}, false},
        {true, "", "95", {}, {QStringLiteral("Не задан диаметр подпорной шайбы!")}, false},
        {true, "12", "95", {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Temperature) + (c.Washer ? " washer " : " ") + c.WasherDiam);
        fServer.Sql(QStringLiteral("UPDATE potr_systems SET Nagr = 0, Tau1 = 0, Podpor = 0, DiamPodpor = 0"));
        Boxes.clear();
        ThroughPicture("Podogr_Otop", [&](TSystemDialog& d) {
            auto* washer = ui_test::Find<QCheckBox>(&d, QStringLiteral("PodporCheck"));
            EXPECT_FALSE(Edit(d, "PodporDiam")->isEnabled());
            if (c.Washer)
                QTest::mouseClick(washer, Qt::LeftButton, {}, QPoint(8, washer->height() / 2));
            EXPECT_EQ(Edit(d, "PodporDiam")->isEnabled(), c.Washer);
            if (c.Washer)
                Type(d, "PodporDiam", QString::fromLatin1(c.WasherDiam));
            Type(d, "NagrDBEdit", QStringLiteral("7"));
            Type(d, "TempPerPEd", QString::fromLatin1(c.Temperature));
            Answers = c.Answers;
            Ok(d);
            EXPECT_EQ(d.isVisible(), !c.Written);
            if (d.isVisible())
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        EXPECT_EQ(Boxes, c.Boxes);
        EXPECT_EQ(System(QStringLiteral("Nagr"), 1), c.Written ? QStringLiteral("7.0") : QStringLiteral("0.0"));
    }
}

// Below full access to the throttle right a stored back-pressure washer is not checked on OK: at
// level 0 its diameter is not shown and stays off, at level 1 it reads; the load is written and
// the washer stays as stored.
TEST_F(SystemDialogsTest, AWasherTheUserMayNotChangeDoesNotStopOk)
{
    Install(1);
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        fServer.Sql(QStringLiteral("UPDATE potr_systems SET Nagr = 0, Podpor = 1, DiamPodpor = 15"));
        SetRule(QStringLiteral("Dat_Potr_ZSO_Drossel"), level);
        Boxes.clear();
        ThroughPicture("Podogr_Otop", [&](TSystemDialog& d) {
            QLineEdit* diam = Edit(d, "PodporDiam");
            EXPECT_EQ(diam->isEnabled(), level == 1);
            EXPECT_TRUE(level == 0 || diam->isReadOnly());
            EXPECT_EQ(diam->text(), level == 1 ? QStringLiteral("15") : QString());
            Type(d, "NagrDBEdit", QStringLiteral("7"));
            Ok(d);
            EXPECT_FALSE(d.isVisible());
            if (d.isVisible())
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_EQ(System(QStringLiteral("Nagr, Podpor, DiamPodpor"), 1), QStringLiteral("7.0|1|15.0"));
    }
    SetRule(QStringLiteral("Dat_Potr_ZSO_Drossel"), 2);
}

// Every member opens from its picture of the diagram, takes a load in the user's unit (the
// inner-air ventilation computes it from the air capacity), writes it, and the picture of
// each dialog is kept.
TEST_F(SystemDialogsTest, EveryMemberOpensFromItsPictureAndWritesItsLoad)
{
    const struct
    {
        int SysType;
        const char* Picture;
        const char* Dialog;
        const char* LoadEdit; // null: typed into the capacity instead
        const char* Field;
        const char* DiamEdit; // the panel's supply diameter; null: none
    } cases[] = {
        {1, "Podogr_Otop", "TZavisimForm", "NagrDBEdit", "Nagr", "DiamP_Otop"},
        {9, "Image27", "TNezavisimForm", "NagrDBEdit", "Nagr", "DiamP_Nezav"},
        {2, "Image10", "TPotrGVSparForm", "NagrDBEdit", "Nagr", "DiamP_GVSpar"},
        {3, "Podogr_GVSsm1", "TPotrGVS2smForm", "RNagrDBEdit", "RNagr", "DiamP_GVSsm"},
        {4, "Image23", "TPotrGVSspForm", "NagrGVSEdit", "NagrGVS_R", "DiamP_GVSp"},
        {5, "Image20", "TGVSelevForm", "NagrEdit", "NagrGVS", nullptr},
        {10, "GVS1stup1", "TGVSpredZSOForm", "NagrGVSEdit", "NagrGVS", "DiamP_GVS1p"},
        {6, "Podogr_Vnv", "TVnvForm", "NagrDBEdit", "Nagr", "DiamP_Vnv"},
        {7, "Podogr_Vvv", "TVvvForm", nullptr, "Nagr", "DiamP_Vvv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dialog);
        fServer.Sql(QStringLiteral("DELETE FROM potr_systems"));
        Install(c.SysType);
        ThroughPicture(
            c.Picture,
            [&](TSystemDialog& d) {
                EXPECT_EQ(d.objectName(), QLatin1String(c.Dialog));
                if (c.LoadEdit) {
                    Type(d, c.LoadEdit, Dec(QStringLiteral("1.5")));
                } else {
                    // 1000 m³/h of air from 10 to 30 °C: 4800 kcal/h, 4,8 MCal/h.
                    Type(d, "TempVhEdit", QStringLiteral("10"));
                    Type(d, "TempVihEdit", QStringLiteral("30"));
                    Type(d, "ProizvEdit", QStringLiteral("1000"));
                    EXPECT_EQ(Edit(d, "NagrEdit")->text(), Dec(QStringLiteral("4.8")));
                }
                Pick(d, "TipMaterCB", QStringLiteral("Сталь"));
                Pick(d, "DiamPCBox", QStringLiteral("51 x 3"));
                ui_test::SaveArtefact(
                    ui_test::Picture(&d), QStringLiteral("system-%1.png").arg(QLatin1String(c.Dialog)));
                Ok(d);
                EXPECT_FALSE(d.isVisible());
            },
            [&](TPassportForm& f) {
                if (c.DiamEdit)
                    EXPECT_EQ(ui_test::Find<QLineEdit>(&f, QString::fromLatin1(c.DiamEdit))->text(),
                        QStringLiteral("51 x 3"));
            });
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_EQ(System(QString::fromLatin1(c.Field), c.SysType).toDouble(), c.LoadEdit ? 1.5 : 4.8);
        EXPECT_EQ(System(QStringLiteral("IdDiamP"), c.SysType), QString::number(kDiam51));
    }
}

// A write the server refuses is reported with the member's message; the other row is still
// written, and the panel shows what the server holds, not what was refused. Without a full
// rule of the member's own the server refuses both rows.
TEST_F(SystemDialogsTest, RefusedWritesAreReportedAndNotShownAsSaved)
{
    Install(1);
    fServer.Sql(QStringLiteral("UPDATE potr_systems SET DlinaP = 10, UDiamP = 50"));
    const QString system = QStringLiteral("Проблемы с записью данных по потребителю ЗСО");
    const QString section = QStringLiteral("Проблемы с записью данных ЗСО (подв. участок)");
    const struct
    {
        const char* Refused; // the provider refused, or "rights": the member's rules taken away
        QStringList Boxes;
        const char* Stored; // Nagr|DlinaP afterwards
    } cases[] = {
        {"dspPotrSystem", {system}, "0.0|33.0"},
        {"dspUchastki", {section}, "3.0|10.0"},
        {"rights", {system, section}, "0.0|10.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Refused);
        Boxes.clear();
        fServer.Sql(QStringLiteral("UPDATE potr_systems SET Nagr = 0, DlinaP = 10, Sposob = 0"));
        const bool rights = QLatin1String(c.Refused) == QLatin1String("rights");
        // The rights change on the server while the client still has the old ones: the dialog is
        // editable, the server refuses.
        if (rights)
            ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE access_rules SET AccessType = 1 WHERE RoleId = %1 AND "
                                                   "(ObjName LIKE 'Dat_Potr_ZSO%' OR ObjName = 'fn_Edit')")
                                        .arg(passport_test::kRole)));
        ThroughPicture(
            "Podogr_Otop",
            [&](TSystemDialog& d) {
                if (!rights)
                    fServer.Hook(QStringLiteral("Test_RefuseApply"), {QString::fromLatin1(c.Refused), 1});
                Type(d, "NagrDBEdit", QStringLiteral("3"));
                Type(d, "DlinaPEdit", QStringLiteral("33"));
                Pick(d, "CBox1", QStringLiteral("прямое"));
                Ok(d);
            },
            [&](TPassportForm& f) {
                const bool sectionTaken = QLatin1String(c.Refused) == QLatin1String("dspPotrSystem");
                const bool systemTaken = QLatin1String(c.Refused) == QLatin1String("dspUchastki");
                EXPECT_EQ(ui_test::Find<QLineEdit>(&f, QStringLiteral("DlinP_Otop"))->text(),
                    sectionTaken ? QStringLiteral("33") : QStringLiteral("10"));
                // The connection's picture shows the washer only when the server took it.
                EXPECT_EQ(f.findChild<QToolButton*>(QStringLiteral("Podogr_Otop"))->property("Tag").toInt(),
                    systemTaken ? 1 : 0);
            });
        EXPECT_EQ(Boxes, c.Boxes);
        EXPECT_EQ(System(QStringLiteral("Nagr, DlinaP"), 1), QLatin1String(c.Stored));
        for (const char* section : kSections)
            fServer.SetAccess(passport_test::kRole, QStringLiteral("Dat_Potr_ZSO_") + QLatin1String(section), 2);
        fServer.SetAccess(passport_test::kRole, QStringLiteral("fn_Edit"), 2);
        SetRule(QStringLiteral("Dat_Potr_ZSO"), 2);
    }
}

// The open hot water stays open after a refused write, and a second OK writes; it closes
// with mrOk and its choices give the diagram's picture.
TEST_F(SystemDialogsTest, OpenHotWaterStaysOpenAfterARefusalAndWritesAgain)
{
    Install(1);
    Install(5);
    ThroughPicture(
        "Image20",
        [&](TSystemDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("ГВС-дроссель откр."));
            EXPECT_EQ(Combo(d, "RegTypeCBox")->count(), 4);
            Pick(d, "RegTypeCBox", QStringLiteral("Элеватор"));
            auto* cirk = ui_test::Find<QCheckBox>(&d, QStringLiteral("DBCheckBox1"));
            EXPECT_TRUE(cirk->isChecked());
            EXPECT_FALSE(cirk->isEnabled());
            EXPECT_TRUE(ui_test::FindWidget(&d, QStringLiteral("ElevGBox"))->isEnabled());
            Type(d, "NagrEdit", QStringLiteral("4"));
            fServer.Hook(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspPotrSystem"), 1});
            Ok(d);
            EXPECT_TRUE(d.isVisible());
            Ok(d);
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(d.result(), mrOk);
        },
        [&](TPassportForm& f) {
            // Mixing kind 3 with heating installed: code 12.
            EXPECT_EQ(f.findChild<QToolButton*>(QStringLiteral("Image20"))->property("Tag").toInt(), 12);
        });
    EXPECT_EQ(Boxes, QStringList({QStringLiteral("Проблемы с записью данных ГВС-дроссель откр.")}));
    EXPECT_EQ(System(QStringLiteral("NagrGVS, SmesType, UseCirkLine"), 5), QStringLiteral("4.0|3|1"));
}

// The valves of the two-stage mixed hot water change the passport's valve picture at once;
// Cancel puts the picture back and stores nothing. The ventilation's state follows its valves
// and, on OK, colours the passport's caption.
TEST_F(SystemDialogsTest, ValvesChangeThePictureAtOnceAndCancelPutsItBack)
{
    Install(3);
    ThroughPicture(
        "Podogr_GVSsm1",
        [&](TSystemDialog& d) {
            Pick(d, "CBoxU1", QStringLiteral("закр"));
            auto* owner = qobject_cast<QWidget*>(d.parent());
            EXPECT_EQ(owner->findChild<QToolButton*>(QStringLiteral("Z_GVSsm1"))->property("Tag").toInt(), 1);
            QTest::keyClick(&d, Qt::Key_Escape);
        },
        [&](TPassportForm& f) {
            EXPECT_EQ(f.findChild<QToolButton*>(QStringLiteral("Z_GVSsm1"))->property("Tag").toInt(), 0);
        });
    EXPECT_EQ(System(QStringLiteral("StepP"), 3), QStringLiteral("0"));

    Install(6);
    fServer.Sql(QStringLiteral("UPDATE potr_systems SET StepO = 1 WHERE SysType = 6"));
    ThroughPicture(
        "Podogr_Vnv",
        [&](TSystemDialog& d) {
            EXPECT_EQ(Combo(d, "SCbox")->currentIndex(), 1);
            Pick(d, "CBoxU2", QStringLiteral("откр"));
            EXPECT_EQ(Combo(d, "SCbox")->currentIndex(), 0);
            Pick(d, "SCbox", QStringLiteral("неработоспос-ое"));
            EXPECT_EQ(Combo(d, "CBoxU1")->currentIndex(), 1);
            Pick(d, "SCbox", QStringLiteral("работоспос-ое"));
            EXPECT_EQ(Combo(d, "CBoxU1")->currentIndex(), 0);
            Ok(d);
        },
        [&](TPassportForm& f) {
            EXPECT_EQ(f.findChild<QLabel*>(QStringLiteral("VnvLab"))->property("Tag").toInt(), 0);
        });
    EXPECT_EQ(System(QStringLiteral("StepP, StepO"), 6), QStringLiteral("0|0"));
}

// The levels of the dependent heating's rules: 0 detaches an edit (it shows nothing) and
// disables the rest, 1 makes edits read-only and lists disabled, both grey; the hydraulic
// rule's 0 hides the diameter lists, the regulator's 0 hides the regulator.
TEST_F(SystemDialogsTest, RulesGovernTheControlsByLevel)
{
    Install(1);
    fServer.Sql(QStringLiteral("UPDATE potr_systems SET Temper = 20, DlinaP = 10, RegulInfo = 'РТ-1'"));
    const struct
    {
        const char* Rule;
        int Level;
        const char* Control;
        bool Visible, Enabled, ReadOnly, Grey;
        const char* Text; // null: not looked at
    } cases[] = {
        {"Teplo", 0, "TemperDBEdit", true, false, false, true, ""},
        {"Teplo", 0, "NagrDBEdit", true, false, false, true, nullptr},
        {"Teplo", 0, "TeploPribBtn", true, false, false, false, nullptr},
        {"Teplo", 1, "TemperDBEdit", true, true, true, true, "20"},
        {"Teplo", 1, "TeploPribCB", true, false, false, true, nullptr},
        {"Teplo", 2, "TemperDBEdit", true, true, false, false, "20"},
        {"Uch_Hydro", 0, "DiamPCBox", false, true, false, false, nullptr},
        {"Uch_Hydro", 0, "DlinaPEdit", true, false, true, true, ""},
        {"Uch_Hydro", 1, "DiamPCBox", true, false, false, true, nullptr},
        {"Uch_Hydro", 1, "DlinaPEdit", true, true, true, true, "10"},
        {"Regul", 0, "DBEdit2", false, true, false, false, nullptr},
        {"Regul", 1, "DBEdit2", true, true, true, true, "РТ-1"},
        {"Regul", 1, "UseRegCBox", true, false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Rule) + " " + std::to_string(c.Level) + " " + c.Control);
        const QString rule = QStringLiteral("Dat_Potr_ZSO_") + QLatin1String(c.Rule);
        SetRule(rule, c.Level);
        ThroughPicture("Podogr_Otop", [&](TSystemDialog& d) {
            QWidget* w = ui_test::FindWidget(&d, QString::fromLatin1(c.Control));
            ASSERT_TRUE(w);
            EXPECT_EQ(w->isVisibleTo(&d), c.Visible);
            if (c.Visible) {
                EXPECT_EQ(w->isEnabled(), c.Enabled);
                EXPECT_EQ(TPassportForm::IsGrey(w), c.Grey);
            }
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                EXPECT_EQ(e->isReadOnly(), c.ReadOnly);
                if (c.Text)
                    EXPECT_EQ(e->text(), QString::fromUtf8(c.Text));
            }
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        SetRule(rule, 2);
    }
}

// The inner-air ventilation's arithmetic, extended precision, 0 where it cannot be computed.
TEST(SystemDialogsRulesTest, InnerAirVentilationLoadAndCapacity)
{
    EXPECT_DOUBLE_EQ(VvvHeatFromCapacity(QStringLiteral("1000"), QStringLiteral("10"), QStringLiteral("30")), 4800.0);
    EXPECT_DOUBLE_EQ(VvvCapacityFromHeat(4800.0, QStringLiteral("10"), QStringLiteral("30")), 1000.0);
    EXPECT_EQ(VvvCapacityFromHeat(4800.0, QStringLiteral("18"), QStringLiteral("18")), 0.0);
    EXPECT_EQ(VvvHeatFromCapacity(QString(), QStringLiteral("10"), QStringLiteral("30")), 0.0);
}

// Under a role with one of a member's rules below full access and every other right at full
// (the editor's included), OK after a change of every value the dialog leaves editable is taken
// whole by the server: what the rule greys is neither sent nor refused, and a load the user may
// not change is not written back through the unit's factor.
TEST_F(SystemDialogsTest, OkUnderEveryRuleOfAMemberBelowFullAccessIsTakenWhole)
{
    const auto edIzm = ParamSet.Tables.EdIzm;
    ParamSet.Tables.EdIzm = 1; // GCal/h
    fServer.SetAccess(passport_test::kRole, QStringLiteral("fn_Edit"), 2);
    const struct
    {
        const char* Dialog;
        int SysType;
        const char* Picture;
    } members[] = {
        {"TZavisimForm", 1, "Podogr_Otop"},
        {"TNezavisimForm", 9, "Image27"},
        {"TPotrGVSparForm", 2, "Image10"},
        {"TPotrGVS2smForm", 3, "Podogr_GVSsm1"},
        {"TPotrGVSspForm", 4, "Image23"},
        {"TGVSelevForm", 5, "Image20"},
        {"TGVSpredZSOForm", 10, "GVS1stup1"},
        {"TVnvForm", 6, "Podogr_Vnv"},
        {"TVvvForm", 7, "Podogr_Vvv"},
    };
    for (const auto& m : members) {
        const TSystemDecl* decl = FindSystemDecl(QString::fromLatin1(m.Dialog));
        ASSERT_TRUE(decl) << m.Dialog;
        QStringList rules = {QStringLiteral("Uch_Hydro"), QStringLiteral("Uch_Zad")};
        for (const TSysControl& c : decl->Controls)
            if (c.Rule && !rules.contains(QLatin1String(c.Rule)))
                rules << QString::fromLatin1(c.Rule);
        for (const QString& rule : std::as_const(rules))
            for (int level : {0, 1}) {
                SCOPED_TRACE(std::string(m.Dialog) + " " + rule.toStdString() + " at " + std::to_string(level));
                fServer.Sql(QStringLiteral("DELETE FROM potr_systems"));
                Install(m.SysType);
                fServer.Sql(QStringLiteral("UPDATE potr_systems SET Nagr = 2000.3, Nagr_ES = 2000.3, RNagr = "
                                           "2000.3, SNagr = 2000.3, NagrGVS_R = 2000.3, NagrO_R = 2000.3, "
                                           "NagrGVS = 2000.3, NagrO = 2000.3, DlinaP = 10, Podpor = 1, "
                                           "DiamPodpor = 15"));
                const QString before = System(QStringLiteral("*"), m.SysType);
                SetRule(decl->RulePrefix + rule, level);
                Boxes.clear();
                int typed = 0;
                ThroughPicture(m.Picture, [&](TSystemDialog& d) {
                    for (QLineEdit* e : d.findChildren<QLineEdit*>())
                        if (e->isVisibleTo(&d) && e->isEnabled() && !e->isReadOnly() && !e->objectName().isEmpty() &&
                            !qobject_cast<QComboBox*>(e->parentWidget())) {
                            EXPECT_TRUE(ui_test::TypeInto(e, QStringLiteral("7"))) << S(e->objectName());
                            ++typed;
                        }
                    Ok(d);
                    EXPECT_FALSE(d.isVisible());
                    if (d.isVisible())
                        QTest::keyClick(&d, Qt::Key_Escape);
                });
                EXPECT_GT(typed, 0);
                EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
                EXPECT_NE(System(QStringLiteral("*"), m.SysType), before);
                SetRule(decl->RulePrefix + rule, 2);
            }
    }
    ParamSet.Tables.EdIzm = edIzm;
}
