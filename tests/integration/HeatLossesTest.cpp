// Heat losses in the whole client against the demo town: the calculation request as the user
// runs it from the main window's command, what the server stores for a source of our own with
// figures worked out by hand, the summary it opens with its filters, hours factor, units and
// sorting, the two spreadsheets read back by other readers, and the printed report.

#include "DemoClientFixture.h"
#include "CaptionFit.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "losses/CalcTeploPoteriForm.h"
#include "losses/SvPoteriForm.h"
#include "losses/SvPoteriOutputs.h"
#include "platform/ui/PaintedText.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

using namespace ui_test;

namespace {

constexpr int kHeat = 1;
// A boiler house of our own: three pipes in a row through two chambers to a house.
constexpr int kSource = 990001;
constexpr int kCham1 = 990002, kCham2 = 990003, kHouse = 990004;
constexpr int kPipeA = 990101, kPipeB = 990102, kPipeC = 990103;
constexpr int kHours = 720;

double Num(const QString& text)
{
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

class HeatLossesTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fSettings = ParamSet;
        ParamSet.Tables.ZTeplPoteri = 3;
        ParamSet.Tables.EdIzm = 0;
    }
    void TearDown() override
    {
        fClient.Boxes.OnModal = nullptr;
        TDemoClientTest::TearDown();
        ParamSet = fSettings;
    }
    QString One(const QString& sql) const { return fServer.SqlRows(sql).value(0); }

    // The client on the heating network; our source in its model, active, with its month.
    TMainCForm* OpenOwn()
    {
        TMainCForm* f = ShowClient();
        if (!f)
            return nullptr;
        const int model = ActiveObjectId;
        const QDate today = QDate::currentDate();
        const bool seeded = fServer.Sql(QStringLiteral(
            "INSERT INTO scheme_rows (Id, IdObject, Tip, IdNetwork, Nusel, Kusel, Cod) VALUES "
            "(%1, %8, 71, 1, 0, 0, 'Котельная проверки'), (%2, %8, 3, 1, 0, 0, 'ТК-1'), "
            "(%3, %8, 3, 1, 0, 0, 'ТК-2'), (%4, %8, 1, 1, 0, 0, 'Дом'), (%5, %8, 2, 1, %1, %2, ''), "
            "(%6, %8, 2, 1, %2, %3, ''), (%7, %8, 2, 1, %3, %4, '');"
            "INSERT INTO section_params (IdSection, DiamV_P, DiamV_O, DlinaP, DlinaO) VALUES "
            "(%5, 100, 100, 100, 100), (%6, 150, 150, 200, 210), (%7, 50, 50, 50, 50);"
            "INSERT OR REPLACE INTO element_classes (IdElem, Prin, UTip, Tip) VALUES "
            "(%5, 1, 1, 0), (%6, 0, 0, 1), (%7, 2, 5, 0);"
            "INSERT INTO section_loss_koef (IdSection, KoefP, KoefO) VALUES (%6, 1.2, 1.1);"
            "INSERT OR REPLACE INTO istok_networks (IdIstok, IdNetwork, Tnvoz, Tvvoz, Tvod_p, Tvod_o, "
            "Tvod_vhod, TempHV) VALUES (%1, 1, -26, 18, 150, 70, 95, 5);"
            "INSERT INTO istok_tempers (IdIstok, IdObject, IdNetwork, Month, Year, KolChasov, TempP, TempO, "
            "TempHV) VALUES (%1, %8, 1, %9, %10, %11, 60, 45, 5);"
            // The channel table only: two diameters at two temperatures, kcal/(m·h).
            "DELETE FROM norm_loss_rows; DELETE FROM norm_loss_tables;"
            "INSERT INTO norm_loss_tables (Id, Cap, TipProkl, GodMin, GodMax, TipTable, TipPoteri) VALUES "
            "(1, 'Канальная', 0, 1900, 2100, 0, 1);"
            "INSERT INTO norm_loss_rows (Id, IdTable, Diam, Temp, Poteri) VALUES (1, 1, 100, 50, 20), "
            "(2, 1, 100, 70, 30), (3, 1, 200, 50, 30), (4, 1, 200, 70, 46);")
                                            .arg(kSource)
                                            .arg(kCham1)
                                            .arg(kCham2)
                                            .arg(kHouse)
                                            .arg(kPipeA)
                                            .arg(kPipeB)
                                            .arg(kPipeC)
                                            .arg(model)
                                            .arg(today.month())
                                            .arg(today.year())
                                            .arg(kHours));
        EXPECT_TRUE(seeded);
        if (!seeded)
            return nullptr;
        ActiveIstok.Id = kSource;
        ActiveIstok.Caption = QStringLiteral("Котельная проверки");
        f->LoadNetworkTypes(kHeat);
        f->UpdateActions();
        return f;
    }

