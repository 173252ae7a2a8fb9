// The CTP passport against the stand-in server: opened from the CTP on the scheme as an
// information click opens it, its name written and carried over, its refusals reported, the
// rules of its water heater, its SARZ devices through their record dialog, the networks it feeds
// with their head and flow window, its source scheme list and the sibling program it starts.

#include "PassportFixture.h"
#include "UserActions.h"

#include "passports/consumers/CTPForm.h"
#include "passports/consumers/ConsumersRegistration.h"
#include "passports/consumers/PotrForm.h"
#include "passports/consumers/EditCTPSARZForm.h"
#include "passports/consumers/IstSchemsForm.h"
#include "passports/consumers/NapornRashodForm.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/SourceNetworksGroup.h"
#include "platform/grid/SearchGrid.h"
#include "platform/grid/XSGridPro.h"
#include "schemdefs/NapornRashodService.h"
#include "shell/WindowRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kInfoRefused = QStringLiteral("Проблемы с записью данных по ЦТП (Доп. Инфо)");
const QString kSchemaRefused = QStringLiteral("Проблемы с записью данных по ЦТП (Схема)");
const QString kBuildingRefused = QStringLiteral("Проблемы с записью данных по ЦТП (Строение)!");

} // namespace

class TCTPServerTest : public TPassportServerTest
{
protected:
    void SetUp() override
    {
        TPassportServerTest::SetUp();
        fWasBase = IsBaseObject;
        fCouldEditBase = CanEditBase;
        // The base model, which this user may edit: the building page is editable.
        IsBaseObject = true;
        CanEditBase = true;
        for (const char* rule :
            {"Dat_CTP_Cap", "Dat_CTP_DopInfo", "Dat_CTP_Vodop", "Dat_Potr_Systems", "Dat_CTP_Napor"})
            fServer.SetAccess(passport_test::kRole, QString::fromLatin1(rule), 2);
        LoadAccessRules();
        ActiveNetwork.Base = 0;
        fCtp.reset(static_cast<TCTP*>(Make<TCTP>(QStringLiteral("ЦТП-1"))));
        GiveRegime(fCtp->Id());
        fServer.Hook(QStringLiteral("Test_AddDirectoryItem"), {QStringLiteral("SARZ"), QStringLiteral("РТ-ДО-25")});
        fServer.Hook(QStringLiteral("Test_AddDirectoryItem"), {QStringLiteral("SARZ"), QStringLiteral("РД-СК-80")});
        Boxes.clear();
        OnForm = [this](TPassportForm& f) {
            ASSERT_EQ(f.objectName(), QStringLiteral("TCTPForm"));
            ASSERT_TRUE(OnCtp);
            OnCtp(f);
        };
    }
    void TearDown() override
    {
        IsBaseObject = fWasBase;
        CanEditBase = fCouldEditBase;
        fCtp.reset();
        TPassportServerTest::TearDown();
    }

    int Id() const { return fCtp->Id(); }
    void OpenPassport() { Open(fCtp.get()); }
    QString Row(const QString& sql) const
    {
        const QStringList rows = fServer.SqlRows(sql);
        return rows.isEmpty() ? QString() : rows.first();
    }
    int Calls(const char* method)
    {
        return fServer.CallLog(passport_test::kUser).split(QLatin1Char(',')).count(QString::fromLatin1(method));
    }
    static void Ok(TPassportForm& f) { QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier); }
    static void Page(TPassportForm& f, const QString& page)
    {
        auto* tabs = f.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == page)
                tabs->setCurrentIndex(i);
    }
    TCTP* Ctp() const { return fCtp.get(); }

    std::function<void(TPassportForm&)> OnCtp;

private:
    TObjPtr<TCTP> fCtp;
    bool fWasBase = false;
    bool fCouldEditBase = false;
};

using CTPPassportTest = TCTPServerTest;

// OK writes the rows; a changed name is carried over by exactly one ChangeNames after them, an
// unchanged one by none, and the CTP on the scheme takes the new name.
TEST_F(CTPPassportTest, OkCarriesAChangedNameOverOnceAndAnUnchangedOneNever)
{
    const struct
    {
        QString Name;
        int ChangeNames;
    } cases[] = {{QStringLiteral("ЦТП-1"), 0}, {QStringLiteral("ЦТП-7"), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.Name));
        const int before = Calls("ChangeNames");
        int result = -1;
        OnCtp = [&](TPassportForm& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("ЦТП"));
            EXPECT_EQ(f.NameEdit()->text(), QStringLiteral("ЦТП-1"));
            EXPECT_TRUE(ui_test::TypeInto(f.NameEdit(), c.Name));
            EXPECT_TRUE(ui_test::TypeInto(f.Control(QStringLiteral("DBEdit3")), QStringLiteral("14")));
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Готово"))));
            result = f.result();
        };
        OpenPassport();
        EXPECT_EQ(result, mrOk);
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_EQ(Calls("ChangeNames") - before, c.ChangeNames);
        EXPECT_EQ(Row(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(Id())), c.Name);
        EXPECT_EQ(Row(QStringLiteral("SELECT Geo FROM scheme_rows WHERE Id = %1").arg(Id())).toDouble(), 14.0);
        EXPECT_EQ(Ctp()->GetCaption(), c.Name);
        fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Cod = 'ЦТП-1' WHERE Id = %1").arg(Id()));
        Ctp()->SetCaption(QStringLiteral("ЦТП-1"));
    }
}

