// The boiler house passport against the stand-in server: opened from the boiler house on the
// scheme as an information click opens it, its rows written and its name taken only after the
// scheme row took it, its rules, its boilers through their dialog and its pump group window.

#include "CaptionFit.h"
#include "PassportFixture.h"
#include "UserActions.h"

#include "passports/consumers/EditKotelForm.h"
#include "passports/consumers/IstKotelDatForm.h"
#include "passports/consumers/IstNasosForm.h"
#include "passports/engine/SourceNetworksGroup.h"
#include "platform/chart/QtChartView.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

const QString kSchemeRefused = QStringLiteral("Проблемы с записью данных в таблицу \"Схема\"");
const QString kInfoRefused = QStringLiteral("Проблемы с записью данных в таблицу \"Котельная - Инфо\"");

} // namespace

class IstKotelPassportTest : public TPassportServerTest
{
protected:
    void SetUp() override
    {
        TPassportServerTest::SetUp();
        fKotel.reset(MakeBoilerHouse(QStringLiteral("К-1")));
        OnForm = [this](TPassportForm& f) {
            ASSERT_EQ(f.objectName(), QStringLiteral("TIstKotelDatForm"));
            ASSERT_TRUE(OnKotel);
            OnKotel(f);
        };
    }
    void TearDown() override
    {
        fKotel.reset();
        TPassportServerTest::TearDown();
    }

    int Id() const { return fKotel->Id(); }
    void OpenPassport() { Open(fKotel.get()); }
    QString Row(const QString& sql) const
    {
        const QStringList rows = fServer.SqlRows(sql);
        return rows.isEmpty() ? QString() : rows.first();
    }
    int Boilers() const
    {
        return Row(QStringLiteral("SELECT COUNT(*) FROM kotel_boilers WHERE IdIstok = %1").arg(Id())).toInt();
    }
    static void Page(TPassportForm& f, const QString& page)
    {
        auto* tabs = f.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == page)
                tabs->setCurrentIndex(i);
    }
    static QTableWidget& Grid(TPassportForm& f) { return *f.findChild<QTableWidget*>(QStringLiteral("SGrid1")); }
    // The pump group of the source on the test's network, with the network's design values.
    void GivePumpGroup()
    {
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase) VALUES (%2, 'Отопление', 0); "
                           "UPDATE istok_networks SET RashodP = 300, NaporP = 65, NaporO = 20 WHERE IdIstok = %1; "
                           "INSERT INTO istok_pumps (IdIstok, IdNetwork, Kol, Nominal, Napor, Sopr, Schem, Marki) "
                           "VALUES (%1, %2, 2, 200, 60, 0.0005, 0, 'СЭ-500-70')")
                .arg(Id())
                .arg(passport_test::kNetwork)));
    }
    // Picks the test's network in the list "Источник для сетей".
    static void PickNetwork(TPassportForm& f)
    {
        auto* list = f.findChild<QListWidget*>(QStringLiteral("NetworksCheckLB"));
        ASSERT_TRUE(list);
        QStringList ids;
        for (int i = 0; i < list->count(); ++i) {
            ids << list->item(i)->data(Qt::UserRole).toString();
            if (list->item(i)->data(Qt::UserRole).toInt() == passport_test::kNetwork)
                list->setCurrentRow(i);
        }
        ASSERT_TRUE(list->currentItem()) << ids.join(QLatin1Char(',')).toStdString();
        ASSERT_EQ(list->currentItem()->checkState(), Qt::Checked);
    }
    TKotel* Kotel() const { return fKotel.get(); }

    std::function<void(TPassportForm&)> OnKotel;

private:
    TObjPtr<TKotel> fKotel;
};