    // Runs "Расчет тепловых потерь" and hands its request dialog to fill, which ends it; false
    // when the command could not run or no dialog came.
    bool RunRequest(TMainCForm* f, const std::function<void(TCalcTeploPoteriForm&)>& fill)
    {
        bool seen = false;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            if (auto* form = qobject_cast<TCalcTeploPoteriForm*>(&d)) {
                seen = true;
                fill(*form);
            }
        };
        QAction* command = f->Action(QStringLiteral("acRaschPoteri"));
        EXPECT_TRUE(command && command->isEnabled());
        const bool ran = command && Trigger(command);
        fClient.Boxes.OnModal = nullptr;
        EXPECT_TRUE(seen);
        return ran && seen;
    }

    // Runs "Расчет тепловых потерь" with the area, the kinds and the month of today; returns the
    // summary it opened.
    TSvPoteriForm* Request(TMainCForm* f, int area, bool norm = true, bool rasch = true)
    {
        const bool ran = RunRequest(f, [&](TCalcTeploPoteriForm& d) {
            TCalcTeploPoteriForm* form = &d;
            EXPECT_FALSE(form->PeriodGB->isVisible());
            const QStringList areas = {QStringLiteral("Активный источник"), QStringLiteral("Питаемые источники"),
                QStringLiteral("Выделенные источники")};
            EXPECT_TRUE(Click(FindButton(form, areas[area])));
            EXPECT_EQ(form->PeriodGB->isVisible(), area > 0);
            EXPECT_EQ(form->MonthCB->currentIndex(), QDate::currentDate().month() - 1);
            EXPECT_EQ(form->YearCB->currentText(), QString::number(QDate::currentDate().year()));
            if (form->NormCB->isChecked() != norm)
                EXPECT_TRUE(Click(form->NormCB));
            if (form->RaschCB->isChecked() != rasch)
                EXPECT_TRUE(Click(form->RaschCB));
            SaveArtefact(Picture(form), QStringLiteral("CalcTeploPoteriForm.png"));
            EXPECT_TRUE(Click(FindButton(form, QStringLiteral("Расчет"))));
        });
        return ran ? f->findChild<TSvPoteriForm*>() : nullptr;
    }

    // The stored figures of a pipe.
    QList<double> Stored(int pipe, const QString& columns)
    {
        QList<double> r;
        for (const QString& v :
            One(QStringLiteral("SELECT %1 FROM pipe_heat_losses WHERE IdElem = %2").arg(columns).arg(pipe))
                .split(QLatin1Char('|')))
            r.append(v.toDouble());
        return r;
    }

    // The section nodes of the summary by their start node's caption.
    static QHash<QString, int> Sections(const TSvPoteriForm& s)
    {
        QHash<QString, int> r;
        for (int n : s.Model->TreeOrder())
            if (s.Model->Node(n).aLevel == 2)
                r.insert(s.Model->Node(n).CapN, n);
        return r;
    }

    TParamSet fSettings;
};

