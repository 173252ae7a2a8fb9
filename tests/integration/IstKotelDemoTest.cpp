// The boiler house passport in the whole client on the demo town: an information click on the
// demo's boiler house opens it with its demo data, each page pictured, and its pump group window
// draws the demo's chart.

#include "DemoClientFixture.h"
#include "UserActions.h"

#include "passports/consumers/IstNasosForm.h"
#include "passports/engine/PassportForm.h"
#include "platform/chart/QtChartView.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/SchemObject.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

namespace {

constexpr int kHeating = 1;

// The first boiler house of the opening contour, shown in the scheme window on the heat network
// with the information mode on; nullptr when there is none.
TSchemObject* BoilerHouseInView(TMainCForm* f)
{
    f->InfoObjMode->trigger();
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(kHeating));
    f->NetworksCBChange();
    for (int i = 0; i < SchemArrayLength(obKotel); ++i) {
        TSchemObject* o = SchemArrayObjectAt(obKotel, i);
        if (o && o->Id() > 0 && o->IdKontur() == ActiveKontur.Id)
            return SchemForm->ShowObject(o->Id(), obKotel) == o->Id() ? o : nullptr;
    }
    return nullptr;
}

} // namespace

using IstKotelDemoTest = TDemoClientTest;

TEST_F(IstKotelDemoTest, AnInformationClickOpensTheBoilerHouseWithItsBoilersAndPumpGroup)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TSchemObject* o = BoilerHouseInView(f);
    ASSERT_NE(o, nullptr) << "the opening contour holds a boiler house";
    const QPoint at = CentreOf(o);

    QString opened;
    int boilers = -1;
    QString scheme;
    qsizetype pumpPoints = 0;
    fClient.Boxes.Texts.clear();
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (auto* pumps = qobject_cast<TIstNasosForm*>(&d)) {
            pumpPoints = pumps->Chart1->Chart().Series(kPumpCurve).Points.size();
            ui_test::SaveArtefact(ui_test::Picture(pumps), QStringLiteral("demo-kotel-pump-group.png"));
            ui_test::Click(ui_test::FindButton(pumps, QStringLiteral("Отмена")));
            return;
        }
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        opened = form->objectName();
        scheme = form->findChild<QComboBox*>(QStringLiteral("SchemsCBox"))->currentText();
        auto* tabs = form->findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            ui_test::SaveArtefact(ui_test::Picture(form), QStringLiteral("demo-kotel-page-%1.png").arg(i));
        }
        boilers = form->findChild<QTableWidget*>(QStringLiteral("SGrid1"))->rowCount();
        tabs->setCurrentIndex(0);
        auto* list = form->findChild<QListWidget*>(QStringLiteral("NetworksCheckLB"));
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == kHeating)
                list->setCurrentRow(i);
        ui_test::Click(ui_test::FindButton(form, QStringLiteral("Насосн. группа")));
        QTest::keyClick(form, Qt::Key_Escape);
    };
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(opened.toStdString(), "TIstKotelDatForm");
    EXPECT_EQ(boilers, 3);
    EXPECT_EQ(scheme, QStringLiteral("Котельная №1 - основная схема"));
    EXPECT_GT(pumpPoints, 100);
    EXPECT_EQ(fClient.Boxes.Texts, QStringList({QStringLiteral("Котельная"), QStringLiteral("Насосная группа")}))
        << fClient.Boxes.Texts.join(QLatin1Char('|')).toStdString();
}

// The head and flow characteristics of the boiler house's heat network, opened from its passport
// ("Источник для сетей", "Редактировать") and closed with "Готово" with nothing touched, leave the
// kind of network as it was: the demo's record has a kind of the list, which the window shows.
TEST_F(IstKotelDemoTest, TheHeadsAndFlowsClosedUntouchedKeepTheKindOfNetwork)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    TSchemObject* o = BoilerHouseInView(f);
    ASSERT_NE(o, nullptr);
    const QString state = QStringLiteral("SELECT r.TipSetei, COALESCE(d.Cap, '') FROM istok_networks r LEFT JOIN "
                                         "directories d ON d.Kind = 'TipSetei' AND d.Id = r.TipSetei WHERE "
                                         "r.IdIstok = %1 AND r.IdNetwork = %2")
                              .arg(o->Id())
                              .arg(kHeating);
    const QStringList before = fServer.SqlRows(state);
    ASSERT_EQ(before.size(), 1);
    EXPECT_FALSE(before[0].section(QLatin1Char('|'), 1).isEmpty())
        << "the boiler house's heat network has a kind of the list";
    QString shown;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        if (d.objectName() == QLatin1String("NapornRashodForm")) {
            shown = d.findChild<QComboBox*>(QStringLiteral("TipSeteiCB"))->currentText();
            ui_test::Click(ui_test::FindButton(&d, QStringLiteral("Готово")));
            return;
        }
        auto* form = qobject_cast<TPassportForm*>(&d);
        if (!form)
            return;
        auto* list = form->findChild<QListWidget*>(QStringLiteral("NetworksCheckLB"));
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toInt() == kHeating)
                list->setCurrentRow(i);
        // "Редактировать" of the group "Источник для сетей" (the boilers' page has one of its own).
        ui_test::Click(ui_test::FindButton(
            form->findChild<QWidget*>(QStringLiteral("NetworksGB")), QStringLiteral("Редактировать")));
        ui_test::Click(ui_test::FindButton(form, QStringLiteral("Отмена")));
    };
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(o));
    fClient.Boxes.OnModal = nullptr;
    EXPECT_EQ(shown, before[0].section(QLatin1Char('|'), 1));
    EXPECT_EQ(fServer.SqlRows(state), before);
}