// Each refused write is reported and the others still run; the form closes with mrOk. A scheme
// row the server refused keeps the old name: no ChangeNames and no new caption.
TEST_F(CTPPassportTest, EachRefusedWriteIsReportedAndOnlyAWrittenNameIsCarriedOver)
{
    const int address =
        fServer
            .Hook(QStringLiteral("Test_AddAddress"),
                {QStringLiteral("ул."), QStringLiteral("Садовая"), QStringLiteral("5"), QString(), QString()})
            .ToInt();
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("INSERT INTO ctp_info (Id, IdAddr) VALUES (%1, %2) ON CONFLICT(Id) DO UPDATE "
                                   "SET IdAddr = excluded.IdAddr")
                        .arg(Id())
                        .arg(address)));
    const struct
    {
        const char* Provider;
        QString Message;
    } cases[] = {{"dspPotrInfo", kInfoRefused}, {"dspSchema", kSchemaRefused}, {"dspBuilding", kBuildingRefused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Provider);
        Boxes.clear();
        const int before = Calls("ChangeNames");
        int result = -1;
        OnCtp = [&](TPassportForm& f) {
            EXPECT_TRUE(f.PageShown(kBuildingPage));
            fServer.Hook(QStringLiteral("Test_RefuseApply"), {QString::fromLatin1(c.Provider), 1});
            EXPECT_TRUE(ui_test::TypeInto(f.NameEdit(), QStringLiteral("ЦТП-9")));
            Page(f, QStringLiteral("Доп. свед."));
            EXPECT_TRUE(ui_test::TypeInto(f.Control(QStringLiteral("DBEdit2")), QStringLiteral("20")));
            Page(f, kBuildingPage);
            EXPECT_TRUE(ui_test::TypeInto(f.Control(QStringLiteral("YearEdit")), QStringLiteral("1980")));
            Ok(f);
            result = f.result();
        };
        OpenPassport();
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(Boxes, QStringList({c.Message}));
        const bool schemeRefused = QLatin1String(c.Provider) == QLatin1String("dspSchema");
        EXPECT_EQ(Calls("ChangeNames") - before, schemeRefused ? 0 : 1);
        EXPECT_EQ(Ctp()->GetCaption(), schemeRefused ? QStringLiteral("ЦТП-1") : QStringLiteral("ЦТП-9"));
        EXPECT_EQ(Row(QStringLiteral("SELECT Dlina FROM ctp_info WHERE Id = %1").arg(Id())).toDouble(),
            QLatin1String(c.Provider) == QLatin1String("dspPotrInfo") ? 0.0 : 20.0);
        EXPECT_EQ(Row(QStringLiteral("SELECT God FROM buildings WHERE IdAddr = %1").arg(address)),
            QLatin1String(c.Provider) == QLatin1String("dspBuilding") ? QString() : QStringLiteral("1980"));
        fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Cod = 'ЦТП-1' WHERE Id = %1; UPDATE ctp_info SET Dlina = 0; "
                                   "UPDATE buildings SET God = ''")
                        .arg(Id()));
        Ctp()->SetCaption(QStringLiteral("ЦТП-1"));
    }
}

// The name: empty is refused before anything, one blank passes, '_' cannot be typed, a
// duplicate is refused when the settings ask for the check; Cancel writes nothing.
TEST_F(CTPPassportTest, TheNameIsCheckedBeforeAnythingIsWritten)
{
    OnCtp = [&](TPassportForm& f) {
        f.NameEdit()->clear();
        Ok(f);
        EXPECT_TRUE(f.isVisible() || f.result() == 0);
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Введите наименование ЦТП")}));
        Boxes.clear();
        EXPECT_TRUE(ui_test::TypeInto(f.NameEdit(), QStringLiteral("А_Б")));
        EXPECT_EQ(f.NameEdit()->text(), QStringLiteral("АБ"));
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Данный символ не допустим в использовании!")}));
        Boxes.clear();
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Отмена"))));
        EXPECT_EQ(f.result(), mrCancel);
    };
    OpenPassport();
    EXPECT_EQ(Row(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(Id())), QStringLiteral("ЦТП-1"));

    // Another CTP of the contour holds the name: with the check on it is refused.
    TObjPtr<TSchemObject> other(Make<TCTP>(QStringLiteral("ЦТП-2")));
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET IdNetwork = %1 WHERE Id = %2")
                                .arg(passport_test::kNetwork)
                                .arg(other->Id())));
    Boxes.clear();
    ParamSet.CheckNames = true;
    OnCtp = [&](TPassportForm& f) {
        EXPECT_TRUE(ui_test::TypeInto(f.NameEdit(), QStringLiteral("ЦТП-2")));
        Ok(f);
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("ЦТП с таким наименованием уже существует!")}));
        EXPECT_TRUE(ui_test::TypeInto(f.NameEdit(), QStringLiteral(" ")));
        Ok(f);
        EXPECT_EQ(f.result(), mrOk);
    };
    OpenPassport();
    ParamSet.CheckNames = false;
    EXPECT_EQ(Row(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(Id())), QStringLiteral(" "));
}

