// The heat losses with flows as the user runs them from the main window's command on the demo
// town: the window's results tree with its balances, the figures checked against what devserver
// holds for the source's pipes, the sources tree's inputs, and both spreadsheets written to real
// files and read back by other readers.

#include "DemoClientFixture.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "losses/LossesCalls.h"
#include "losses/TeploRaschetForm.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

#include <cmath>
#include <numbers>

using namespace ui_test;

namespace {

constexpr int kHeat = 1;

// The file of a picture of the window, marked when it is taken on a real X server.
QString PictureName(const QString& page)
{
    return QStringLiteral("teplo-raschet-") + page +
        (QGuiApplication::platformName() == QLatin1String("xcb") ? QStringLiteral("-xvfb.png")
                                                                 : QStringLiteral(".png"));
}

class HeatFlowLossesTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fSettings = ParamSet;
    }
    // The user's settings the run reads, once the client has read its own.
    static void Settings()
    {
        ParamSet.Tables.ZTeplPoteri = 3;
        ParamSet.Tables.ZObem = 3;
        ParamSet.Tables.EdIzm = 0;
        ParamSet.TeploPoteri.TempZap = 45;
        ParamSet.TeploPoteri.TempIsp = 60;
        ParamSet.TeploPoteri.DolMasRash = 0.5;
        ParamSet.RasPoteri.TPNullRash = false;
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TTeploRaschetForm*>(w))
                delete w;
        TDemoClientTest::TearDown();
        ParamSet = fSettings;
    }

    TMainCForm* OpenDemo()
    {
        TMainCForm* f = ShowHeatingSource();
        EXPECT_GT(ActiveIstok.Id, 0);
        Settings();
        return f;
    }

    // The windows the command opened, the newest last.
    static QList<TTeploRaschetForm*> Windows()
    {
        QList<TTeploRaschetForm*> r;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<TTeploRaschetForm*>(w); t && t->isVisible())
                r.append(t);
        return r;
    }

    TTeploRaschetForm* Command(TMainCForm* f)
    {
        const QList<TTeploRaschetForm*> before = Windows();
        QAction* command = f->Action(QStringLiteral("acTeploPoteriRaschet"));
        EXPECT_TRUE(command && command->isEnabled());
        if (!command || !Trigger(command))
            return nullptr;
        for (TTeploRaschetForm* w : Windows())
            if (!before.contains(w))
                return w;
        return nullptr;
    }

    // The values of the node of the results tree under parent (nullptr: top level) by caption.
    static const TItemNode* Node(const TTeploRaschetForm& w, QTreeWidgetItem* item)
    {
        return item ? &w.Nodes[size_t(item->data(0, Qt::UserRole).toInt())] : nullptr;
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& caption)
    {
        for (int i = 0; parent && i < parent->childCount(); ++i)
            if (parent->child(i)->text(0).startsWith(caption))
                return parent->child(i);
        return nullptr;
    }

    // The sections' losses by month of the network as a session that stores them has them: the
    // server's losses at the year's means computed over the connection, read back from the
    // store and spread over the months.
    TNetworkParams StoredSectionMonths(TSocketConnection& c, const TTeploRaschetForm& w, int source) const
    {
        TNetworkParams check = w.aIstoks.value(0).Networks.value(0);
        LossesCalls::TTeploPoteriArgs a = LossesCalls::UserLossArgs(1);
        a.Source = source;
        a.Network = kHeat;
        a.TempVozdPomezh = w.TempPomesch;
        a.TempVozdPodval = w.TempPodval;
        const TPeriodRec& y = check.Periods.last();
        EXPECT_EQ(LossesCalls::CalcUchTeploPoteriAt(c, a, y.TempVozd, y.TempGrunt, y.tHol, y.tempP, y.tempO), 0);
        TeploRaschet::TUchSums sums;
        for (const QString& row : fServer.SqlRows(QStringLiteral(
                 "SELECT CASE WHEN e.UTip > 0 THEN e.UTip ELSE COALESCE(e.Tip, 0) END, "
                 "h.KoefNormP * h.NormP, h.KoefNormO * h.NormO FROM pipe_heat_losses h "
                 "LEFT JOIN element_classes e ON e.IdElem = h.IdElem WHERE h.IdIstok = %1 AND h.IdNetwork = %2")
                                                      .arg(source)
                                                      .arg(kHeat))) {
            const QStringList v = row.split(QLatin1Char('|'));
            sums.Add(v.value(0).toInt(), v.value(1).toDouble(), v.value(2).toDouble());
        }
        EXPECT_TRUE(TeploRaschet::CalcUchMonths(check, sums, {}, w.TempPodval, w.TempPomesch));
        return check;
    }

    TParamSet fSettings;
};