// The hand-worked month: supply 60 °C, return 45 °C, cold water 5 °C, 720 hours.
//   A, channel, 100 mm, 100 m: 25 and 17.5 kcal/(m·h) → 2.5 and 1.75 Mcal/h.
//   B, channel by its section's code, 150 mm, 200 and 210 m, factors 1.2 and 1.1: 31.5 and
//     21.75 kcal/(m·h) → 6.3 and 4.5675 Mcal/h, calculated 7.56 and 5.02425.
//   C, indoors, no table: no losses, only the leakage.
// Leakage 0.25 % of the volume an hour; its heat at the density of the pipe's water.
TEST_F(HeatLossesTest, TheMonthlyRequestStoresTheLossesWorkedOutByHandAndTheSummaryShowsThem)
{
    TMainCForm* f = OpenOwn();
    ASSERT_NE(f, nullptr);
    TSvPoteriForm* s = Request(f, 1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->isVisible());

    const double h = kHours;
    const double volA = std::numbers::pi * 0.1 * 0.1 / 4 * 100;
    const QString cols = QStringLiteral("NormP, NormO, RasP, RasO, UtechP, UtechO, UtechTP, UtechTO, UsedChasi");
    const QList<double> a = Stored(kPipeA, cols);
    const QList<double> expectA = {2.5 * h, 1.75 * h, 2.5 * h, 1.75 * h, 0.0025 * volA * h, 0.0025 * volA * h,
        0.0025 * volA * 983.2 * 55 / 1000 * h, 0.0025 * volA * 990.1 * 40 / 1000 * h, 1};
    ASSERT_EQ(a.size(), expectA.size());
    for (int i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], expectA[i], 1e-6) << "A, column " << i;
    const QList<double> b = Stored(kPipeB, QStringLiteral("NormP, NormO, KoefNormP, KoefNormO, RasP, RasO"));
    const QList<double> expectB = {6.3 * h, 4.5675 * h, 1.2, 1.1, 7.56 * h, 5.02425 * h};
    for (int i = 0; i < b.size(); ++i)
        EXPECT_NEAR(b[i], expectB[i], 1e-6) << "B, column " << i;
    const QList<double> c = Stored(kPipeC, QStringLiteral("NormP, RasP, UtechP"));
    EXPECT_EQ(c.value(0), 0);
    EXPECT_EQ(c.value(1), 0);
    EXPECT_GT(c.value(2), 0);

    EXPECT_EQ(Protocol().mid(Protocol().size() - 3),
        (QStringList {QStringLiteral("0|1|Расчет тепловых потерь источника: Котельная проверки и питаемых|0|0"),
            QStringLiteral("1|1|Тепловые потери в слое сетей:Отопление - успешный|0|0"),
            QStringLiteral("0|1|Расчет тепловых потерь закончен!|0|0")}));

    // The summary: one source, its network, the three sections; the server's figures cover the
    // month's hours, so the units are quantities and the hours factor is not offered.
    const TPoteriTreeModel& m = *s->Model;
    ASSERT_EQ(m.Roots().size(), 1);
    const int src = m.Roots().first();
    EXPECT_EQ(m.Text(src, 0), QStringLiteral("Котельная проверки"));
    ASSERT_EQ(m.Children(src).size(), 1);
    const int net = m.Children(src).first();
    EXPECT_EQ(m.Text(net, 0), QStringLiteral("Отопление"));
    EXPECT_EQ(m.Children(net).size(), 3);
    const QHash<QString, int> sec = Sections(*s);
    ASSERT_TRUE(sec.contains(QStringLiteral("ТК-1")));
    const int nb = sec.value(QStringLiteral("ТК-1"));
    EXPECT_EQ(m.Text(nb, 1), QStringLiteral("ТК-2"));
    EXPECT_EQ(m.Text(nb, 3), QStringLiteral("Канальная"));
    EXPECT_EQ(Num(m.Text(nb, 4)), 210) << "the longer of the two lines";
    EXPECT_NEAR(Num(m.Text(nb, 11)), 6.3 * 1.2 * h, 1e-3);
    EXPECT_NEAR(Num(m.Text(nb, 13)), 6.3 * 1.2 * h + 4.5675 * 1.1 * h, 0.01);
    EXPECT_EQ(m.Text(net, 9), QString()) << "coefficients only on sections";
    EXPECT_TRUE(s->UsedChasi);
    EXPECT_FALSE(s->KolChasovCB->isVisible());
    EXPECT_EQ(s->Izmerenie, QStringLiteral("МКал"));
    EXPECT_EQ(s->utechIzmLab->text(), QStringLiteral("Нормативные утечки, м3"));
    EXPECT_EQ(s->SumGrid->item(0, 0)->text(), QStringLiteral("Итоговые значения"));
    EXPECT_EQ(Num(s->SumGrid->item(0, 1)->text()), 360.0);
    EXPECT_NEAR(Num(s->SumGrid->item(0, 9)->text()), (2.5 + 7.56) * h, 1e-3);
    EXPECT_EQ(s->SumGrid->item(0, 4)->text(), QString());
    SaveArtefact(Picture(s->window()), QStringLiteral("SvPoteriForm.png"));

    // Only the normative kind: the calculated losses stay as they were stored.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE pipe_heat_losses SET RasP = 1 WHERE IdElem = %1").arg(kPipeA)));
    ASSERT_NE(Request(f, 1, true, false), nullptr);
    EXPECT_EQ(Stored(kPipeA, QStringLiteral("RasP")).value(0), 1);
    EXPECT_NEAR(Stored(kPipeA, QStringLiteral("NormP")).value(0), 2.5 * h, 1e-6);
}

// The request dialog minimised and restored keeps the month and year the user chose and asks
// the server nothing.
TEST_F(HeatLossesTest, ARestoredRequestKeepsTheChosenPeriod)
{
    TMainCForm* f = OpenOwn();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(RunRequest(f, [&](TCalcTeploPoteriForm& form) {
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Питаемые источники"))));
        const int month = (form.MonthCB->currentIndex() + 5) % 12;
        const int year = form.YearCB->currentIndex() > 0 ? form.YearCB->currentIndex() - 1 : 1;
        form.MonthCB->setCurrentIndex(month);
        form.YearCB->setCurrentIndex(year);
        const QString calls = fServer.CallLog(QStringLiteral("ivanov"));
        EXPECT_TRUE(MinimiseAndRestore(&form));
        EXPECT_EQ(form.MonthCB->currentIndex(), month);
        EXPECT_EQ(form.YearCB->currentIndex(), year);
        EXPECT_EQ(fServer.CallLog(QStringLiteral("ivanov")), calls);
        form.reject();
    }));
}