// Two rules govern the four shared water-heater edits one after the other; the later sets what
// it touches and leaves the rest.
TEST(CTPRulesTest, TheLaterRuleSetsOnlyWhatItTouches)
{
    const struct
    {
        int Dop, Vodop;
        TRuleLook Edit, Purpose;
    } cases[] = {
        {0, 2, {false, false, true}, {true, false, true}},
        {0, 0, {false, false, true}, {false, false, true}},
        {1, 2, {true, false, true}, {true, false, true}},
        {1, 0, {false, true, true}, {false, false, true}},
        {2, 1, {true, true, true}, {false, false, true}},
        {2, 2, {true, false, false}, {true, false, false}},
        {2, 0, {false, false, true}, {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dop << "/" << c.Vodop);
        EXPECT_EQ(SharedHeaterEditLook(c.Dop, c.Vodop), c.Edit);
        EXPECT_EQ(HeaterPurposeLook(c.Dop, c.Vodop), c.Purpose);
    }
}

// Through the window: level 0 of the additional information keeps the shared edits disabled
// under full access to the water heater, while its own edits are open; the address buttons
// follow the additional information rule too.
TEST_F(CTPPassportTest, TheWaterHeaterEditsFollowBothRules)
{
    fServer.SetAccess(passport_test::kRole, QStringLiteral("Dat_CTP_DopInfo"), 0);
    LoadAccessRules();
    OnCtp = [&](TPassportForm& f) {
        Page(f, QStringLiteral("Водоподогр-ль"));
        for (const char* name : {"DBEdit11", "DBEdit15", "DBEdit16", "DBEdit10"})
            EXPECT_FALSE(f.Control(QString::fromLatin1(name))->isEnabled()) << name;
        EXPECT_TRUE(f.Control(QStringLiteral("DBEdit13"))->isEnabled());
        EXPECT_FALSE(f.Edit(QStringLiteral("DBEdit13"))->isReadOnly());
        EXPECT_TRUE(f.Control(QStringLiteral("VNaznCBox"))->isEnabled());
        EXPECT_FALSE(f.Control(QStringLiteral("AddressBtn"))->isEnabled());
        EXPECT_FALSE(f.Control(QStringLiteral("DelAddressSB"))->isEnabled());
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("ctp-heater.png"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(Shown, 1) << S(Boxes.join(QLatin1Char('|')));
}

// The SARZ page: the server's records in the grid; a record added, edited and deleted through
// its dialog and the page's buttons.
TEST_F(CTPPassportTest, SarzRecordsAreAddedEditedAndDeletedThroughTheirDialog)
{
    auto records = [&] {
        return fServer.SqlRows(QStringLiteral("SELECT d.Cap, s.Kol, s.Mesto, s.Prim FROM ctp_sarz s JOIN directories d "
                                              "ON d.Kind = 'SARZ' AND d.Id = s.IdSARZ WHERE s.IdCTP = %1 ORDER BY s.Id")
                                   .arg(Id()));
    };
    std::function<void(TEditCTPSARZForm&)> onSarz;
    OnDialog = [&](QDialog& d) {
        auto* sarz = qobject_cast<TEditCTPSARZForm*>(&d);
        if (!sarz)
            return false;
        onSarz(*sarz);
        return true;
    };
    OnCtp = [&](TPassportForm& f) {
        Page(f, QStringLiteral("САРЗ"));
        auto* grid = f.findChild<QTableWidget*>(QStringLiteral("SARZGrid"));
        EXPECT_EQ(grid->rowCount(), 1);
        // Edit and Delete on the empty row do nothing.
        EXPECT_TRUE(ui_test::Click(f.Control(QStringLiteral("EditSARZBtn"))));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Удаление"))));
        EXPECT_TRUE(Boxes.isEmpty());

        onSarz = [&](TEditCTPSARZForm& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Редактирование записи"));
            EXPECT_EQ(d.SARZCB->count(), 2);
            d.SARZCB->setCurrentIndex(d.SARZCB->findText(QStringLiteral("РД-СК-80")));
            d.PlaceCB->setCurrentIndex(1);
            EXPECT_TRUE(ui_test::TypeInto(d.KolEdit, QStringLiteral("3")));
            d.PrimMemo->setPlainText(QStringLiteral("у насосов"));
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&d, QStringLiteral("Готово"))));
            EXPECT_EQ(d.result(), mrYes);
        };
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Добавить"))));
        EXPECT_EQ(records(), QStringList({QStringLiteral("РД-СК-80|3|1|у насосов")}));
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("РД-СК-80"));
        EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("Выход"));
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("ctp-sarz.png"));

        grid->setCurrentCell(0, 0);
        onSarz = [&](TEditCTPSARZForm& d) {
            EXPECT_EQ(d.SARZCB->currentText(), QStringLiteral("РД-СК-80"));
            EXPECT_EQ(d.KolEdit->text(), QStringLiteral("3"));
            EXPECT_EQ(d.PlaceCB->currentIndex(), 1);
            d.PlaceCB->setCurrentIndex(0);
            EXPECT_TRUE(ui_test::TypeInto(d.KolEdit, QStringLiteral("-3")));
            ui_test::SaveArtefact(ui_test::Picture(&d), QStringLiteral("ctp-sarz-dialog.png"));
            QTest::keyClick(&d, Qt::Key_Return, Qt::ControlModifier);
            EXPECT_EQ(d.result(), mrYes);
        };
        EXPECT_TRUE(ui_test::Click(f.Control(QStringLiteral("EditSARZBtn"))));
        EXPECT_EQ(records(), QStringList({QStringLiteral("РД-СК-80|-3|0|у насосов")}));

        grid->setCurrentCell(0, 0);
        Answers = {TDialogAnswer::Yes()};
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Удаление"))));
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Удаление текущей записи. Продолжить?")}));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_TRUE(records().isEmpty());
}

