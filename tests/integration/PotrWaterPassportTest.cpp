// The water consumer passport and the wastewater building passport against the stand-in
// server, opened from the consumer as the information click opens them: the cold-water system
// made and removed by its check box at once, the booster pump's two ways of being given, the
// wastewater system that the opening makes (for a user who may write it), and what OK writes.

#include "PotrFixture.h"

#include "passports/consumers/PotrWaterForms.h"

#include <QGroupBox>
#include <QListWidget>
#include <QTableWidget>
#include <QTabWidget>

namespace {

constexpr int kColdWater = 11, kWastewater = 12;

QGroupBox* Group(TPassportForm& f, const QString& title)
{
    for (QGroupBox* g : f.findChildren<QGroupBox*>())
        if (g->title() == title)
            return g;
    return nullptr;
}

bool Editable(QWidget* w)
{
    auto* e = qobject_cast<QLineEdit*>(w);
    return w && w->isEnabled() && (!e || !e->isReadOnly());
}

} // namespace

class PotrWaterPassportTest : public TPotrServerTest
{
protected:
    void SetUp() override
    {
        TPotrServerTest::SetUp();
        for (const char* rule :
            {"Dat_PotrHydro_Caption", "Dat_PotrHydro_Main", "Dat_PotrHydro_Nasos", "Dat_PotrHydro_DopInfo"})
            SetRule(QString::fromLatin1(rule), 2);
    }
    QString Systems(int sysType, const QString& columns = QStringLiteral("COUNT(*)")) const
    {
        return Row(QStringLiteral("SELECT %1 FROM potr_systems WHERE IdPotr = %2 AND SysType = %3")
                       .arg(columns)
                       .arg(kConsumer)
                       .arg(sysType));
    }
    void AddSystem(int sysType, const QString& columns, const QString& values)
    {
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, %1) VALUES (%2, %3, %4)")
                                    .arg(columns)
                                    .arg(kConsumer)
                                    .arg(sysType)
                                    .arg(values)));
    }
};

// Without a system the box is cleared, the flow hidden and the pump disabled; ticking the box
// makes the system at once and shows it; Cancel afterwards leaves it on the server.
TEST_F(PotrWaterPassportTest, TickingTheBoxMakesTheColdWaterSystemAtOnce)
{
    ActiveNetwork.Base = 2;
    int result = -1;
    On[QStringLiteral("TPotrHydroForm")] = [&](TPassportForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Потребитель ХВС"));
        EXPECT_FALSE(f.CheckBox(QStringLiteral("SetHVSpotrCB"))->isChecked());
        EXPECT_FALSE(W(f, "DBEdit1")->isVisibleTo(&f));
        EXPECT_FALSE(Group(f, QStringLiteral("Повысительный насос"))->isEnabled());
        EXPECT_TRUE(f.PageShown(kBuildingPage));
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("passport-TPotrHydroForm.png"));
        ClickBox(f, "SetHVSpotrCB");
        EXPECT_EQ(Systems(kColdWater), QStringLiteral("1"));
        EXPECT_TRUE(W(f, "DBEdit1")->isVisibleTo(&f));
        EXPECT_TRUE(Group(f, QStringLiteral("Повысительный насос"))->isEnabled());
        EXPECT_TRUE(ui_test::TypeInto(W(f, "DBEdit1"), QStringLiteral("4")));
        QTest::keyClick(&f, Qt::Key_Escape);
        result = f.result();
    };
    OpenPassport();
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(Systems(kColdWater, QStringLiteral("COUNT(*), MAX(Rashod)")), QStringLiteral("1|0.0"));
}