TEST_F(HeatLossesTest, TheSummaryFiltersSortsAndCountsHours)
{
    TMainCForm* f = OpenOwn();
    ASSERT_NE(f, nullptr);
    // At the outdoor temperature, per hour.
    TSvPoteriForm* s = Request(f, 0);
    ASSERT_NE(s, nullptr);
    const TPoteriTreeModel& m = *s->Model;
    EXPECT_FALSE(s->UsedChasi);
    EXPECT_EQ(s->Izmerenie, QStringLiteral("МКал/ч"));
    ASSERT_TRUE(s->KolChasovCB->isVisible());
    EXPECT_EQ(Sections(*s).size(), 3);
    const QHash<QString, int> perHour = Sections(*s);
    const double aNorm = Num(m.Text(perHour.value(QStringLiteral("Котельная проверки")), 7));
    const double aLeak = Num(m.Text(perHour.value(QStringLiteral("Котельная проверки")), 17));
    EXPECT_GT(aNorm, 0);

    const auto refresh = [&] { EXPECT_TRUE(Click(FindButton(s, QStringLiteral("Обновить")))); };
    // Zero rows out: C has neither calculated nor weighted normative losses.
    ASSERT_TRUE(Click(s->NullsCBox));
    refresh();
    EXPECT_EQ(Sections(*s).size(), 2);
    EXPECT_FALSE(Sections(*s).contains(QStringLiteral("ТК-2")));
    ASSERT_TRUE(Click(s->NullsCBox));

    // Laying kinds: without the channel kind only C, indoors, remains; none ticked is refused.
    ASSERT_TRUE(Click(s->KanalCBox));
    refresh();
    EXPECT_EQ(Sections(*s).keys(), QList<QString> {QStringLiteral("ТК-2")});
    for (QCheckBox* b : {s->VozdCBox, s->ZemlyaCBox, s->PodCBox, s->PomCBox})
        ASSERT_TRUE(Click(b));
    refresh();
    EXPECT_EQ(fClient.Boxes.Texts.last(), QStringLiteral("Не отмечен ни один из типов прокладки!"));
    EXPECT_EQ(Sections(*s).keys(), QList<QString> {QStringLiteral("ТК-2")}) << "the tree keeps its content";
    for (QCheckBox* b : {s->KanalCBox, s->VozdCBox, s->ZemlyaCBox, s->PodCBox, s->PomCBox})
        ASSERT_TRUE(Click(b));

    // The owner: "Не указана" keeps B alone, whose owner is 0.
    ASSERT_TRUE(Click(s->PrinFiltrCB));
    s->PrinCBox->setCurrentIndex(0);
    refresh();
    EXPECT_EQ(Sections(*s).keys(), QList<QString> {QStringLiteral("ТК-1")});
    s->PrinCBox->setCurrentIndex(s->PrinCBox->findData(1));
    refresh();
    EXPECT_EQ(Sections(*s).keys(), QList<QString> {QStringLiteral("Котельная проверки")});
    ASSERT_TRUE(Click(s->PrinFiltrCB));

    // Hours: 24 times every loss and leakage, lengths and coefficients as they were.
    ASSERT_TRUE(Click(s->KolChasovCB));
    ASSERT_TRUE(TypeInto(s->KolChasovEdit, QStringLiteral("24")));
    refresh();
    const int a = Sections(*s).value(QStringLiteral("Котельная проверки"));
    EXPECT_NEAR(Num(m.Text(a, 7)), 24 * aNorm, 24 * 0.001);
    EXPECT_NEAR(Num(m.Text(a, 17)), 24 * aLeak, 24 * 0.0001);
    EXPECT_EQ(Num(m.Text(a, 4)), 100);
    EXPECT_EQ(s->Izmerenie, QStringLiteral("МКал"));
    EXPECT_EQ(s->UtechIzm, QStringLiteral("м3"));
    EXPECT_EQ(s->KoefHour, 24);
    ASSERT_TRUE(Click(s->KolChasovCB));

    // Giga-calories: heat values a thousandth, leakage as it was.
    ParamSet.Tables.EdIzm = 1;
    refresh();
    const int a2 = Sections(*s).value(QStringLiteral("Котельная проверки"));
    EXPECT_NEAR(Num(m.Text(a2, 7)), aNorm / 1000, 0.001);
    EXPECT_NEAR(Num(m.Text(a2, 17)), aLeak, 0.0001);
    EXPECT_EQ(s->Izmerenie, QStringLiteral("ГКал/ч"));
    ParamSet.Tables.EdIzm = 0;
    refresh();

    // Sorting by the length: a click sorts descending, the next ascending, children under their
    // parent.
    QHeaderView* header = s->PotUchVST->header();
    const auto clickHeader = [&](int col) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2));
    };
    const auto lengths = [&] {
        QList<double> r;
        const int net = m.Children(m.Roots().first()).first();
        for (int n : m.Children(net))
            r.append(m.Node(n).kDlina);
        return r;
    };
    clickHeader(4);
    EXPECT_EQ(lengths(), (QList<double> {210, 100, 50}));
    clickHeader(4);
    EXPECT_EQ(lengths(), (QList<double> {50, 100, 210}));
    EXPECT_EQ(m.Node(m.Roots().first()).aLevel, 0);

    // "Показать": a section goes to the scheme, a section without a scheme id is internal.
    const QModelIndex srcIndex = s->Model->index(0, 0);
    s->PotUchVST->setCurrentIndex(srcIndex);
    const int texts = fClient.Boxes.Texts.size();
    ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Показать"))));
    EXPECT_EQ(fClient.Boxes.Texts.size(), texts) << "a source node does nothing";
    const QModelIndex netIndex = s->Model->index(0, 0, srcIndex);
    s->PotUchVST->setCurrentIndex(s->Model->index(0, 0, netIndex));
    s->Model->Node(s->Model->NodeOf(s->PotUchVST->currentIndex())).Id = 0;
    ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Показать"))));
    EXPECT_EQ(fClient.Boxes.Texts.last(), QStringLiteral("Данный участок является внутренним!"));

    // The selected sources with nothing selected on the scheme: no source, nothing to print.
    ASSERT_TRUE(Click(s->IstoksGroup->button(2)));
    refresh();
    EXPECT_TRUE(m.Roots().isEmpty());
    EXPECT_EQ(Num(s->SumGrid->item(0, 1)->text()), 0);
    ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Печать"))));
    EXPECT_EQ(fClient.Boxes.Texts.last(), QStringLiteral("Отсутствуют данные для печати"));
}