// OK writes the scheme row and then the information row; each refusal is reported and the other
// row still written; the source on the scheme takes the new name only when its scheme row took
// it. The window closes with mrYes in every case.
TEST_F(IstKotelPassportTest, OkWritesBothRowsAndTheNameFollowsOnlyAWrittenSchemeRow)
{
    const struct
    {
        const char* Refused;
        QStringList Boxes;
    } cases[] = {{"", {}}, {"dspSchema", {kSchemeRefused}}, {"dspPotrSystem", {kInfoRefused}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Refused);
        Boxes.clear();
        int result = -1;
        // A resistance of a few hundred-thousandths reads as a number, not as "2e-05".
        fServer.Sql(QStringLiteral("UPDATE kotel_info SET SoprSP = 0.00002 WHERE Id = %1").arg(Id()));
        OnKotel = [&](TPassportForm& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Котельная"));
            EXPECT_EQ(f.NameEdit()->text(), QStringLiteral("К-1"));
            auto* resistance = qobject_cast<QLineEdit*>(f.Control(QStringLiteral("DBEdit2")));
            ASSERT_NE(resistance, nullptr);
            EXPECT_EQ(resistance->text(), QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("00002"));
            if (*c.Refused)
                fServer.Hook(QStringLiteral("Test_RefuseApply"), {QString::fromLatin1(c.Refused), 1});
            EXPECT_TRUE(ui_test::TypeInto(f.NameEdit(), QStringLiteral("К-7")));
            EXPECT_TRUE(ui_test::TypeInto(f.Control(QStringLiteral("DBEdit29")), QStringLiteral("180")));
            Page(f, QStringLiteral("Доп. информация"));
            f.Combo(QStringLiteral("DeaerCBox"))->setCurrentIndex(2);
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Готово"))));
            result = f.result();
        };
        OpenPassport();
        EXPECT_EQ(result, mrYes);
        EXPECT_EQ(Boxes, c.Boxes);
        const bool schemeWritten = QLatin1String(c.Refused) != QLatin1String("dspSchema");
        const bool infoWritten = QLatin1String(c.Refused) != QLatin1String("dspPotrSystem");
        EXPECT_EQ(Kotel()->GetCaption(), schemeWritten ? QStringLiteral("К-7") : QStringLiteral("К-1"));
        EXPECT_EQ(Row(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(Id())),
            schemeWritten ? QStringLiteral("К-7") : QStringLiteral("К-1"));
        EXPECT_EQ(Row(QStringLiteral("SELECT RashodLeto || '/' || Deaer FROM kotel_info WHERE Id = %1").arg(Id())),
            infoWritten ? QStringLiteral("180.0/2") : QStringLiteral("0.0/0"));
        fServer.Sql(
            QStringLiteral("UPDATE scheme_rows SET Cod = 'К-1' WHERE Id = %1; UPDATE kotel_info SET RashodLeto = 0, "
                           "Deaer = 0")
                .arg(Id()));
        Kotel()->SetCaption(QStringLiteral("К-1"));
    }
}

// An empty name is refused before anything is written; Cancel writes nothing and keeps the name.
TEST_F(IstKotelPassportTest, AnEmptyNameIsRefusedAndCancelKeepsEverything)
{
    OnKotel = [&](TPassportForm& f) {
        f.NameEdit()->clear();
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Готово"))));
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Введите наименование объекта!")}));
        EXPECT_TRUE(ui_test::TypeInto(f.NameEdit(), QStringLiteral("К-8")));
        EXPECT_TRUE(ui_test::TypeInto(f.Control(QStringLiteral("DBEdit30")), QStringLiteral("250")));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Отмена"))));
        EXPECT_EQ(f.result(), mrCancel);
    };
    OpenPassport();
    EXPECT_EQ(Kotel()->GetCaption(), QStringLiteral("К-1"));
    EXPECT_EQ(Row(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(Id())), QStringLiteral("К-1"));
    EXPECT_EQ(Row(QStringLiteral("SELECT RashodZima FROM kotel_info WHERE Id = %1").arg(Id())).toDouble(), 0.0);
}