// Clearing the box asks first: No leaves it ticked and sends nothing, Yes removes the system.
TEST_F(PotrWaterPassportTest, ClearingTheBoxAsksBeforeTheSystemGoes)
{
    ActiveNetwork.Base = 2;
    AddSystem(kColdWater, QStringLiteral("Rashod"), QStringLiteral("2.5"));
    for (const TDialogAnswer& answer : {TDialogAnswer::No(), TDialogAnswer::Yes()}) {
        Answers = {answer};
        On[QStringLiteral("TPotrHydroForm")] = [&](TPassportForm& f) {
            EXPECT_TRUE(f.CheckBox(QStringLiteral("SetHVSpotrCB"))->isChecked());
            EXPECT_EQ(f.Edit(QStringLiteral("DBEdit1"))->text(), Dec(QStringLiteral("2.5")));
            ClickBox(f, "SetHVSpotrCB");
            EXPECT_EQ(f.CheckBox(QStringLiteral("SetHVSpotrCB"))->isChecked(), answer == TDialogAnswer::No());
            EXPECT_EQ(W(f, "DBEdit1")->isVisibleTo(&f), answer == TDialogAnswer::No());
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
        EXPECT_EQ(Systems(kColdWater), answer == TDialogAnswer::No() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    EXPECT_TRUE(Boxes.contains(QStringLiteral("Данные по потребителю ХВС будут утеряны! Продолжить?")));
}

// The pump is a change of the incoming head or a count of pumps with their connection; at the
// pump rule's level 1 none of them is editable.
TEST_F(PotrWaterPassportTest, PumpModeFollowsTheCheckBoxAndTheRule)
{
    ActiveNetwork.Base = 2;
    AddSystem(kColdWater, QStringLiteral("PNS_IsDopNapor, PNS_Kol"), QStringLiteral("1, 2"));
    const struct
    {
        int Level;
        bool Dop, Kol, Schem;
    } cases[] = {{2, true, false, false}, {1, false, false, false}};
    for (const auto& c : cases) {
        SetRule(QStringLiteral("Dat_PotrHydro_Nasos"), c.Level);
        On[QStringLiteral("TPotrHydroForm")] = [&](TPassportForm& f) {
            EXPECT_EQ(Editable(W(f, "DBEdit13")), c.Dop) << c.Level;
            EXPECT_EQ(Editable(W(f, "DBEdit8")), c.Kol) << c.Level;
            EXPECT_EQ(W(f, "SchemCBox")->isEnabled(), c.Schem) << c.Level;
            if (c.Level == 2) {
                // The box cleared: the count and connection instead of the change of head.
                ClickBox(f, "DBCheckBox2");
                EXPECT_FALSE(Editable(W(f, "DBEdit13")));
                EXPECT_TRUE(Editable(W(f, "DBEdit8")));
                EXPECT_TRUE(W(f, "SchemCBox")->isEnabled());
            }
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
    }
}

// OK writes the input row, the system (no connection chosen stores -1) and the scheme row, and
// closes with mrOk.
TEST_F(PotrWaterPassportTest, OkWritesTheInputAndTheSystem)
{
    ActiveNetwork.Base = 2;
    AddSystem(kColdWater, QStringLiteral("PNS_Schem"), QStringLiteral("-1"));
    int result = -1;
    On[QStringLiteral("TPotrHydroForm")] = [&](TPassportForm& f) {
        EXPECT_EQ(f.Combo(QStringLiteral("SchemCBox"))->currentIndex(), -1);
        EXPECT_TRUE(ui_test::TypeInto(W(f, "DBEdit1"), QStringLiteral("3.5")));
        EXPECT_TRUE(ui_test::TypeInto(W(f, "DBEdit6"), QStringLiteral("40")));
        EXPECT_TRUE(ui_test::TypeInto(W(f, "EtagiDBEdit"), QStringLiteral("5")));
        Ok(f);
        result = f.result();
    };
    OpenPassport();
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(Systems(kColdWater, QStringLiteral("Rashod, PNS_Napor, PNS_Schem")), QStringLiteral("3.5|40.0|-1"));
    EXPECT_EQ(Row(QStringLiteral("SELECT Etazh, IdAddress FROM scheme_rows WHERE Id = %1").arg(kConsumer)),
        QStringLiteral("5|%1").arg(fAddress));
}

// The wastewater passport makes the missing system before it shows (and Cancel keeps it) for a
// user who may write it; a reader's opening writes nothing and shows the system's edits empty.
TEST_F(PotrWaterPassportTest, WastewaterSystemIsMadeOnOpeningForAWriterOnly)
{
    ActiveNetwork.Base = 3;
    SetRule(QStringLiteral("Dat_PotrHydro_Main"), 1);
    On[QStringLiteral("TPotrDrainForm")] = [&](TPassportForm& f) {
        EXPECT_FALSE(Editable(W(f, "DBEdit1")));
        EXPECT_FALSE(Editable(W(f, "DBEdit2")));
        Ok(f);
    };
    OpenPassport();
    EXPECT_EQ(Systems(kWastewater), QStringLiteral("0"));
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));

    SetRule(QStringLiteral("Dat_PotrHydro_Main"), 2);
    On[QStringLiteral("TPotrDrainForm")] = [&](TPassportForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Строение"));
        EXPECT_EQ(Systems(kWastewater), QStringLiteral("1"));
        EXPECT_TRUE(Editable(W(f, "DBEdit2")));
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("passport-TPotrDrainForm.png"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(Systems(kWastewater), QStringLiteral("1"));

    int result = -1;
    On[QStringLiteral("TPotrDrainForm")] = [&](TPassportForm& f) {
        EXPECT_TRUE(ui_test::TypeInto(W(f, "DBEdit1"), QStringLiteral("1.2")));
        EXPECT_TRUE(ui_test::TypeInto(W(f, "DBEdit2"), QStringLiteral("2.8")));
        Ok(f);
        result = f.result();
    };
    OpenPassport();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(Systems(kWastewater, QStringLiteral("COUNT(*), MAX(Rashod), MAX(Glubina)")), QStringLiteral("1|1.2|2.8"));
}

// The all-networks passport: a network where the building has its consumer stays ticked when
// cleared (nothing is sent); ticking another makes the building's consumer there at once, and
// Cancel keeps it.
TEST_F(PotrWaterPassportTest, AllNetworksChecklistMakesConsumersAndNeverRemovesThem)
{
    ActiveNetwork.Base = -1;
    for (const char* net : {"(3, 'Водопровод', 2, 'В')", "(4, 'Канализация', 3, 'К')"})
        ASSERT_TRUE(
            fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase, Sign) VALUES ") +
                QString::fromUtf8(net)));
    const auto consumers = [this] {
        return Row(QStringLiteral("SELECT COUNT(*) FROM scheme_rows WHERE Tip = 1 AND IdAddress = %1").arg(fAddress));
    };
    int result = -1;
    On[QStringLiteral("TPotrGlobalForm")] = [&](TPassportForm& f) {
        auto* tabs = f.findChild<QTabWidget*>();
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), kBuildingPage);
        auto* list = qobject_cast<QListWidget*>(W(f, "InNetworksLB"));
        ASSERT_TRUE(list && list->count() > 1);
        QListWidgetItem* own = nullptr;
        QListWidgetItem* other = nullptr;
        for (int i = 0; i < list->count(); ++i)
            (list->item(i)->data(Qt::UserRole).toInt() == passport_test::kNetwork ? own : other) = list->item(i);
        ASSERT_TRUE(own && other);
        EXPECT_EQ(own->checkState(), Qt::Checked);
        EXPECT_EQ(other->checkState(), Qt::Unchecked);
        own->setCheckState(Qt::Unchecked);
        EXPECT_EQ(own->checkState(), Qt::Checked);
        EXPECT_EQ(consumers(), QStringLiteral("1"));
        Answers = {TDialogAnswer::Yes()};
        other->setCheckState(Qt::Checked);
        EXPECT_EQ(other->checkState(), Qt::Checked);
        EXPECT_EQ(consumers(), QStringLiteral("2"));
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("passport-TPotrGlobalForm.png"));
        QTest::keyClick(&f, Qt::Key_Escape);
        result = f.result();
    };
    OpenPassport();
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(consumers(), QStringLiteral("2"));
    EXPECT_EQ(Boxes, QStringList {QStringLiteral("Создать потребитель в выбранном слое сетей с текущим адресом?")});
}