// The figures of the summary's tree share one size, the largest in which each fits its column,
// measured again for each filling and for each width the user drags a column to: narrowed, a
// column's figures still fit in a smaller size; widened back, they return to the size they had.
TEST_F(HeatLossesTest, TheFiguresAreMeasuredAgainForEachFillingAndEachWidthOfTheirColumn)
{
    TMainCForm* f = OpenOwn();
    ASSERT_NE(f, nullptr);
    TSvPoteriForm* s = Request(f, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->isVisible());
    QTreeView* tree = s->PotUchVST;
    QHeaderView* header = tree->header();
    TPaintedTexts painted;
    constexpr int kColumn = 7;
    // The figures of the sections' rows as the tree paints them now, all rows open, and those
    // rows alone, as the user sees them scrolled among a network's sections (the rows of the
    // sources and networks, in fonts of their own, are measured apart); a failure names what is
    // wrong with them.
    struct TFigures
    {
        double Size = 0;
        int Widest = 0; // of the column, in the size painted
        int Count = 0;
    };
    const auto figures = [&](const char* when) {
        SCOPED_TRACE(when);
        tree->expandAll();
        QRegion sections;
        for (QModelIndex i = tree->indexAt(QPoint(1, 1)); i.isValid(); i = tree->indexBelow(i))
            if (s->Model->Node(s->Model->NodeOf(i)).aLevel == 2)
                sections += QRect(0, tree->visualRect(i).y(), tree->viewport()->width(), tree->visualRect(i).height());
        painted.Clear();
        QPixmap shot(tree->viewport()->size());
        tree->viewport()->render(&shot, QPoint(), sections);
        TFigures r;
        for (const TPaintedText& t : painted.Texts()) {
            if (qstrcmp(t.Painter, "loss cell") != 0)
                continue;
            ++r.Count;
            if (r.Size == 0)
                r.Size = t.Font.pointSizeF();
            EXPECT_EQ(t.Font.pointSizeF(), r.Size) << "\"" << t.Text.toStdString() << "\": one size for all";
            EXPECT_TRUE(TextFitsBox(t.Text, t.Font, t.Box, t.Flags) || t.Font.pointSizeF() <= kLeastReadableSize)
                << "\"" << t.Text.toStdString() << "\" in " << t.Font.pointSizeF() << " pt is cut to " << t.Box.width()
                << " px";
            if (header->logicalIndexAt(int(t.Box.center().x())) == kColumn)
                r.Widest = std::max(r.Widest, QFontMetrics(t.Font).horizontalAdvance(t.Text));
        }
        EXPECT_GT(r.Count, 10);
        EXPECT_GT(r.Widest, 0) << "no figure of column " << kColumn;
        return r;
    };
    const TFigures shown = figures("as opened");

    // Refilled several times, once over the figures of a hundred thousand hours, and back.
    const auto refresh = [&] { ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Обновить")))); };
    refresh();
    refresh();
    ASSERT_TRUE(Click(s->KolChasovCB));
    ASSERT_TRUE(TypeInto(s->KolChasovEdit, QStringLiteral("100000")));
    refresh();
    const TFigures longer = figures("for a hundred thousand hours");
    EXPECT_GT(longer.Widest, shown.Widest);
    ASSERT_TRUE(Click(s->KolChasovCB));
    refresh();
    EXPECT_EQ(figures("refilled as opened").Size, shown.Size);

    // The right edge of the column dragged on the header, as the user widens or narrows it.
    const auto drag = [&](int width) {
        const int y = header->height() / 2;
        const QPoint edge(header->sectionViewportPosition(kColumn) + header->sectionSize(kColumn) - 1, y);
        const QPoint to = edge + QPoint(width - header->sectionSize(kColumn), 0);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(header->viewport(), to);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
        return header->sectionSize(kColumn);
    };
    const int designed = header->sectionSize(kColumn);
    // Too narrow for its widest figure in the size shown.
    const int narrow = shown.Widest * 4 / 5 + 3;
    ASSERT_EQ(drag(narrow), narrow);
    EXPECT_LT(figures("narrowed").Size, shown.Size);
    ASSERT_EQ(drag(designed), designed);
    EXPECT_EQ(figures("widened back").Size, shown.Size);
}

// A network with two purposes at the source: two network nodes of the same caption, each listing
// the same sections with their sums, while the source and the total row count the sections once.
TEST_F(HeatLossesTest, ANetworkOfTwoPurposesIsListedUnderEachAndCountedOnce)
{
    TMainCForm* f = OpenOwn();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO istok_purposes (IdIstok, IdNetwork, BaseNazn) VALUES "
                                           "(%1, 1, 0), (%1, 1, 1)")
                                .arg(kSource)));
    TSvPoteriForm* s = Request(f, 0);
    ASSERT_NE(s, nullptr);
    const TPoteriTreeModel& m = *s->Model;
    ASSERT_EQ(m.Roots().size(), 1);
    QList<int> networks;
    int sections = 0;
    for (int n : m.TreeOrder()) {
        if (m.Node(n).aLevel == 1)
            networks.append(n);
        sections += m.Node(n).aLevel == 2 ? 1 : 0;
    }
    ASSERT_EQ(networks.size(), 2);
    EXPECT_EQ(sections, 6) << "the three sections under each purpose";
    const TPoteriNode& first = m.Node(networks[0]);
    const TPoteriNode& second = m.Node(networks[1]);
    EXPECT_EQ(first.CapN, second.CapN);
    EXPECT_GT(first.kNormPotP, 0);
    EXPECT_DOUBLE_EQ(second.kNormPotP, first.kNormPotP);
    EXPECT_DOUBLE_EQ(second.kDlina, first.kDlina);
    const TPoteriNode& source = m.Node(m.Roots().first());
    EXPECT_DOUBLE_EQ(source.kDlina, first.kDlina);
    EXPECT_DOUBLE_EQ(source.kNormPotP, first.kNormPotP);
    EXPECT_DOUBLE_EQ(source.kPRas, first.kPRas);
    EXPECT_DOUBLE_EQ(source.kUtechP, first.kUtechP);
    EXPECT_DOUBLE_EQ(s->Totals.KDlina, first.kDlina);
    EXPECT_NEAR(Num(s->SumGrid->item(0, 1)->text()), first.kDlina, 0.05);
    EXPECT_NEAR(Num(s->SumGrid->item(0, 2)->text()), first.kNormPotP, 0.001);
}