// The SARZ dialog's checks, in order: a device, a place, a whole count (negative passes).
TEST_F(CTPPassportTest, TheSarzDialogRefusesWhatItCannotTake)
{
    const struct
    {
        bool Device, Place;
        QString Count;
        QString Message; // empty: accepted
    } cases[] = {
        {false, true, QStringLiteral("1"), QStringLiteral("Не указано САРЗ!")},
        {true, false, QStringLiteral("1"), QStringLiteral("Не выбрано место установки!")},
        {true, true, QStringLiteral("2.5"), QStringLiteral("Некорректные данные!")},
        {true, true, QString(), QStringLiteral("Некорректные данные!")},
        {true, true, QStringLiteral("-3"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.Message + QLatin1Char('/') + c.Count));
        Boxes.clear();
        TEditCTPSARZForm d;
        d.FillSARZ();
        d.SetSARZ(99); // a device the directory lacks: none chosen
        EXPECT_EQ(d.SARZCB->currentIndex(), -1);
        if (c.Device)
            d.SetSARZ(1);
        if (c.Place)
            d.PlaceCB->setCurrentIndex(0);
        d.KolEdit->setText(c.Count);
        d.show();
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&d, QStringLiteral("Готово"))));
        EXPECT_EQ(Boxes, c.Message.isEmpty() ? QStringList() : QStringList({c.Message}));
        EXPECT_EQ(d.result(), c.Message.isEmpty() ? mrYes : 0);
        if (c.Message.isEmpty())
            EXPECT_EQ(d.Count(), -3);
    }
}