TEST_F(HeatFlowLossesTest, TheRunOnTheDemoTownBalancesAndWritesBothSpreadsheets)
{
    TMainCForm* f = OpenDemo();
    ASSERT_NE(f, nullptr);
    TTeploRaschetForm* w = Command(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Тепловые потери"));
    EXPECT_EQ(w->TempZapSrEdit->text(), QStringLiteral("45"));
    EXPECT_EQ(w->TempIspSrEdit->text(), QStringLiteral("60"));
    EXPECT_FALSE(w->PrinCB->isEnabled());
    EXPECT_GT(w->PrinCB->count(), 0) << "the owners are read when the window shows";
    w->PageControl->setCurrentIndex(1);
    EXPECT_TRUE(w->NoResultsLab->isVisible());
    EXPECT_EQ(w->NoResultsLab->text(), QStringLiteral("Нет результатов расчета"));
    EXPECT_FALSE(w->OtchetGB->isVisible());
    w->PageControl->setCurrentIndex(0);

    // A filling temperature that is not a number: refused before anything is asked.
    ASSERT_TRUE(TypeInto(w->TempZapSrEdit, QStringLiteral("сорок")));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Расчет"))));
    EXPECT_EQ(fClient.Boxes.Texts.value(fClient.Boxes.Texts.size() - 1),
        QStringLiteral("Некорректно указаны температуры на заполнение и испытание!"));
    EXPECT_EQ(w->IstoksTV->topLevelItemCount(), 0);
    ASSERT_TRUE(TypeInto(w->TempZapSrEdit, QStringLiteral("45")));

    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Расчет"))));
    const QString log = w->InfoMemo->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("]Получение списка источников"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("]Начало расчета источника: ") + ActiveIstok.Caption));
    EXPECT_TRUE(log.contains(QStringLiteral("Вывод результатов расчета по всем источникам!")));
    EXPECT_FALSE(log.contains(QStringLiteral("Ошибка"))) << log.toStdString();
    EXPECT_EQ(w->PageControl->currentIndex(), 1);
    EXPECT_FALSE(w->NoResultsLab->isVisible());
    EXPECT_TRUE(w->OtchetGB->isVisible());
    SaveArtefact(Picture(w), PictureName(QStringLiteral("results")));

    // Thirteen periods: the twelve months and the year.
    ASSERT_EQ(w->PeriodsCaps.size(), 13);
    EXPECT_EQ(w->PeriodsCaps.first(), QStringLiteral("Январь"));
    EXPECT_EQ(w->PeriodsCaps.last(), QStringLiteral("Среднегодовое"));
    EXPECT_EQ(w->PoteriVST->headerItem()->text(1), QStringLiteral("Январь"));

    ASSERT_EQ(w->PoteriVST->topLevelItemCount(), 2);
    QTreeWidgetItem* src = w->PoteriVST->topLevelItem(0);
    QTreeWidgetItem* total = w->PoteriVST->topLevelItem(1);
    EXPECT_EQ(src->text(0), ActiveIstok.Caption);
    EXPECT_EQ(total->text(0), QStringLiteral("Суммарный итог"));
    QTreeWidgetItem* net = Child(src, QStringLiteral("Отопление"));
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(net->childCount(), 14);
    EXPECT_EQ(net->child(12)->text(0), QStringLiteral("Потери тепла на участках, МКал"));
    EXPECT_EQ(net->child(0)->text(1), QStringLiteral("744"));

    // The balances: per month the total is the sum of its parts, the network's and the source's
    // nodes carry it, the year is the sum of the months, the grand total that of the sources.
    const TItemNode& n14 = *Node(*w, net->child(13));
    for (int c = 0; c < 13; ++c) {
        double parts = 0;
        for (int r = 8; r < 13; ++r)
            parts += Node(*w, net->child(r))->Values[c];
        EXPECT_NEAR(n14.Values[c], parts, 1e-6) << c;
        EXPECT_NEAR(Node(*w, src)->Values[c], n14.Values[c], 1e-6) << c;
        EXPECT_NEAR(Node(*w, total)->Values[c], Node(*w, src)->Values[c], 1e-6) << c;
    }
    double year = 0;
    for (int c = 0; c < 12; ++c)
        year += n14.Values[c];
    EXPECT_NEAR(n14.Values[12], year, 1e-6);

    // Against devserver's figures: the pipe volume of the pipes it computed losses for.
    ASSERT_EQ(w->aIstoks.size(), 1);
    ASSERT_FALSE(w->aIstoks[0].Networks.isEmpty());
    const TNetworkParams& np = w->aIstoks[0].Networks[0];
    double volume = 0;
    for (const QString& row : fServer.SqlRows(QStringLiteral(
             "SELECT CASE WHEN s.DiamV_P > 0 THEN s.DiamV_P ELSE s.DiamU_P END, s.DlinaP, "
             "CASE WHEN s.DiamV_O > 0 THEN s.DiamV_O WHEN s.DiamU_O > 0 THEN s.DiamU_O WHEN s.DiamV_P > 0 "
             "THEN s.DiamV_P ELSE s.DiamU_P END, CASE WHEN s.DlinaO > 0 THEN s.DlinaO ELSE s.DlinaP END "
             "FROM pipe_heat_losses h JOIN section_params s ON s.IdSection = h.IdElem "
             "WHERE h.IdIstok = %1 AND h.IdNetwork = %2")
                                                  .arg(ActiveIstok.Id)
                                                  .arg(kHeat))) {
        const QStringList v = row.split(QLatin1Char('|'));
        ASSERT_EQ(v.size(), 4);
        const auto area = [](double d) { return std::numbers::pi * d * d / 4e6; };
        volume += area(v[0].toDouble()) * v[1].toDouble() + area(v[2].toDouble()) * v[3].toDouble();
    }
    EXPECT_GT(volume, 1);
    EXPECT_NEAR(np.Volume.Vug, volume, volume * 1e-9) << "a boiler house's pipes work all year";
    EXPECT_EQ(np.Volume.Vul, 0);
    EXPECT_GT(np.Volume.Vs, 0) << "the consumers' systems hold water";
    // The filling water, half a volume and more, in September.
    EXPECT_NEAR(Node(*w, net->child(3))->Values[8], 1.5 * np.Volume.Votop, 1e-6);
    // The leakage: 0.25 % an hour of the heating volume over the heating hours and of the summer
    // volume over the others, shared out by hours: January's 744.
    double heating = 0, summer = 0;
    for (int k = 0; k + 1 < np.Periods.size(); ++k)
        (np.Periods[k].IsOtop ? heating : summer) += np.Periods[k].KolChasov;
    EXPECT_EQ(heating + summer, np.Periods.last().KolChasov);
    EXPECT_NEAR(Node(*w, net->child(5))->Values[0],
        744 * 0.0025 * (heating * np.Volume.Votop + summer * np.Volume.Vnootop) / (heating + summer), 1e-6);

    // The sections' losses of January from what devserver stores for the year's temperatures.
    const TNetworkParams check = StoredSectionMonths(*Dm->SConnection1, *w, ActiveIstok.Id);
    const double jan = Node(*w, net->child(12))->Values[0];
    EXPECT_GT(jan, 0);
    EXPECT_NEAR(jan, check.Periods[0].Quch, std::abs(jan) * 1e-9);
    // Plausible: the sections lose more in January than in July.
    EXPECT_GT(jan, Node(*w, net->child(12))->Values[6]);

    // The sources tree: the network's inputs, "-" on the source.
    w->PageControl->setCurrentIndex(0);
    ASSERT_EQ(w->IstoksTV->topLevelItemCount(), 1);
    QTreeWidgetItem* istNode = w->IstoksTV->topLevelItem(0);
    ASSERT_GT(istNode->childCount(), 0);
    const auto clickNode = [&](QTreeWidgetItem* item) {
        QTest::mouseClick(w->IstoksTV->viewport(), Qt::LeftButton, {}, w->IstoksTV->visualItemRect(item).center());
    };
    clickNode(istNode->child(0));
    EXPECT_EQ(w->GrafikEdit->text(), np.Grafik);
    EXPECT_TRUE(np.Grafik.contains(QLatin1Char('/')));
    EXPECT_EQ(w->TipSeteiEdit->text(), QStringLiteral("Магистральные"));
    EXPECT_EQ(w->InterLab->isVisible(), np.TempRezhim.Inter);
    EXPECT_GT(w->TPEdit->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 60);
    SaveArtefact(Picture(w), PictureName(QStringLiteral("params")));
    clickNode(istNode);
    EXPECT_EQ(w->GrafikEdit->text(), QStringLiteral("-"));
    // The arrow key down to the network shows its parameters again.
    QTest::keyClick(w->IstoksTV, Qt::Key_Down);
    EXPECT_EQ(w->IstoksTV->currentItem(), istNode->child(0));
    EXPECT_EQ(w->GrafikEdit->text(), np.Grafik);

    // The tree export read back: the header of periods, the rows in tree order with their texts.
    QTemporaryDir dir;
    w->PageControl->setCurrentIndex(1);
    const QString path = dir.filePath(QStringLiteral("poteri.xlsx"));
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Экспорт"))));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(w->isMinimized());
    if (const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"))) {
        ASSERT_TRUE(sheet->Error.isEmpty()) << sheet->Error.toStdString();
        EXPECT_EQ(sheet->Cell(0, 1).value(QStringLiteral("v")).toString(), QStringLiteral("Январь"));
        EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("v")).toString(), ActiveIstok.Caption);
        EXPECT_TRUE(sheet->Cell(1, 0).value(QStringLiteral("bold")).toBool());
        EXPECT_NEAR(sheet->Cell(1, 13).value(QStringLiteral("v")).toDouble(), Node(*w, src)->Values[12], 0.001);
        // Source, network, 14 rows; the network's row 13 is its sections' losses.
        EXPECT_EQ(sheet->Cell(15, 0).value(QStringLiteral("v")).toString(), net->child(12)->text(0));
        EXPECT_NEAR(sheet->Cell(15, 1).value(QStringLiteral("v")).toDouble(), jan, 0.001);
    }

    // The monthly report for January, a name without extension written as .xls.
    w->MonthCBox->setCurrentIndex(0);
    const QString report = dir.filePath(QStringLiteral("otchet"));
    fClient.Boxes.Script.push_back(TDialogAnswer::File(report));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Отчет"))));
    ASSERT_TRUE(QFile::exists(report + QStringLiteral(".xls")));
    if (const std::optional<TReadSheet> sheet = ReadSheetExternally(report + QStringLiteral(".xls"), "xls")) {
        ASSERT_TRUE(sheet->Error.isEmpty()) << sheet->Error.toStdString();
        const auto text = [&](int r, int c) {
            return sheet->Cell(r, c).value(QStringLiteral("v")).toVariant().toString();
        };
        const auto num = [&](int r, int c) { return sheet->Cell(r, c).value(QStringLiteral("v")).toDouble(); };
        EXPECT_EQ(text(0, 0), QStringLiteral("ОАО \"ЗЕЛК\""));
        EXPECT_EQ(text(2, 0), QStringLiteral("источник теплоснабжения ") + ActiveIstok.Caption);
        EXPECT_EQ(text(3, 0), QStringLiteral("нормативные потери в Январь"));
        EXPECT_EQ(text(4, 1), QStringLiteral("Отопление"));
        EXPECT_EQ(text(6, 0), QStringLiteral("Магистральные"));
        EXPECT_EQ(text(7, 0), ActiveIstok.Caption);
        EXPECT_NEAR(num(7, 1), n14.Values[0], 0.001);
        EXPECT_NEAR(num(7, 2), Node(*w, net->child(5))->Values[0], 0.001);
        EXPECT_EQ(text(8, 0), QStringLiteral("Всего:"));
        EXPECT_EQ(text(9, 0), QStringLiteral("Разводящие"));
        EXPECT_EQ(text(10, 0), QStringLiteral("Всего:"));
        EXPECT_EQ(text(11, 0), QStringLiteral("Суммарные потери:"));
    }

    // Every use of the command opens a window of its own.
    TTeploRaschetForm* second = Command(f);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, w);
    EXPECT_EQ(second->IstoksTV->topLevelItemCount(), 0);
}