TEST_F(HeatLossesTest, AFailedNetworkIsLoggedRedAndAReaderIsRefused)
{
    TMainCForm* f = OpenOwn();
    ASSERT_NE(f, nullptr);
    fServer.Hook(QStringLiteral("Test_FailNext"), {QStringLiteral("CalcAllUchTeploPoteri")});
    ASSERT_NE(Request(f, 1), nullptr);
    EXPECT_TRUE(Protocol().contains(QStringLiteral("1|2|Ошибка расчета тепловых потерь! Сеть:Отопление|0|0")));
    EXPECT_EQ(Protocol().last(), QStringLiteral("0|1|Расчет тепловых потерь закончен!|0|0"));
    EXPECT_EQ(One(QStringLiteral("SELECT count(*) FROM pipe_heat_losses WHERE IdIstok = %1").arg(kSource)),
        QStringLiteral("0"));

    // A session that may only read computes nothing into the store.
    fServer.AddUser(QStringLiteral("reader"), 41, 1, true);
    auto reader = fServer.Connect(QStringLiteral("reader"));
    ASSERT_EQ(TDevServer::Login(*reader).Result, 10);
    QString list = QStringLiteral("*%1").arg(kSource);
    int net = kHeat, year = 1980, diams = 0, kind = 10;
    double tnv = -10, room = 20, basement = 10, share = 0.5;
    EXPECT_THROW(reader->Call(QStringLiteral("CalcAllUchTeploPoteri"),
                     {list, TArg::Ref(net), TArg::Ref(tnv), TRemoteValue::Bool16(false), 0, 0, TArg::Ref(room),
                         TArg::Ref(basement), TArg::Ref(year), TArg::Ref(diams), TRemoteValue::Bool16(false), 0,
                         TArg::Ref(share), 1, QStringLiteral("2024"), TArg::Ref(kind)}),
        EServerError);
    // A list that is not of ids is refused.
    EXPECT_THROW(Dm->SConnection1->Call(QStringLiteral("CalcAllUchTeploPoteri"),
                     {QStringLiteral("1) OR (1=1"), TArg::Ref(net), TArg::Ref(tnv), TRemoteValue::Bool16(false), 0, 0,
                         TArg::Ref(room), TArg::Ref(basement), TArg::Ref(year), TArg::Ref(diams),
                         TRemoteValue::Bool16(false), 0, TArg::Ref(share), 1, QStringLiteral("2024"), TArg::Ref(kind)}),
        EServerError);
}