// The networks the CTP feeds: ticked where it has a record; a tick asks and creates (declined:
// nothing sent), "Редактировать" opens the head and flow window on the ticked network's row.
TEST_F(CTPPassportTest, NetworksAreTickedCreatedAndTheirHeadsEdited)
{
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) VALUES (%1, "
                                           "'Отопление', 0), (8, 'ГВС-2', 1)")
                                .arg(passport_test::kNetwork)));
    auto regimes = [&] {
        return fServer.SqlRows(
            QStringLiteral("SELECT IdNetwork FROM istok_networks WHERE IdIstok = %1 ORDER BY IdNetwork").arg(Id()));
    };
    // The program's own head and flow window, as the wiring registers it.
    TServiceRegistration<INapornRashodService> heads(&NapornRashodService());
    bool headsShown = false;
    OnDialog = [&](QDialog& d) {
        auto* w = qobject_cast<TNapornRashodForm*>(&d);
        if (!w)
            return false;
        headsShown = true;
        EXPECT_EQ(w->AccEdit, 2);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Напорно-расходные характеристики"));
        // Shown already filled from the row, whole and in the middle of the screen.
        EXPECT_EQ(w->NaporPEdit->text().replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("42.5"));
        EXPECT_FALSE(w->UseNaporPCBox->isChecked());
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
        const QPoint centre = w->screen()->availableGeometry().center();
        EXPECT_LE((w->frameGeometry().center() - centre).manhattanLength(), 40)
            << w->frameGeometry().center().x() << ',' << w->frameGeometry().center().y();
        // The user ticks the supply head and types it with a decimal comma.
        QTest::mouseClick(w->UseNaporPCBox, Qt::LeftButton, {}, QPoint(8, w->UseNaporPCBox->height() / 2));
        QTest::mouseClick(w->NaporPEdit, Qt::LeftButton);
        w->NaporPEdit->selectAll();
        QTest::keyClicks(w->NaporPEdit, QStringLiteral("60,5"));
        ui_test::SaveArtefact(ui_test::Picture(w), QStringLiteral("ctp-napor.png"));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(w, QStringLiteral("Готово"))));
        return true;
    };
    OnCtp = [&](TPassportForm& f) {
        auto* list = f.findChild<QListWidget*>(QStringLiteral("NetworksCheckLB"));
        ASSERT_TRUE(list);
        QListWidgetItem* heat = nullptr;
        QListWidgetItem* hot = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toInt() == passport_test::kNetwork)
                heat = list->item(i);
            if (list->item(i)->data(Qt::UserRole).toInt() == 8)
                hot = list->item(i);
        }
        ASSERT_TRUE(heat && hot);
        EXPECT_EQ(heat->checkState(), Qt::Checked);
        EXPECT_EQ(hot->checkState(), Qt::Unchecked);
        // Not ticked: the buttons do nothing.
        list->setCurrentItem(hot);
        EXPECT_TRUE(ui_test::Click(ui_test::FindWidget(&f, QStringLiteral("EditNetworkBtn"))));
        EXPECT_FALSE(headsShown);
        // Declined: the tick goes back and nothing is made.
        Answers = {TDialogAnswer::No()};
        hot->setCheckState(Qt::Checked);
        EXPECT_EQ(hot->checkState(), Qt::Unchecked);
        Answers = {TDialogAnswer::Yes()};
        hot->setCheckState(Qt::Checked);
        // The heating network's head and flow window.
        list->setCurrentItem(heat);
        EXPECT_TRUE(ui_test::Click(ui_test::FindWidget(&f, QStringLiteral("EditNetworkBtn"))));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("UPDATE istok_networks SET NaporP = 42.5, UseNaporP = 0 WHERE IdIstok = %1").arg(Id())));
    OpenPassport();
    EXPECT_TRUE(headsShown) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(Boxes,
        QStringList({QStringLiteral("Создать запись по данному ЦТП для выбранного типа сетей?"),
            QStringLiteral("Создать запись по данному ЦТП для выбранного типа сетей?")}));
    EXPECT_EQ(regimes(), QStringList({QString::number(passport_test::kNetwork), QStringLiteral("8")}));
    const QString written = Row(QStringLiteral("SELECT UseNaporP, NaporP FROM istok_networks WHERE IdIstok = %1 AND "
                                               "IdNetwork = %2")
                                    .arg(Id())
                                    .arg(passport_test::kNetwork));
    EXPECT_EQ(written.section(QLatin1Char('|'), 0, 0), QStringLiteral("1")) << S(written);
    EXPECT_EQ(written.section(QLatin1Char('|'), 1, 1).toDouble(), 60.5) << S(written);
}

// A CTP drawn by the user has no regime on any network yet: its passport opens all the same, and
// so it does after its last network is unticked. A tick the server refuses goes back to what the
// server holds, and the refusal is reported.
TEST_F(CTPPassportTest, WithoutARegimeThePassportOpensAndARefusedTickShowsTheServersState)
{
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM istok_networks WHERE IdIstok = %1").arg(Id())));
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) VALUES (%1, "
                                           "'Отопление', 0)")
                                .arg(passport_test::kNetwork)));
    const QString question = QStringLiteral("Создать запись по данному ЦТП для выбранного типа сетей?");
    const QString untick = QStringLiteral("Удалить запись по данному ЦТП для выбранного типа сетей?");
    int shown = 0;
    OnCtp = [&](TPassportForm& f) {
        ++shown;
        auto* list = f.findChild<QListWidget*>(QStringLiteral("NetworksCheckLB"));
        ASSERT_TRUE(list);
        QListWidgetItem* heat = nullptr;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == passport_test::kNetwork)
                heat = list->item(i);
        ASSERT_TRUE(heat);
        ASSERT_EQ(heat->checkState(), Qt::Unchecked);
        // The space bar ticks the current network, as the user ticks it.
        auto toggle = [&] {
            list->setFocus();
            list->setCurrentItem(heat);
            QTest::keyClick(list, Qt::Key_Space);
        };
        fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("IstokNetworkParams")});
        Answers = {TDialogAnswer::Yes()};
        toggle();
        EXPECT_EQ(heat->checkState(), Qt::Unchecked);
        Answers = {TDialogAnswer::Yes()};
        toggle();
        EXPECT_EQ(heat->checkState(), Qt::Checked);
        Answers = {TDialogAnswer::Yes()};
        toggle();
        EXPECT_EQ(heat->checkState(), Qt::Unchecked);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(Boxes.size(), 4) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(Boxes[0], question);
    EXPECT_NE(Boxes[1], question);
    EXPECT_EQ(Boxes[2], question);
    EXPECT_EQ(Boxes[3], untick);
    EXPECT_EQ(
        Row(QStringLiteral("SELECT COUNT(*) FROM istok_networks WHERE IdIstok = %1").arg(Id())), QStringLiteral("0"));
    // Its last network unticked, the CTP still opens.
    Boxes.clear();
    OnCtp = [&](TPassportForm& f) {
        ++shown;
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
}