// A network with two purposes at the source: each purpose's node shows the network's balances,
// while the source and the grand total count the network once.
TEST_F(HeatFlowLossesTest, ANetworkOfTwoPurposesIsBalancedUnderEachAndCountedOnce)
{
    TMainCForm* f = OpenDemo();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO istok_purposes (IdIstok, IdNetwork, BaseNazn) VALUES "
                                           "(%1, %2, 0), (%1, %2, 1)")
                                .arg(ActiveIstok.Id)
                                .arg(kHeat)));
    TTeploRaschetForm* w = Command(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Расчет"))));
    ASSERT_EQ(w->PoteriVST->topLevelItemCount(), 2);
    QTreeWidgetItem* src = w->PoteriVST->topLevelItem(0);
    QTreeWidgetItem* total = w->PoteriVST->topLevelItem(1);
    QList<QTreeWidgetItem*> nets;
    for (int i = 0; i < src->childCount(); ++i)
        if (src->child(i)->text(0).startsWith(QStringLiteral("Отопление")))
            nets.append(src->child(i));
    ASSERT_EQ(nets.size(), 2);
    ASSERT_EQ(nets[0]->childCount(), 14);
    ASSERT_EQ(nets[1]->childCount(), 14);
    const TItemNode& first = *Node(*w, nets[0]->child(13));
    const double firstSections = Node(*w, nets[0]->child(12))->Values[0];
    EXPECT_GT(firstSections, 0);
    EXPECT_NEAR(Node(*w, nets[1]->child(12))->Values[0], firstSections, std::abs(firstSections) * 1e-9)
        << "both purposes list the same sections";
    for (int c = 0; c < 13; ++c) {
        EXPECT_GT(Node(*w, nets[1]->child(13))->Values[c], 0) << c;
        EXPECT_NEAR(Node(*w, nets[0])->Values[c], first.Values[c], 1e-6) << c;
        EXPECT_NEAR(Node(*w, src)->Values[c], first.Values[c], 1e-6) << c;
        EXPECT_NEAR(Node(*w, total)->Values[c], first.Values[c], 1e-6) << c;
    }
}