TEST_F(HeatLossesTest, TheDemoTownsLossesAreSummedExportedAndPrinted)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    ASSERT_GT(ActiveIstok.Id, 0);
    TSvPoteriForm* s = Request(f, 0);
    ASSERT_NE(s, nullptr);
    const TPoteriTreeModel& m = *s->Model;
    ASSERT_EQ(m.Roots().size(), 1);
    const TPoteriNode& src = m.Node(m.Roots().first());
    EXPECT_GT(m.TreeOrder().size(), 20);
    // Plausible: some tens of kcal per metre and hour over the network's pipes.
    EXPECT_GT(src.kNormPotP, 0);
    const double perMetre = (src.kNormPotP + src.kNormPotO) * 1000 / src.kDlina;
    EXPECT_GT(perMetre, 5);
    EXPECT_LT(perMetre, 400);
    EXPECT_GT(src.kPRas, src.kNormPotP * 0.99) << "the calculated losses take the sections' factors";
    EXPECT_GT(src.kUtechP, 0);
    SaveArtefact(Picture(s->window()), QStringLiteral("SvPoteriFormDemo.png"));

    QTemporaryDir dir;
    // A write that fails is told, and the window that went to the task bar for the file dialog
    // comes back all the same.
    {
        QWidget* frame = s->isWindow() ? static_cast<QWidget*>(s) : s->parentWidget();
        const qsizetype told = fClient.Boxes.Texts.size();
        fClient.Boxes.Script.push_back(TDialogAnswer::File(dir.filePath(QStringLiteral("нет/svpoteri.xlsx"))));
        ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Экспорт"))));
        // The file dialog, then the failure's message.
        EXPECT_EQ(fClient.Boxes.Texts.size(), told + 2) << fClient.Boxes.Texts.join('|').toStdString();
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_TRUE(s->isVisible());
    }

    // The tree export, in both formats, read back by other readers.
    for (const QString& kind : {QStringLiteral("xlsx"), QStringLiteral("xls")}) {
        const QString path = dir.filePath(QStringLiteral("svpoteri.") + kind);
        fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
        ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Экспорт"))));
        ASSERT_TRUE(QFile::exists(path)) << kind.toStdString();
        const std::optional<TReadSheet> sheet = ReadSheetExternally(path, kind);
        if (!sheet)
            GTEST_SKIP() << "no reader for " << kind.toStdString();
        ASSERT_TRUE(sheet->Error.isEmpty()) << sheet->Error.toStdString();
        EXPECT_EQ(sheet->Cell(0, 0).value(QStringLiteral("v")).toString(), ActiveIstok.Caption);
        EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("v")).toString(), QStringLiteral("Количество часов: 1"));
        EXPECT_EQ(sheet->Cell(2, 7).value(QStringLiteral("v")).toString(),
            QStringLiteral("Нормативные т/потери (МКал/ч) в под."));
        EXPECT_EQ(sheet->Cell(3, 0).value(QStringLiteral("v")).toString(), src.CapN);
        EXPECT_TRUE(sheet->Cell(3, 0).value(QStringLiteral("bold")).toBool());
        // The network's row under its source in italics, a section's row plain.
        ASSERT_EQ(m.Node(m.TreeOrder()[1]).aLevel, 1);
        EXPECT_TRUE(sheet->Cell(4, 0).value(QStringLiteral("italic")).toBool()) << kind.toStdString();
        EXPECT_FALSE(sheet->Cell(3, 0).value(QStringLiteral("italic")).toBool());
        EXPECT_FALSE(sheet->Cell(5, 0).value(QStringLiteral("italic")).toBool());
        EXPECT_EQ(sheet->Cell(3, 7).value(QStringLiteral("t")).toString(), QStringLiteral("n"));
        EXPECT_NEAR(sheet->Cell(3, 7).value(QStringLiteral("v")).toDouble(), src.kNormPotP, 0.001);
        const int last = 3 + int(m.TreeOrder().size());
        EXPECT_EQ(sheet->Cell(last, 0).value(QStringLiteral("v")).toString(), QStringLiteral("Итоговые значения: "));
        EXPECT_NEAR(sheet->Cell(last, 7).value(QStringLiteral("v")).toDouble(), src.kNormPotP, 0.001);
        EXPECT_EQ(sheet->RowCount(), last + 1);
    }

    // The monthly report: the source in the trunk group, the network's pair and the totals.
    const QString report = dir.filePath(QStringLiteral("otchet"));
    fClient.Boxes.Script.push_back(TDialogAnswer::File(report));
    ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Отчет"))));
    ASSERT_TRUE(QFile::exists(report + QStringLiteral(".xls"))) << "a name without extension is written as .xls";
    if (const std::optional<TReadSheet> sheet = ReadSheetExternally(report + QStringLiteral(".xls"), "xls")) {
        ASSERT_TRUE(sheet->Error.isEmpty()) << sheet->Error.toStdString();
        const auto text = [&](int r, int c) {
            return sheet->Cell(r, c).value(QStringLiteral("v")).toVariant().toString();
        };
        EXPECT_EQ(text(0, 0), QStringLiteral("ОАО \"ЗЕЛК\""));
        EXPECT_EQ(text(2, 0), QStringLiteral("источник теплоснабжения ") + ActiveIstok.Caption);
        EXPECT_EQ(text(4, 1), QStringLiteral("Отопление"));
        EXPECT_EQ(text(4, 3), QStringLiteral("ВСЕГО"));
        EXPECT_EQ(text(6, 0), QStringLiteral("Магистральные"));
        EXPECT_EQ(text(7, 0), ActiveIstok.Caption);
        const double seti = src.kSumWKOef + src.kPotUtechP + src.kPotUtechO;
        EXPECT_NEAR(sheet->Cell(7, 1).value(QStringLiteral("v")).toDouble(), seti, 0.01);
        EXPECT_NEAR(sheet->Cell(7, 2).value(QStringLiteral("v")).toDouble(), src.kUtechP + src.kUtechO, 0.01);
        EXPECT_EQ(text(8, 0), QStringLiteral("Всего:"));
        EXPECT_EQ(text(9, 0), QStringLiteral("Разводящие"));
        EXPECT_EQ(text(10, 0), QStringLiteral("Всего:"));
        EXPECT_EQ(text(11, 0), QStringLiteral("Суммарные потери:"));
        EXPECT_NEAR(sheet->Cell(11, 3).value(QStringLiteral("v")).toDouble(), seti, 0.01);
    }

    // The print: landscape, the column header on every page.
    ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Печать"))));
    ASSERT_NE(PreviewForm, nullptr);
    EXPECT_GT(PreviewForm->PageCount(), 1);
    SaveArtefact(Picture(PreviewForm), QStringLiteral("SvPoteriPrint.png"));
    const QString pdf = dir.filePath(QStringLiteral("svpoteri.pdf"));
    ASSERT_TRUE(PreviewForm->SaveTo(pdf, 0));
    if (const std::optional<QString> text = PdfText(pdf)) {
        const QStringList pages = text->split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        EXPECT_EQ(pages.size(), PreviewForm->PageCount());
        for (const QString& page : pages) {
            EXPECT_TRUE(page.contains(QStringLiteral("Наименование узла")));
            EXPECT_TRUE(page.contains(QStringLiteral("Страница:")));
        }
        EXPECT_TRUE(pages.first().contains(QStringLiteral("Сводная таблица по тепловым потерям на участках")));
        EXPECT_TRUE(pages.last().contains(QStringLiteral("Итоговые результаты")));
    }
    PreviewForm->close();
}

} // namespace