// The rules: level 1 of the technical rule makes its edits read-only and grey (the boiler
// equipment's resistance stays editable) and takes the address buttons away; level 0 of the pump
// rule takes the pump group's button away, level 1 of the boilers' rule their buttons.
TEST_F(IstKotelPassportTest, TheRulesGovernTheEditsTheAddressAndTheButtons)
{
    SetRule(QStringLiteral("Kot_Dat_Tehn"), 1);
    SetRule(QStringLiteral("Kot_Dat_Nas"), 0);
    SetRule(QStringLiteral("Kot_Dat_Kotlu"), 1);
    OnKotel = [&](TPassportForm& f) {
        for (const char* name : {"NameEdit", "DBEdit1", "DBEdit29", "DBEdit24", "DBEdit18"}) {
            SCOPED_TRACE(name);
            auto* e = f.Edit(QString::fromLatin1(name));
            ASSERT_TRUE(e);
            EXPECT_TRUE(e->isReadOnly());
            EXPECT_TRUE(TPassportForm::IsGrey(e));
        }
        EXPECT_FALSE(f.Edit(QStringLiteral("DBEdit2"))->isReadOnly());
        EXPECT_FALSE(f.Control(QStringLiteral("AddressBtn"))->isEnabled());
        EXPECT_FALSE(f.Control(QStringLiteral("DelAddressSB"))->isEnabled());
        EXPECT_TRUE(f.findChild<TSourceNetworksGroup*>()->PumpGroupBtn()->isHidden());
        for (const char* name : {"NewKotBtn", "SpeedButton1", "DelKotBtn"})
            EXPECT_FALSE(f.Control(QString::fromLatin1(name))->isEnabled()) << name;
        EXPECT_TRUE(f.Edit(QStringLiteral("DBEdit36"))->isReadOnly());
        EXPECT_TRUE(f.Control(QStringLiteral("KotelNumberCBox"))->isHidden());
    };
    OpenPassport();
    SetRule(QStringLiteral("Kot_Dat_Nas"), 2);
    OnKotel = [&](TPassportForm& f) { EXPECT_FALSE(f.findChild<TSourceNetworksGroup*>()->PumpGroupBtn()->isHidden()); };
    OpenPassport();
}

// The boilers: the empty row is not edited; a new boiler is written by its dialog and shown, a
// cancelled new one deleted again, a refused one reported with the dialog kept open; a boiler is
// edited and deleted, each change at once on the server.
TEST_F(IstKotelPassportTest, BoilersAreAddedCancelledEditedAndDeletedThroughTheirDialog)
{
    std::function<void(TEditKotelForm&)> onBoiler;
    OnDialog = [&](QDialog& d) {
        auto* w = qobject_cast<TEditKotelForm*>(&d);
        if (!w)
            return false;
        onBoiler(*w);
        return true;
    };
    OnKotel = [&](TPassportForm& f) {
        Page(f, kBoilersPage);
        QTableWidget& g = Grid(f);
        EXPECT_EQ(g.rowCount(), 1);
        EXPECT_EQ(g.columnCount(), 8);
        EXPECT_TRUE(g.isColumnHidden(7));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("SpeedButton1"))));
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Извините, пустая строка не редактируется...")}));
        Boxes.clear();

        onBoiler = [&](TEditKotelForm& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Котел - Новый"));
            EXPECT_EQ(Boilers(), 1) << "the server made the record for the dialog";
            EXPECT_TRUE(
                ui_test::TypeInto(ui_test::FindWidget(&w, QStringLiteral("Марка")), QStringLiteral("КВ-ГМ-10")));
            EXPECT_TRUE(
                ui_test::TypeInto(ui_test::FindWidget(&w, QStringLiteral("Станционный №")), QStringLiteral("1")));
            w.TipCBox->setCurrentIndex(1);
            ui_test::SaveArtefact(ui_test::Picture(&w), QStringLiteral("kotel-boiler.png"));
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&w, QStringLiteral("Готово"))));
        };
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Новый"))));
        ASSERT_EQ(g.rowCount(), 1);
        EXPECT_EQ(g.item(0, 1)->text(), QStringLiteral("КВ-ГМ-10"));
        EXPECT_EQ(g.item(0, 2)->text(), QStringLiteral("водогрейный"));

        // Cancelled, and refused then cancelled: the record made for the dialog goes again.
        for (bool refuse : {false, true}) {
            SCOPED_TRACE(refuse);
            onBoiler = [&](TEditKotelForm& w) {
                EXPECT_EQ(Boilers(), 2);
                EXPECT_TRUE(
                    ui_test::TypeInto(w.findChild<QLineEdit*>(QStringLiteral("DBEdit46")), QStringLiteral("ДЕ")));
                if (refuse) {
                    fServer.Hook(QStringLiteral("Test_RefuseApply"), {QStringLiteral("dspSpisok"), 1});
                    EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&w, QStringLiteral("Готово"))));
                    EXPECT_EQ(Boxes, QStringList({QStringLiteral("Проблемы с записью данных по котлу!")}));
                    EXPECT_EQ(w.result(), 0) << "the dialog stays open";
                }
                QTest::keyClick(&w, Qt::Key_Escape);
            };
            Boxes.clear();
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Новый"))));
            EXPECT_EQ(Boilers(), 1);
            EXPECT_EQ(g.rowCount(), 1);
        }

        onBoiler = [&](TEditKotelForm& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Котел - Редактирование"));
            EXPECT_EQ(w.TipCBox->currentIndex(), 1);
            EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("DBEdit46"))->text(), QStringLiteral("КВ-ГМ-10"));
            EXPECT_TRUE(
                ui_test::TypeInto(w.findChild<QLineEdit*>(QStringLiteral("DBEdit46")), QStringLiteral("КВ-ГМ-20")));
            w.TipCBox->setCurrentIndex(2);
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&w, QStringLiteral("Готово"))));
        };
        g.setCurrentCell(0, 0);
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("SpeedButton1"))));
        EXPECT_EQ(g.item(0, 1)->text(), QStringLiteral("КВ-ГМ-20"));
        EXPECT_EQ(g.item(0, 2)->text(), QStringLiteral("паровой"));
        ui_test::SaveArtefact(ui_test::Picture(&f), QStringLiteral("kotel-boilers.png"));

        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Удалить"))));
        EXPECT_EQ(Boilers(), 0);
        EXPECT_EQ(g.rowCount(), 1);
        EXPECT_FALSE(g.item(0, 1));
    };
    OpenPassport();
}