// A boiler house of our own worked by hand: three pipes in a row through a chamber and a pressure
// regulator to a house of 500 Mcal/h of dependent heating; two filling months (August and
// September) and one testing month (June) in the year's directory.
TEST_F(HeatFlowLossesTest, AHandWorkedSourceGivesItsVolumesMakeUpLeakageAndSarz)
{
    constexpr int kSource = 990001, kCham = 990002, kRegul = 990003, kHouse = 990004;
    constexpr int kPipeA = 990101, kPipeB = 990102, kPipeC = 990103;
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    Settings();
    const int model = ActiveObjectId;
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) VALUES "
                       "(%1, %8, 71, 1, 0, 0, 'Котельная проверки'), (%2, %8, 3, 1, 0, 0, 'ТК-1'), "
                       "(%3, %8, 11, 1, 0, 0, 'РД-1'), (%4, %8, 1, 1, 0, 0, 'Дом'), (%5, %8, 2, 1, %1, %2, ''), "
                       "(%6, %8, 2, 1, %2, %3, ''), (%7, %8, 2, 1, %3, %4, '');"
                       "INSERT INTO section_params (IdSection, DiamV_P, DiamV_O, DlinaP, DlinaO) VALUES "
                       "(%5, 100, 100, 100, 100), (%6, 150, 150, 200, 210), (%7, 50, 50, 50, 50);"
                       "INSERT OR REPLACE INTO element_classes (IdElem, Prin, UTip, Tip) VALUES "
                       "(%5, 0, 1, 0), (%6, 0, 0, 3), (%7, 0, 2, 0);"
                       "INSERT INTO potr_systems (IdPotr, SysType, Caption, Nagr) VALUES (%4, 1, 'Отопление', 500);"
                       "INSERT OR REPLACE INTO istok_networks (IdIstok, IdNetwork, Tnvoz, Tvvoz, Tvod_p, Tvod_o, "
                       "Tvod_vhod, TempHV) VALUES (%1, 1, -26, 18, 140, 70, 95, 5);"
                       "UPDATE norm_temp_periods SET Zapolnenie = CASE WHEN Month IN (8, 9) THEN 1 ELSE 0 END, "
                       "Ispitanie = CASE WHEN Month = 6 THEN 1 ELSE 0 END;")
            .arg(kSource)
            .arg(kCham)
            .arg(kRegul)
            .arg(kHouse)
            .arg(kPipeA)
            .arg(kPipeB)
            .arg(kPipeC)
            .arg(model)));
    ActiveIstok.Id = kSource;
    ActiveIstok.Caption = QStringLiteral("Котельная проверки");
    TTeploRaschetForm* w = Command(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Расчет"))));
    ASSERT_EQ(w->aIstoks.size(), 1);
    ASSERT_EQ(w->aIstoks[0].Networks.size(), 1);
    const TNetworkParams& n = w->aIstoks[0].Networks[0];
    ASSERT_EQ(n.Periods.size(), 13);

    // 140/70 lies between the directory's 130 and 150: interpolated, and marked so.
    EXPECT_EQ(n.Grafik, QStringLiteral("140/70"));
    EXPECT_TRUE(n.TempRezhim.Inter);
    // Volumes: the three pipes, and 30 m3 per Gcal/h of the house's heating.
    const auto area = [](double d) { return std::numbers::pi * d * d / 4e6; };
    const double pipes = area(100) * 200 + area(150) * 410 + area(50) * 100;
    EXPECT_NEAR(n.Volume.Vug, pipes, 1e-9);
    EXPECT_NEAR(n.Volume.VZ, 15, 1e-9);
    EXPECT_NEAR(n.Volume.Votop, pipes + 15, 1e-9);
    EXPECT_NEAR(n.Volume.Vnootop, pipes, 1e-9);
    // Filling: one and a half volumes at 45 °C over the cold water of August and September.
    EXPECT_EQ(n.Nzap, 2);
    EXPECT_EQ(n.Nisp, 1);
    EXPECT_GT(w->Pz, 989);
    EXPECT_LT(w->Pz, 991);
    const double thz = (744 * 15.0 + 720 * 10.0) / 1464;
    EXPECT_NEAR(n.Qzap, 1.5 * (pipes + 15) * w->Pz * (45 - thz) * 0.001, 1e-9);
    // Testing: half a volume at 60 °C over June's 15 °C.
    EXPECT_NEAR(n.Qisp, 0.5 * (pipes + 15) * w->Pisp * (60 - 15) * 0.001, 1e-9);
    QTreeWidgetItem* net = Child(w->PoteriVST->topLevelItem(0), QStringLiteral("Отопление"));
    ASSERT_NE(net, nullptr);
    EXPECT_NEAR(Node(*w, net->child(3))->Values[7], 1.5 * (pipes + 15) / 2, 1e-9) << "August's half";
    EXPECT_NEAR(Node(*w, net->child(4))->Values[5], 0.5 * (pipes + 15), 1e-9) << "June";
    EXPECT_EQ(Node(*w, net->child(4))->Values[0], 0);
    // SARZ: the regulator's 12 m3 a year by hours; its heat at the year's supply temperature.
    const double h = n.Periods.last().KolChasov;
    EXPECT_NEAR(n.Periods[0].GSARZ, 744 * 12 / h, 1e-9);
    EXPECT_NEAR(n.Periods[0].QSARZ, 744 * n.Periods.last().tempP * 12 / h, 1e-9);
    // The leakage by hours of the seasons' volumes.
    double heating = 0;
    for (int k = 0; k < 12; ++k)
        heating += n.Periods[k].IsOtop ? n.Periods[k].KolChasov : 0;
    const double g = 0.0025 * (heating * (pipes + 15) + (h - heating) * pipes) / h;
    EXPECT_NEAR(n.Periods[0].Gut, 744 * g, 1e-9);
    // The sections lose heat in every month with water temperatures, most in the coldest.
    EXPECT_GT(n.Periods[0].Quch, n.Periods[6].Quch);
    EXPECT_GT(n.Periods[6].Quch, 0);

    // The balance the window shows: the network water lost in a month is what filling, testing,
    // leakage and the SARZ took; over the year two volumes of filling and testing, the leakage
    // of every hour and the SARZ's 12 m3.
    double monthHours = 0;
    for (int k = 0; k < 12; ++k) {
        const double hours = n.Periods[k].KolChasov;
        monthHours += hours;
        const double make = k == 5 ? 0.5 * (pipes + 15) : k == 7 || k == 8 ? 0.75 * (pipes + 15) : 0;
        EXPECT_NEAR(Node(*w, net->child(7))->Values[k], make + hours * g + hours * 12 / h, 1e-9) << k;
    }
    ASSERT_EQ(monthHours, h);
    EXPECT_NEAR(Node(*w, net->child(7))->Values[12], 2 * (pipes + 15) + h * g + 12, 1e-9);
    // The heat lost: filling, testing, leakage, SARZ and sections; the source's node and the
    // grand total carry the same.
    double leak = 0, sarz = 0, sections = 0;
    for (int k = 0; k < 12; ++k) {
        leak += n.Periods[k].Qut;
        sarz += n.Periods[k].QSARZ;
        sections += n.Periods[k].Quch;
    }
    EXPECT_NEAR(sarz, n.Periods.last().tempP * 12, 1e-9);
    const double heat = n.Qzap + n.Qisp + leak + sarz + sections;
    EXPECT_NEAR(Node(*w, net->child(13))->Values[12], heat, 1e-9);
    EXPECT_NEAR(Node(*w, w->PoteriVST->topLevelItem(0))->Values[12], heat, 1e-9);
    EXPECT_NEAR(Node(*w, w->PoteriVST->topLevelItem(1))->Values[12], heat, 1e-9);
}