// At "Dat_Potr_DopInfo" 1 the all-networks passport opens the building record, tenants and
// readings read-only while its networks checklist stays usable; the tenants' loads are captioned
// in the user's heat unit.
TEST_F(PotrWaterPassportTest, AllNetworksBuildingRecordFollowsItsRuleButNotTheChecklist)
{
    ActiveNetwork.Base = -1;
    ParamSet.Tables.EdIzm = 1;
    SetRule(QStringLiteral("Dat_Potr_DopInfo"), 1);
    On[QStringLiteral("TPotrGlobalForm")] = [&](TPassportForm& f) {
        EXPECT_TRUE(f.PageShown(kBuildingPage));
        EXPECT_TRUE(W(f, "InNetworksLB")->isEnabled());
        for (const char* name : {"NaznCBox", "PrinCBox", "NaznBtn"})
            EXPECT_FALSE(W(f, name)->isEnabled()) << name;
        EXPECT_TRUE(f.Edit(QStringLiteral("YearEdit"))->isReadOnly());
        EXPECT_TRUE(f.Edit(QStringLiteral("YearEdit"))->isEnabled());
        EXPECT_TRUE(f.findChild<QPlainTextEdit*>(QStringLiteral("BuildDopInfoMemo"))->isReadOnly());
        EXPECT_TRUE(ui_test::ClickTab(&f, kTenantsPage));
        EXPECT_FALSE(ui_test::FindButton(&f, QStringLiteral("Добавить"))->isEnabled());
        EXPECT_TRUE(ui_test::ClickTab(&f, kReadingsPage));
        EXPECT_FALSE(ui_test::FindButton(&f, QStringLiteral("Обновить"))->isEnabled());
        EXPECT_TRUE(ui_test::ClickTab(&f, kBuildingPage));
        auto* grid = qobject_cast<QTableWidget*>(W(f, "ArendGrid"));
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Тепловая нагрузка, ГКал/ч (Отоп.)"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
}

// The building of a water-network consumer follows the water passport's own rule, whatever the heat
// consumer's rule for buildings says: with it at 2 the year typed is stored on "Готово", with it at
// 1 the page is read only and "Готово" refuses nothing.
TEST_F(PotrWaterPassportTest, TheBuildingFollowsTheWaterRuleNotTheHeatOne)
{
    ActiveNetwork.Base = 2;
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase, Sign) VALUES (3, 'Водопровод', 2, "
                       "'В'); UPDATE scheme_rows SET IdNetwork = 3 WHERE Id = %1")
            .arg(kConsumer)));
    const auto year = [this] {
        return Row(QStringLiteral("SELECT God FROM buildings WHERE IdAddr = %1").arg(fAddress));
    };
    const struct
    {
        int Water, Heat;
        bool Editable;
    } cases[] = {{2, 1, true}, {1, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("water rule at " + std::to_string(c.Water) + ", heat rule at " + std::to_string(c.Heat));
        SetRule(QStringLiteral("Dat_PotrHydro_DopInfo"), c.Water);
        SetRule(QStringLiteral("Dat_Potr_DopInfo"), c.Heat);
        Boxes.clear();
        const QString before = year();
        On[QStringLiteral("TPotrHydroForm")] = [&](TPassportForm& f) {
            EXPECT_TRUE(ui_test::ClickTab(&f, kBuildingPage));
            EXPECT_EQ(Editable(W(f, "YearEdit")), c.Editable);
            if (c.Editable)
                EXPECT_TRUE(ui_test::TypeInto(W(f, "YearEdit"), QStringLiteral("1987")));
            Ok(f);
        };
        OpenPassport();
        EXPECT_FALSE(Boxes.contains(kBuildingRefused)) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_EQ(year(), c.Editable ? QStringLiteral("1987") : before);
    }
}