// The head and flow window's checks, in order, on the row of the CTP's network.
TEST_F(CTPPassportTest, TheHeadAndFlowWindowChecksInOrderAndWritesEmptyEnergyAsZero)
{
    const struct
    {
        double NaporP, NaporO;
        bool BothHeads;
        QString KPDIst;
        QString Message; // empty: written
    } cases[] = {
        {40, 40, true, QStringLiteral("0,5"),
            QStringLiteral("Напор в подающей магистрали должен быть выше чем в обратной!")},
        {40, 40, false, QStringLiteral("1"), QString()},
        {50, 40, true, QStringLiteral("1.01"), QStringLiteral("Некорректное значение \"КПД источника\"!")},
        {50, 40, true, QStringLiteral("-0.5"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(S(c.Message + QLatin1Char('/') + c.KPDIst));
        Boxes.clear();
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("UPDATE istok_networks SET KPDIst = 0.3, KolChasov = 5 WHERE IdIstok = %1").arg(Id())));
        TClientDataSet& ds = *Dm->cdsUchastki;
        ds.Close();
        int istok = Id();
        Dm->SConnection1->Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(istok), passport_test::kNetwork, 2});
        ds.Open();
        ds.First();
        {
            TNapornRashodForm w;
            w.AccEdit = 2;
            w.show();
            w.UseNaporPCBox->setChecked(true);
            w.UseNaporOCBox->setChecked(c.BothHeads);
            w.NaporPEdit->setText(QString::number(c.NaporP));
            w.NaporOEdit->setText(QString::number(c.NaporO));
            w.KPDIstEd->setText(c.KPDIst);
            w.OtopSezEd->clear();
            w.EnergyEd->clear();
            // Fixed flow excludes the supply head: ticking one clears the other.
            QTest::mouseClick(w.FixRashodCBox, Qt::LeftButton, {}, QPoint(8, w.FixRashodCBox->height() / 2));
            EXPECT_FALSE(w.UseNaporPCBox->isChecked());
            QTest::mouseClick(w.UseNaporPCBox, Qt::LeftButton, {}, QPoint(8, w.UseNaporPCBox->height() / 2));
            EXPECT_FALSE(w.FixRashodCBox->isChecked());
            EXPECT_TRUE(w.UseNaporPCBox->isChecked());
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&w, QStringLiteral("Готово"))));
            EXPECT_EQ(Boxes, c.Message.isEmpty() ? QStringList() : QStringList({c.Message}));
            EXPECT_EQ(w.result(), c.Message.isEmpty() ? mrOk : 0);
            if (!c.Message.isEmpty())
                w.CancelBtnClick();
        }
        ds.Close();
        const QString stored = Row(
            QStringLiteral("SELECT KolChasov, PriceEnergy FROM istok_networks WHERE IdIstok = %1 AND IdNetwork = %2")
                .arg(Id())
                .arg(passport_test::kNetwork));
        EXPECT_EQ(stored.section(QLatin1Char('|'), 0, 0).toDouble(), c.Message.isEmpty() ? 0.0 : 5.0) << S(stored);
    }
}

// The source scheme: the list window from the button beside "Схема", sorted by a caption click
// (that caption blue), searched with Ctrl+H; the scheme chosen and cleared on OK.
TEST_F(CTPPassportTest, TheSchemesListOpensFromItsButtonAndSortsByACaption)
{
    for (auto [id, caption] : {std::pair {1, "Южная"}, std::pair {2, "Бета"}, std::pair {3, "Альфа"}})
        ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO ist_schems (Id, Caption) VALUES (%1, '%2')")
                                    .arg(id)
                                    .arg(QString::fromUtf8(caption))));
    // The windows of the passports as the program registers them: the list opens by class name.
    TWindowRegistry windows;
    TServiceRegistrations services;
    TRegistrar registrar(windows, services);
    RegisterConsumerPassports(registrar);
    TServiceRegistration<IMainWindowFactory> factory(&windows);
    bool listed = false;
    OnDialog = [&](QDialog& d) {
        auto* w = qobject_cast<TIstSchemsForm*>(&d);
        if (!w)
            return false;
        listed = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Схемы источников теплоснабжения"));
        EXPECT_EQ(w->SGrid1->RowCount(), 4);
        EXPECT_EQ(w->SGrid1->Cells(1, 1), QStringLiteral("Южная"));
        w->SGrid1CaptionClick(1);
        w->SGrid1CaptionClick(1);
        EXPECT_EQ(w->SGrid1->Cells(1, 1), QStringLiteral("Альфа"));
        EXPECT_EQ(w->SGrid1->Cells(1, 3), QStringLiteral("Южная"));
        EXPECT_TRUE(w->SGrid1->ColCapLabel(1)->styleSheet().contains(QStringLiteral("blue")));
        EXPECT_TRUE(w->SGrid1->ColCapLabel(0)->styleSheet().contains(QStringLiteral("black")));
        QTest::keyClick(w, Qt::Key_H, Qt::ControlModifier);
        EXPECT_TRUE(w->SearchGridFrame->isVisible());
        for (const char* name : {"AddBtn", "EditBtn", "DelBtn"})
            EXPECT_FALSE(w->findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled());
        ui_test::SaveArtefact(ui_test::Picture(w), QStringLiteral("ctp-schemes.png"));
        return true;
    };
    OnCtp = [&](TPassportForm& f) {
        Page(f, QStringLiteral("Доп. свед."));
        auto* combo = f.findChild<QComboBox*>(QStringLiteral("SchemsCBox"));
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_TRUE(ui_test::Click(f.findChild<QToolButton*>(QStringLiteral("SchemsListBtn"))));
        combo->setCurrentIndex(combo->findText(QStringLiteral("Бета")));
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("ctp-extra.png"));
        Ok(f);
    };
    OpenPassport();
    EXPECT_TRUE(listed);
    EXPECT_EQ(Row(QStringLiteral("SELECT IdSchem FROM ctp_info WHERE Id = %1").arg(Id())), QStringLiteral("2"));

    OnCtp = [&](TPassportForm& f) {
        Page(f, QStringLiteral("Доп. свед."));
        EXPECT_EQ(f.findChild<QComboBox*>(QStringLiteral("SchemsCBox"))->currentText(), QStringLiteral("Бета"));
        EXPECT_TRUE(ui_test::Click(f.findChild<QToolButton*>(QStringLiteral("ClearSchemIdBtn"))));
        EXPECT_EQ(f.findChild<QComboBox*>(QStringLiteral("SchemsCBox"))->currentIndex(), -1);
        Ok(f);
    };
    OpenPassport();
    EXPECT_EQ(Row(QStringLiteral("SELECT IdSchem FROM ctp_info WHERE Id = %1").arg(Id())), QStringLiteral("-1"));
}