// A user admitted only to read runs the losses with flows and sees them; the server computes
// the sections' losses for that session alone and the store is left as it was.
TEST_F(HeatFlowLossesTest, AReadOnlySessionRunsAndSeesTheLossesButStoresNothing)
{
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE users SET ReadOnly = 1 WHERE OsLogin = 'ivanov'")));
    const QString store = QStringLiteral(
        "SELECT IdElem || '|' || IdIstok || '|' || IdNetwork || '|' || NormP || '|' || NormO || '|' || RasP || '|' "
        "|| Tnv || '|' || UsedChasi FROM pipe_heat_losses ORDER BY IdElem, IdIstok, IdNetwork");
    const QStringList before = fServer.SqlRows(store);
    TMainCForm* f = OpenDemo();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(ReadOnlyMode);
    TTeploRaschetForm* w = Command(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Расчет"))));
    const QString log = w->InfoMemo->toPlainText();
    EXPECT_FALSE(log.contains(QStringLiteral("Ошибка"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Вывод результатов расчета по всем источникам!"))) << log.toStdString();
    QTreeWidgetItem* net = Child(w->PoteriVST->topLevelItem(0), QStringLiteral("Отопление"));
    ASSERT_NE(net, nullptr);
    const double jan = Node(*w, net->child(12))->Values[0];
    EXPECT_GT(jan, 0);
    EXPECT_EQ(fServer.SqlRows(store), before);

    // The same figures as a session that may store them gets.
    const QString role = fServer.SqlRows(QStringLiteral("SELECT RoleId FROM users WHERE OsLogin = 'ivanov'")).value(0);
    fServer.AddUser(QStringLiteral("writer"), 77, role.toInt());
    auto writer = fServer.Connect(QStringLiteral("writer"));
    ASSERT_EQ(TDevServer::Login(*writer).Result, 1);
    const TNetworkParams check = StoredSectionMonths(*writer, *w, ActiveIstok.Id);
    EXPECT_NEAR(jan, check.Periods[0].Quch, std::abs(jan) * 1e-9);
    EXPECT_NE(fServer.SqlRows(store), before) << "the writer's run is stored";
}

TEST_F(HeatFlowLossesTest, ARefusedSectionsStepIsLoggedRedAndTheNextNetworkGoesOn)
{
    TMainCForm* f = OpenDemo();
    ASSERT_NE(f, nullptr);
    // The server refuses the sections' step of the network; the rest of its balances stand.
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("CalcUchTeploPoteri")});
    TTeploRaschetForm* w = Command(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Расчет"))));
    const QString log = w->InfoMemo->toPlainText();
    EXPECT_TRUE(log.contains(ActiveIstok.Caption +
        QStringLiteral(" - Ошибка расчета тепловых потерь на участках! Слой "
                       "сетей: Отопление")))
        << log.toStdString();
    EXPECT_TRUE(w->InfoMemo->toHtml().contains(QStringLiteral("#c00000")));
    EXPECT_EQ(w->PageControl->currentIndex(), 1);
    QTreeWidgetItem* net = Child(w->PoteriVST->topLevelItem(0), QStringLiteral("Отопление"));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->child(12)->text(1), QString()) << "no section losses";
    EXPECT_NE(net->child(10)->text(1), QString()) << "the leakage is there";
}

// The run works with the year of the active group of the normative temperatures: another group
// made active gives its own periods, May in halves and its annual hours (and no water temperatures,
// which the directory keeps for the demo's first group only); with none active the run says where
// to choose one and fills no period.
TEST_F(HeatFlowLossesTest, TheRunTakesTheYearOfTheActiveGroup)
{
    TMainCForm* f = OpenDemo();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE norm_temp_groups SET IsActive = CASE Id WHEN 3 THEN 1 ELSE 0 END")));
    TTeploRaschetForm* w = Command(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Расчет"))));
    ASSERT_EQ(w->PeriodsCaps.size(), 14);
    EXPECT_EQ(w->PeriodsCaps.value(4), QStringLiteral("Май (1-15)"));
    EXPECT_EQ(w->PeriodsCaps.value(5), QStringLiteral("Май (16-31)"));
    EXPECT_EQ(w->PeriodsCaps.last(), QStringLiteral("Среднегодовое"));
    ASSERT_FALSE(w->aIstoks.isEmpty());
    ASSERT_FALSE(w->aIstoks[0].Networks.isEmpty());
    const TNetworkParams& n = w->aIstoks[0].Networks[0];
    ASSERT_EQ(n.Periods.size(), 14);
    EXPECT_EQ(n.Periods[0].Id, 201);
    EXPECT_EQ(n.Periods[0].TempVozd, -10.2);
    EXPECT_EQ(n.Periods[4].KolChasov, 360);
    EXPECT_EQ(n.Periods.last().KolChasov, 8760);
    // The directory keeps no water temperatures for this group's periods.
    EXPECT_EQ(n.Periods[4].tempP, 0);
    EXPECT_TRUE(w->InfoMemo->toPlainText().contains(
        QStringLiteral("отсутствуют данные по текущему температурному режиму для периода:Май (1-15)")));

    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE norm_temp_groups SET IsActive = 0")));
    TTeploRaschetForm* none = Command(f);
    ASSERT_NE(none, nullptr);
    const qsizetype boxes = fClient.Boxes.Texts.size();
    ASSERT_TRUE(Click(FindButton(none, QStringLiteral("Расчет"))));
    ASSERT_GT(fClient.Boxes.Texts.size(), boxes);
    EXPECT_TRUE(fClient.Boxes.Texts.value(boxes).startsWith(
        QStringLiteral("Не определены температуры теплоносителя и окружающей среды.")));
    EXPECT_TRUE(none->PeriodsCaps.isEmpty());
}

// The run's water temperatures are the directory's stored ones for the network's kind, period
// and design return: a changed value is taken as it stands, a period without rows is logged and
// left at 0, and a row of another return regime is passed over.
TEST_F(HeatFlowLossesTest, TheRunTakesTheWaterTemperaturesTheDirectoryKeeps)
{
    TMainCForm* f = OpenDemo();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "UPDATE norm_water_temps SET Temp_Pod = 111.5, Temp_Obr = 55.25 WHERE IdPurpose = 1 AND IdPeriod = 1 AND "
        "Rezhim_Pod = '150';"
        "DELETE FROM norm_water_temps WHERE IdPurpose = 1 AND IdPeriod = 2;"
        "INSERT INTO norm_water_temps (Id, IdPurpose, IdPeriod, Rezhim, IdTabPipe, Rezhim_Pod, Rezhim_Obr, Temp_Pod, "
        "Temp_Obr) VALUES (5000, 1, 3, 0, 1, '150', '60', 200, 60);")));
    const QStringList march = fServer.SqlRows(QStringLiteral(
        "SELECT Temp_Pod FROM norm_water_temps WHERE IdPurpose = 1 AND IdPeriod = 3 AND Rezhim_Pod = '150' AND "
        "Rezhim_Obr = '70'"));
    ASSERT_EQ(march.size(), 1);
    TTeploRaschetForm* w = Command(f);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Расчет"))));
    ASSERT_FALSE(w->aIstoks.isEmpty());
    ASSERT_FALSE(w->aIstoks[0].Networks.isEmpty());
    const TNetworkParams& n = w->aIstoks[0].Networks[0];
    ASSERT_EQ(n.Grafik, QStringLiteral("150/70"));
    ASSERT_EQ(n.IdTipSetei, 1);
    ASSERT_EQ(n.Periods.size(), 13);
    EXPECT_EQ(n.Periods[0].tempP, 111.5);
    EXPECT_EQ(n.Periods[0].tempO, 55.25);
    EXPECT_EQ(n.Periods[1].tempP, 0);
    EXPECT_EQ(n.Periods[1].tempO, 0);
    EXPECT_TRUE(w->InfoMemo->toPlainText().contains(
        QStringLiteral("отсутствуют данные по текущему температурному режиму для периода:Февраль")))
        << w->InfoMemo->toPlainText().toStdString();
    EXPECT_NEAR(n.Periods[2].tempP, march[0].toDouble(), 1e-9) << "the 150/60 row is not the network's";
}