// The boiler grid is read at every level of the boilers' rule and in a read-only session; a
// double click on a boiler opens its dialog only where "Редактировать" may.
TEST_F(IstKotelPassportTest, ADoubleClickOnABoilerEditsItOnlyWhereTheRuleLets)
{
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("INSERT INTO kotel_boilers (IdIstok, Marka) VALUES (%1, 'КВ-ГМ-10')").arg(Id())));
    const struct
    {
        const char* Name;
        int Rule;
        bool ReadOnly;
    } cases[] = {{"rule at 1", 1, false}, {"read-only session", 2, true}, {"full", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetRule(QStringLiteral("Kot_Dat_Kotlu"), c.Rule);
        ReadOnlyMode = c.ReadOnly;
        int dialogs = 0;
        OnDialog = [&](QDialog& d) {
            if (!qobject_cast<TEditKotelForm*>(&d))
                return false;
            ++dialogs;
            QTest::keyClick(&d, Qt::Key_Escape);
            return true;
        };
        OnKotel = [&](TPassportForm& f) {
            ASSERT_TRUE(ui_test::ClickTab(&f, kBoilersPage));
            QTableWidget& g = Grid(f);
            ASSERT_TRUE(g.item(0, 1));
            EXPECT_EQ(g.item(0, 1)->text(), QStringLiteral("КВ-ГМ-10"));
            EXPECT_TRUE(ui_test::DoubleClickCell(&g, 0, 1));
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        OpenPassport();
        ReadOnlyMode = false;
        EXPECT_EQ(dialogs, c.Rule == 2 && !c.ReadOnly ? 1 : 0);
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    }
}

// The pump group opens from "Насосн. группа" on a ticked network, builds its chart at once,
// refuses a pump count outside 1 to 255, states the washer and writes its values on OK.
TEST_F(IstKotelPassportTest, ThePumpGroupBuildsItsChartAndWritesOnOk)
{
    GivePumpGroup();
    bool shown = false;
    OnDialog = [&](QDialog& d) {
        auto* w = qobject_cast<TIstNasosForm*>(&d);
        if (!w)
            return false;
        shown = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Насосная группа"));
        EXPECT_EQ(w->IdIstok, Id());
        EXPECT_EQ(w->IdNetwork, passport_test::kNetwork);
        EXPECT_EQ(w->DBEdit8->text(), QStringLiteral("2"));
        EXPECT_EQ(w->SposCBox->currentText(), QStringLiteral("ПАР"));
        EXPECT_TRUE(Boxes.isEmpty());
        const TChart& chart = w->Chart1->Chart();
        EXPECT_EQ(chart.SeriesCount(), 7);
        EXPECT_FALSE(chart.Series(kPumpCurve).Points.isEmpty());
        EXPECT_FALSE(chart.Series(kNetworkCurve).Points.isEmpty());
        EXPECT_DOUBLE_EQ(w->DesignPoint().NaporNasos, 68.75);

        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(w, QStringLiteral("Центральная шайба"))));
        EXPECT_EQ(Boxes.size(), 1);
        EXPECT_TRUE(Boxes.value(0).contains(QStringLiteral("Диаметр дроссельной шайбы: "))) << S(Boxes.value(0));
        Boxes.clear();

        // Unticking the network's mark hides only that mark.
        EXPECT_TRUE(ui_test::Click(w->NetCBox));
        EXPECT_FALSE(chart.Series(kNetworkPoint).Marks);
        EXPECT_TRUE(chart.Series(kPumpPoint).Marks);
        EXPECT_TRUE(ui_test::Click(w->NetCBox));
        // Qt Charts lays a rebuilt chart out through posted layout requests.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        ui_test::SaveArtefact(ui_test::Picture(w), QStringLiteral("kotel-pump-group.png"));
        // The axes' labels and titles as Qt Charts lays them out: whole, in the locale's notation.
        const QStringList texts = ui_test::ShownTexts(*w->Chart1);
        EXPECT_TRUE(texts.contains(chart.Left.Title)) << S(texts.join(QLatin1Char('|')));
        // Both axes label their ticks (a format Qt Charts does not take leaves them empty).
        static const QRegularExpression number(QStringLiteral("^-?\\d+([.,]\\d+)?$"));
        EXPECT_GE(texts.filter(number).size(), 8) << S(texts.join(QLatin1Char('|')));
        EXPECT_TRUE(ui_test::CutCaptions(*w->Chart1).isEmpty()) << S(ui_test::CutCaptions(*w->Chart1).join('\n'));
        EXPECT_TRUE(ui_test::NumbersWithOtherSeparator(texts).isEmpty()) << S(texts.join(QLatin1Char('|')));
        EXPECT_TRUE(ui_test::RawNumbers(texts).isEmpty()) << S(texts.join(QLatin1Char('|')));

        // No pumps in parallel: the chart cannot be built.
        EXPECT_TRUE(ui_test::TypeInto(w->DBEdit8, QStringLiteral("0")));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(w, QStringLiteral("CalcBtn"))));
        EXPECT_EQ(Boxes, QStringList({kPumpChartFailed}));
        Boxes.clear();
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(w, QStringLiteral("Готово"))));
        EXPECT_EQ(Boxes, QStringList({kPumpCountRefused}));
        EXPECT_EQ(w->result(), 0);
        Boxes.clear();
        EXPECT_TRUE(ui_test::TypeInto(w->DBEdit8, QStringLiteral("3")));
        w->SposCBox->setCurrentIndex(1);
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(w, QStringLiteral("Готово"))));
        EXPECT_EQ(w->result(), mrYes);
        return true;
    };
    OnKotel = [&](TPassportForm& f) {
        PickNetwork(f);
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Насосн. группа"))));
    };
    OpenPassport();
    EXPECT_TRUE(shown) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(Row(QStringLiteral("SELECT Kol || '/' || Schem FROM istok_pumps WHERE IdIstok = %1").arg(Id())),
        QStringLiteral("3/1"));
}

// Without the pump rule's full access the pump group's values are not written: the server
// refuses and the window says so, and closes all the same.
TEST_F(IstKotelPassportTest, APumpGroupWriteWithoutTheRuleIsRefusedAndReported)
{
    GivePumpGroup();
    OnDialog = [&](QDialog& d) {
        auto* w = qobject_cast<TIstNasosForm*>(&d);
        if (!w)
            return false;
        EXPECT_TRUE(ui_test::TypeInto(w->DBEdit14, QStringLiteral("К-100")));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(w, QStringLiteral("Готово"))));
        EXPECT_EQ(w->result(), mrYes);
        return true;
    };
    OnKotel = [&](TPassportForm& f) {
        PickNetwork(f);
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&f, QStringLiteral("Насосн. группа"))));
    };
    // The server holds a lower level than the client loaded: its refusal is what the user sees.
    fServer.SetAccess(passport_test::kRole, QStringLiteral("Kot_Dat_Nas"), 1);
    OpenPassport();
    EXPECT_EQ(Boxes, QStringList({kPumpGroupRefused}));
    EXPECT_EQ(
        Row(QStringLiteral("SELECT Marki FROM istok_pumps WHERE IdIstok = %1").arg(Id())), QStringLiteral("СЭ-500-70"));
}