// The sibling program gets the scheme's id, its caption and the user's id as three arguments,
// a caption holding quotes and blanks staying one argument; a program that is not there is
// written to the message log, never shown as a box.
TEST_F(CTPPassportTest, TheSchemeProgramGetsItsArgumentsAsAList)
{
    const QStringList args = SourceSchemeArguments(7, QStringLiteral("Схема \"Юг\" 2"), 15);
    EXPECT_EQ(args, QStringList({QStringLiteral("7"), QStringLiteral("Схема \"Юг\" 2"), QStringLiteral("15")}));

    // A stand-in program beside the test binary that records what it was given, one per line.
    const QString program = SourceSchemeProgram();
    ASSERT_FALSE(QFile::exists(program)) << "a program of that name is already there";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n").arg(out).toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO ist_schems (Id, Caption) VALUES (7, 'Схема \"Юг\" 2'); "
                                           "INSERT OR REPLACE INTO ctp_info (Id, IdSchem) VALUES (%1, 7)")
                                .arg(Id())));
    fServer.SetAccess(passport_test::kRole, QStringLiteral("Dat_VedomirIstok"), 1);
    LoadAccessRules();
    OnCtp = [&](TPassportForm& f) {
        QWidget* button = f.Control(QStringLiteral("SchemSBt"));
        ASSERT_TRUE(button && button->isVisible());
        EXPECT_TRUE(ui_test::Click(button));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    QFile recorded(out);
    for (int i = 0; i < 200 && !recorded.exists(); ++i)
        QTest::qWait(25);
    QTest::qWait(50);
    QFile::remove(program);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), QStringLiteral("7\nСхема \"Юг\" 2\n%1\n").arg(UserId));
    EXPECT_EQ(ActiveIstokSchem.Id, 7);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
}