// A network asked about several times is walked again as soon as its shape changes: a regulator
// laid behind the first one counts at the next request, also after the losses were stored in
// between, and no longer once its pipe is taken away.
TEST_F(HeatFlowLossesTest, ARegulatorLaidOrTakenAwayCountsAtTheNextRequest)
{
    constexpr int kSource = 990201, kRegulA = 990202, kRegulB = 990203, kPipeA = 990301, kPipeB = 990302;
    ASSERT_NE(OpenDemo(), nullptr);
    const int model = ActiveObjectId;
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) VALUES "
                       "(%1, %4, 71, 1, 0, 0, 'Котельная проверки'), (%2, %4, 11, 1, 0, 0, 'РД-1'), "
                       "(%3, %4, 11, 1, 0, 0, 'РД-2'), (%5, %4, 2, 1, %1, %2, '');"
                       "INSERT INTO section_params (IdSection, DiamV_P, DiamV_O, DlinaP, DlinaO) VALUES "
                       "(%5, 100, 100, 100, 100);"
                       "INSERT OR REPLACE INTO istok_networks (IdIstok, IdNetwork, Tnvoz, Tvvoz, Tvod_p, Tvod_o, "
                       "Tvod_vhod, TempHV) VALUES (%1, 1, -26, 18, 140, 70, 95, 5);")
            .arg(kSource)
            .arg(kRegulA)
            .arg(kRegulB)
            .arg(model)
            .arg(kPipeA)));
    const auto sarz = [&] {
        int network = 1, source = kSource;
        return Dm->SConnection1
            ->Call(QStringLiteral("SARZ"),
                {0, 0, TArg::Ref(network), TArg::Ref(source), QString(), 0, 0, QString(), 0, 50})
            .ToDouble();
    };
    EXPECT_EQ(sarz(), 12);
    EXPECT_EQ(sarz(), 12) << "asked again";
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, "
                                           "Cod) VALUES (%1, %2, 2, 1, %3, %4, '')")
                                .arg(kPipeB)
                                .arg(model)
                                .arg(kRegulA)
                                .arg(kRegulB)));
    EXPECT_EQ(sarz(), 24) << "the second regulator laid";
    LossesCalls::TTeploPoteriArgs a = LossesCalls::UserLossArgs(10);
    a.Source = kSource;
    a.Network = 1;
    LossesCalls::CalcUchTeploPoteri(*Dm->SConnection1, a);
    EXPECT_EQ(sarz(), 24) << "after the losses were stored";
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM scheme_rows WHERE Id = %1").arg(kPipeB)));
    EXPECT_EQ(sarz(), 12) << "its pipe taken away";
}

} // namespace