// The panel on the consumer's code with the CTP's differences: the installed systems open
// without writing, the CTP's questions, its dialogs named after it, its rules and the blinking
// ventilation labels.
TEST_F(CTPPassportTest, TheSystemsPanelOpensWithoutWritingAndAsksTheCTPsQuestions)
{
    auto types = [&] {
        return fServer.SqlRows(
            QStringLiteral("SELECT SysType FROM potr_systems WHERE IdPotr = %1 ORDER BY SysType").arg(Id()));
    };
    for (int sysType : {1, 2, 7})
        fServer.Hook(QStringLiteral("Test_AddPotrSystem"), {Id(), sysType, QStringLiteral("")});
    // The request codes sent since the mark.
    auto codes = [&](int from) {
        return fServer.Hook(QStringLiteral("Test_QueryLog"), {passport_test::kUser})
            .ToString()
            .split(QLatin1Char(','), Qt::SkipEmptyParts)
            .mid(from);
    };
    int mark = codes(0).size();
    OnCtp = [&](TPassportForm& f) {
        EXPECT_EQ(f.Combo(QStringLiteral("OtopCBox"))->currentIndex(), 1);
        EXPECT_EQ(f.Combo(QStringLiteral("GVSCBox"))->currentIndex(), 1);
        EXPECT_TRUE(f.CheckBox(QStringLiteral("CheckBox7"))->isChecked());
        EXPECT_TRUE(ui_test::FindWidget(&f, QStringLiteral("PanelVvv"))->isVisibleTo(&f));
        // The rules of the pictures: missing rules disable them.
        EXPECT_FALSE(ui_test::FindWidget(&f, QStringLiteral("Podogr_Vvv"))->isEnabled());
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("ctp-params.png"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(types(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7")}));
    // The opening (702) and one open request per installed kind: 210, 220 and 250.
    EXPECT_EQ(codes(mark),
        QStringList({QStringLiteral("702"), QStringLiteral("210"), QStringLiteral("220"), QStringLiteral("250")}));
    mark = codes(0).size() + 4;

    OnCtp = [&](TPassportForm& f) {
        Answers = {TDialogAnswer::Yes(), TDialogAnswer::Yes()};
        Choose(f, QStringLiteral("GVSCBox"), 3);
        EXPECT_EQ(f.Combo(QStringLiteral("OtopCBox"))->currentIndex(), 0);
        EXPECT_TRUE(ui_test::FindWidget(&f, QStringLiteral("PanelGVSsp"))->isVisibleTo(&f));
        EXPECT_EQ(f.focusWidget(), f.NameEdit());
        Answers = {TDialogAnswer::No()};
        Choose(f, QStringLiteral("OtopCBox"), 1);
        EXPECT_EQ(f.Combo(QStringLiteral("OtopCBox"))->currentIndex(), 0);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Boxes.clear();
    OpenPassport();
    EXPECT_EQ(Boxes,
        QStringList({QStringLiteral("Данные по системе ГВС будут утеряны. Продолжить?"),
            QStringLiteral("Данные по системе ЗСО будут утеряны. Продолжить?"),
            QStringLiteral("Данные по системе ГВС будут утеряны")}));
    EXPECT_EQ(types(), QStringList({QStringLiteral("4"), QStringLiteral("7")}));
    // After the opening's four: the parallel hot water and the heating deleted, then the
    // sequential hot water made and opened; the declined heating sends nothing.
    EXPECT_EQ(codes(mark),
        QStringList({QStringLiteral("221"), QStringLiteral("211"), QStringLiteral("272"), QStringLiteral("270")}));
}

// A ventilation label whose dialog set it inoperable blinks red and black every half second;
// right after the opening both labels are steady.
TEST_F(CTPPassportTest, AnInoperableVentilationLabelBlinks)
{
    fServer.Hook(QStringLiteral("Test_AddPotrSystem"), {Id(), 7, QStringLiteral("")});
    OnCtp = [&](TPassportForm& f) {
        auto* label = f.findChild<QLabel*>(QStringLiteral("VvvLab"));
        ASSERT_TRUE(label);
        const QColor design = label->palette().color(QPalette::WindowText);
        auto* timer = f.findChild<QTimer*>(QStringLiteral("Timer1"));
        ASSERT_TRUE(timer);
        EXPECT_EQ(timer->interval(), 500);
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), design);
        label->setProperty("Tag", 1);
        QStringList colours;
        for (int i = 0; i < 2; ++i) {
            QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
            colours << label->palette().color(QPalette::WindowText).name();
        }
        std::sort(colours.begin(), colours.end());
        EXPECT_EQ(colours, QStringList({QStringLiteral("#000000"), QStringLiteral("#ff0000")}));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    OpenPassport();
    EXPECT_EQ(Shown, 1) << S(Boxes.join(QLatin1Char('|')));
}

// devserver checks the CTP's rights as a real server does: without full access to a CTP rule
// (or to the editor's "fn_Edit") SARZ records and network records are refused and nothing changes.
TEST_F(CTPPassportTest, SarzAndNetworkWritesNeedTheCTPsRights)
{
    auto count = [&](const char* sql) { return Row(QString::fromLatin1(sql).arg(Id())); };
    const QString sarzBefore = count("SELECT COUNT(*) FROM ctp_sarz WHERE IdCTP = %1");
    const QString regimesBefore = count("SELECT COUNT(*) FROM istok_networks WHERE IdIstok = %1");
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE access_rules SET AccessType = 1 WHERE RoleId = %1 AND (ObjName LIKE "
                                           "'Dat_CTP_%' OR ObjName = 'fn_Edit')")
                                .arg(passport_test::kRole)));
    const struct
    {
        const char* What;
        std::function<void()> Call;
    } writes[] = {
        {"SARZ add", [&] { PassportCalls::SarzAdd(1, Id(), 0, QString(), 1); }},
        {"network record", [&] { PassportCalls::IstokNetworks(Id(), 8, 1); }},
        {"network deleted", [&] { PassportCalls::IstokNetworks(Id(), passport_test::kNetwork, 3); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.What);
        EXPECT_THROW(w.Call(), std::exception);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM ctp_sarz WHERE IdCTP = %1"), sarzBefore);
    EXPECT_EQ(count("SELECT COUNT(*) FROM istok_networks WHERE IdIstok = %1"), regimesBefore);
}
