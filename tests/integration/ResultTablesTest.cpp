// The result tables in the whole client against the demo town after "Расчет": every consumer
// table opened by its command of the "Результаты" menu and checked against the rows devserver
// stored, its colours, filters, units and names; the pipe table sorted, searched, shown on the
// scheme, written to a spreadsheet read back by openpyxl and printed to a PDF read back by
// pdftotext; the cold-water tables and the recommended diameters with their replacement.

#include "ExternalReaders.h"
#include "ResultTablesFixture.h"
#include "UserActions.h"

#include "calc/launch/CalcCalls.h"
#include "calc/results/ResultCalls.h"
#include "calc/results/ResultTableForm.h"
#include "losses/TempSchedule.h"
#include "platform/grid/SearchVST.h"
#include "platform/remote/SocketConnection.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>
#include <QTreeView>

#include <algorithm>
#include <cmath>

using namespace route_test;
using namespace ui_test;

namespace {

// One row per consumer table: its command, window, kind of system, the total of the actual
// flows and the field it sums.
struct TConsumerCase
{
    // Name of the menu action that is triggered to open the table.
    const char* Action;
    // Object name by which the window is found; two commands may share one window.
    const char* Window;
    // Value of calc_systems.SysType for the rows this table has to list.
    int SysType;
    // Name of the label that shows the total.
    const char* FlowTotal;
    // Column of calc_systems whose sum that label must show; tables that keep hot water apart use
    // RashodGVS_F.
    const char* FlowField;
    // Holds Russian text, so it is read with fromUtf8, unlike the plain ASCII names above.
    const char* Caption;
};

// The two GVSResForm rows stand next to each other, so the second command finds the window already
// open and has to switch its kind. The kinds other than 1 are those Calculated spreads the demo's
// hot-water systems over.
const TConsumerCase kConsumerCases[] = {
    {"acResPotrZSO", "PotrResForm", 1, "RasF", "Rashod_F", "Результаты -> Потребители (Зависимая система отопления)"},
    {"acResPotrNZSO", "PotrNZSOResForm", 9, "RasF", "Rashod_F",
        "Результаты -> Потребители (Независимая система отопления)"},
    {"acResPotrGVS", "GVSResForm", 2, "RasF", "Rashod_F", "Результаты -> Система ГВС параллельного включения"},
    {"acResGVS2Stup", "GVSResForm", 3, "RasF", "Rashod_F", "Результаты -> Система ГВС 2-ступ. смешанная"},
    {"acResGVSdros", "ResGVSelevForm", 5, "RasF", "RashodGVS_F", "Результаты -> Потребители ГВС - открытая"},
    {"acResGVSposlZSO", "GVSpOtopResForm", 4, "RasF", "Rashod_F",
        "Результаты -> ГВС 2-ступенчатая последовательная + Зав. система отопления"},
    {"acResPredGVS", "ResPredGVSForm", 10, "RasGF", "RashodGVS_F",
        "Результаты -> ГВС 1-ступенчатая предвключенная + Зав. система отопления"},
    {"acResVentVV", "VentResForm", 7, "RasF", "Rashod_F",
        "Результаты -> Система вентиляции с нагревом внутреннего воздуха"},
    {"acResVentNV", "VentResForm", 6, "RasF", "Rashod_F",
        "Результаты -> Система вентиляции с нагревом наружного воздуха"},
};

// Runs the calculation once, then compares each table with a direct query of the rows the server
// stored for the same source and kind.
TEST_F(ResultTablesTest, EveryConsumerTableOpensFromItsCommandWithTheStoredResults)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    for (const TConsumerCase& c : kConsumerCases) {
        // Names the command in the message of a failure inside the loop.
        SCOPED_TRACE(c.Action);
        TResultTableForm* w = Open(f, QString::fromLatin1(c.Action), QString::fromLatin1(c.Window));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.Caption));
        // Shared by the list and the total, so both are taken over the same rows: the active
        // source, one kind, the heating networks.
        const QString where = QStringLiteral("FROM calc_systems WHERE IdIstok = %1 AND SysType = %2 AND %3")
                                  .arg(ActiveIstok.Id)
                                  .arg(c.SysType)
                                  .arg(Heat());
        // Kept as a list with duplicates: a consumer with two systems of the kind has two rows in
        // the table.
        QList<int> stored;
        for (const QString& id :
            fServer.SqlRows(QStringLiteral("SELECT IdPotr ") + where + " ORDER BY IdPotr, IdSystem"))
            stored.append(id.toInt());
        // With no rows the comparisons below would have nothing to prove.
        ASSERT_FALSE(stored.isEmpty()) << "the demo run gave no systems of the kind";
        // A message box here would mean that opening the table reported something.
        ASSERT_TRUE(fClient.Boxes.Texts.isEmpty()) << S(fClient.Boxes.Texts.join('\n'));
        // The one top row is the source; its consumers are the children.
        ASSERT_EQ(w->Model().rowCount(), 1);
        EXPECT_EQ(w->Model().data(w->Model().index(0, 0), Qt::DisplayRole).toString(), ActiveIstok.Caption);
        EXPECT_TRUE(w->Tree()->isExpanded(w->Model().index(0, 0)));
        // Compares the order as well as the content: by consumer, then by system.
        EXPECT_EQ(ChildIds(*w), stored);
        // The sum is taken by the database and compared as text, in the locale's format with two
        // decimals.
        const double flow = One(QStringLiteral("SELECT sum(%1) ").arg(QLatin1String(c.FlowField)) + where).toDouble();
        EXPECT_EQ(w->LabelText(QString::fromLatin1(c.FlowTotal)), QLocale().toString(flow, 'f', 2));
        // The name by the code, as the scheme has it.
        const QString cod = One(QStringLiteral("SELECT Cod FROM scheme_rows WHERE Id = %1").arg(stored[0]));
        // A consumer without a code is shown by its address, which the test of names and colours
        // checks.
        if (!cod.isEmpty())
            EXPECT_EQ(w->Model().data(Child(*w, 0), Qt::DisplayRole).toString(), cod);
        // An inner window is pictured through its parent, so that its frame is in the picture too.
        SaveArtefact(Picture(w->window() == w ? w : static_cast<QWidget*>(w->parentWidget())),
            QStringLiteral("result-%1-%2.png").arg(QLatin1String(c.Window)).arg(c.SysType));
    }
    // The hot-water window is one: its command on the other variant switched it back and forth.
    EXPECT_EQ(f->findChildren<TResultTableForm*>(QStringLiteral("GVSResForm")).size(), 1);
}

// The demo's open hot water with a circulation line: the run gives each system a circulation
// flow of its share of the flow, and the window's circulation totals are their sums.
TEST_F(ResultTablesTest, OpenHotWaterCirculationTotalsAreTheRunsFlows)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    TResultTableForm* w = Open(f, QStringLiteral("acResGVSdros"), QStringLiteral("ResGVSelevForm"));
    ASSERT_NE(w, nullptr);
    // Two tables are joined here, so the IdNetwork in Heat() is given the prefix c. to say whose
    // column is meant.
    const QString where = QStringLiteral("FROM calc_systems c JOIN potr_systems p ON p.Id = c.IdSystem WHERE "
                                         "c.IdIstok = %1 AND c.SysType = 5 AND %2")
                              .arg(ActiveIstok.Id)
                              .arg(Heat().replace(QStringLiteral("IdNetwork"), QStringLiteral("c.IdNetwork")));
    // The third sum adds up how far each stored circulation flow is from hot-water flow times
    // share, or from 0 where the line is not used. With a flow of 4 and a share of 0.25 the
    // expected value is 1. abs keeps errors of opposite sign from cancelling out.
    const QStringList sums = fServer.SqlRows(
        QStringLiteral("SELECT sum(c.RashodCirk_P), sum(c.RashodCirk_F), "
                       "sum(abs(c.RashodCirk_F - c.RashodGVS_F * p.DolRashodCirk * (p.UseCirkLine <> 0))) ") +
        where);
    ASSERT_EQ(sums.size(), 1);
    // SqlRows gives one string for a row, its columns joined by a vertical bar.
    const QStringList v = sums[0].split(QLatin1Char('|'));
    ASSERT_EQ(v.size(), 3);
    EXPECT_GT(v[1].toDouble(), 0) << "circulating flows after the run";
    // The limit leaves room for floating-point rounding only.
    EXPECT_LT(v[2].toDouble(), 1e-6) << "each the share of its system's flow";
    EXPECT_EQ(w->LabelText(QStringLiteral("CRasP")), QLocale().toString(v[0].toDouble(), 'f', 2));
    EXPECT_EQ(w->LabelText(QStringLiteral("CRasF")), QLocale().toString(v[1].toDouble(), 'f', 2));
    // The flow above may be positive and still show as 0.00; this rules that out.
    EXPECT_NE(w->LabelText(QStringLiteral("CRasF")), QLocale().toString(0.0, 'f', 2));
}

// Alters five stored rows after the run, then checks how the table shows, filters and totals them.
TEST_F(ResultTablesTest, ConsumerRowsColourFilterAndNameAsTheUserAsks)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    // Four consumers with coefficients above 1, exactly 1, between 0 and 1 and without a plan;
    // a fifth with no actual flow.
    const QStringList ids = fServer.SqlRows(
        QStringLiteral("SELECT IdSystem, IdPotr FROM calc_systems WHERE IdIstok = %1 AND SysType = 1 ORDER BY IdPotr, "
                       "IdSystem LIMIT 5")
            .arg(ActiveIstok.Id));
    ASSERT_EQ(ids.size(), 5);
    // Each entry is system id, bar, consumer id; this takes the first, and the second is cut out
    // where it is needed.
    const auto sys = [&](int i) { return ids[i].section(QLatin1Char('|'), 0, 0); };
    // Actual over planned flow gives 1.2, 1 and 0.5 for the first three. This is written before
    // the table is opened, because the table reads its rows when it fills.
    fServer.Sql(QStringLiteral("UPDATE calc_systems SET Rashod_P = 10, Rashod_F = 12 WHERE IdSystem = %1;"
                               "UPDATE calc_systems SET Rashod_P = 10, Rashod_F = 10 WHERE IdSystem = %2;"
                               "UPDATE calc_systems SET Rashod_P = 10, Rashod_F = 5 WHERE IdSystem = %3;"
                               "UPDATE calc_systems SET Rashod_P = 0, Rashod_F = 5 WHERE IdSystem = %4;"
                               "UPDATE calc_systems SET Rashod_F = 0 WHERE IdSystem = %5;")
                    .arg(sys(0), sys(1), sys(2), sys(3), sys(4)));
    // Without a code the first row has to fall back on the address.
    fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Cod = '' WHERE Id = %1").arg(ids[0].section('|', 1, 1)));
    TResultTableForm* w = Open(f, QStringLiteral("acResPotrZSO"), QStringLiteral("PotrResForm"));
    ASSERT_NE(w, nullptr);
    // The count before any filter, to compare with after the box is ticked.
    const int all = w->Model().rowCount(w->Model().index(0, 0));
    // The children come in the order of the query above, so row 0 is the system with 1.2, row 1
    // the one with 1, and so on.
    EXPECT_EQ(Background(*w, Child(*w, 0, 2)), QColor(247, 212, 212));
    EXPECT_EQ(Background(*w, Child(*w, 1, 2)), QColor(210, 255, 235));
    // Column 5 of the same row has a darker shade of its own.
    EXPECT_EQ(Background(*w, Child(*w, 1, 5)), QColor(190, 215, 200));
    EXPECT_EQ(Background(*w, Child(*w, 2, 2)), QColor(180, 230, 255));
    EXPECT_EQ(Background(*w, Child(*w, 3, 2)), QColor(200, 200, 200));
    // Column 5 shows the coefficient; with a plan of 0 there is nothing to divide by, and it reads
    // -1.
    EXPECT_EQ(w->Model().data(Child(*w, 3, 5), Qt::DisplayRole).toString(), QLocale().toString(-1.0, 'f', 2));
    EXPECT_EQ(Background(*w, w->Model().index(0, 0)), QColor(Qt::white));
    // A consumer without a code is named by its address.
    const QStringList addr = fServer.SqlRows(
        QStringLiteral("SELECT ShortCap, Number, Block, Structure, VvodNumber FROM scheme_rows WHERE Id = %1")
            .arg(ids[0].section('|', 1, 1)));
    ASSERT_EQ(addr.size(), 1);
    // The parts are trimmed before the caption is built, so spaces stored around them do not
    // matter.
    const QStringList a = addr[0].split(QLatin1Char('|'));
    EXPECT_EQ(w->Model().data(Child(*w, 0), Qt::DisplayRole).toString(),
        MakeAddressCaption(a[0].trimmed(), a[1].trimmed(), a[2].trimmed(), a[3].trimmed(), a[4].trimmed()));

    // "Без нулевых расходов" leaves out the consumer without flow, at the next fill.
    auto* zero = Find<QCheckBox>(w, QStringLiteral("ZeroRasCBox"));
    ASSERT_NE(zero, nullptr);
    ASSERT_TRUE(Click(zero));
    // Ticking the box alone changes nothing; the rows are chosen anew only on a refresh.
    EXPECT_EQ(w->Model().rowCount(w->Model().index(0, 0)), all);
    ASSERT_TRUE(Refresh(*w));
    const int flowing = One(QStringLiteral("SELECT count(*) FROM calc_systems WHERE IdIstok = %1 AND SysType = 1 AND "
                                           "Rashod_F <> 0 AND %2")
                                .arg(ActiveIstok.Id)
                                .arg(Heat()))
                            .toInt();
    // Makes sure the filter has something to leave out; otherwise equal counts would prove
    // nothing.
    ASSERT_LT(flowing, all);
    EXPECT_EQ(w->Model().rowCount(w->Model().index(0, 0)), flowing);
    EXPECT_FALSE(ChildIds(*w).contains(ids[4].section('|', 1, 1).toInt()));

    // The loads in GCal/h: a thousandth, four decimals, the totals too.
    ParamSet.Tables.EdIzm = 1;
    // The unit is a global setting, and the open table takes it up on the refresh.
    ASSERT_TRUE(Refresh(*w));
    // Rows without flow are left out of the sum, because the box ticked above is still on.
    const double load =
        One(QStringLiteral("SELECT sum(Nagr_F) FROM calc_systems WHERE IdIstok = %1 AND SysType = 1 AND "
                           "Rashod_F <> 0 AND %2")
                .arg(ActiveIstok.Id)
                .arg(Heat()))
            .toDouble();
    // A stored load of 1234.5, for example, has to read 1.2345 here.
    EXPECT_EQ(w->LabelText(QStringLiteral("NagrF")), QLocale().toString(load * 0.001, 'f', 4));
    EXPECT_EQ(w->LabelText(QStringLiteral("Edinica")), QStringLiteral("ГКал/ч"));

    // "Выделенные" with nothing selected: the source row, no consumers, totals 0.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Выделенные"))));
    EXPECT_EQ(w->Model().rowCount(), 1);
    EXPECT_EQ(w->Model().rowCount(w->Model().index(0, 0)), 0);
    EXPECT_EQ(w->LabelText(QStringLiteral("RasF")), QLocale().toString(0.0, 'f', 2));
    // The button works as a switch: the second click brings the consumers back.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Выделенные"))));

    // "Питаемые источники": one collapsed row per listed source that has results.
    ASSERT_TRUE(Click(Find<QCheckBox>(w, QStringLiteral("SubIstsCBox"))));
    ASSERT_TRUE(Refresh(*w));
    ASSERT_GE(w->Model().rowCount(), 1);
    // With several sources possible the rows start closed, unlike the single source, which opens
    // expanded.
    EXPECT_FALSE(w->Tree()->isExpanded(w->Model().index(0, 0)));

    // Show on scheme: a consumer, not a source row.
    TShownObjects shown;
    // Puts the recording object in the place of the scheme window for the rest of the test. It is
    // declared after shown, so the registration ends before shown is destroyed.
    TServiceRegistration<ISchemWindowService> reg(&shown);
    w->Tree()->setCurrentIndex(w->Model().index(0, 0));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Показать"))));
    // The focus is on the source row, which is no object of the consumer kind, so the button must
    // show nothing.
    EXPECT_TRUE(shown.Shown.isEmpty());
    w->Tree()->setCurrentIndex(w->Model().index(0, 0, w->Model().index(0, 0)));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Показать"))));
    ASSERT_EQ(shown.Shown.size(), 1);
    // The pair holds the object's id and its type.
    EXPECT_EQ(shown.Shown[0].second, int(obPotr));
}

// Moves the focus between nothing, a consumer and the source, and reads the panel's labels after
// each move.
TEST_F(ResultTablesTest, TheCombinedTablesFollowTheFocusInTheirDetailPanels)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    TResultTableForm* w = Open(f, QStringLiteral("acResPredGVS"), QStringLiteral("ResPredGVSForm"));
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->Model().rowCount(w->Model().index(0, 0)), 0);
    const QString zero1 = QLocale().toString(0.0, 'f', 1);
    // A bare 0 is the panel with no row in focus. A computed zero is written with decimals, so the
    // two states can be told apart.
    EXPECT_EQ(w->LabelText(QStringLiteral("TempVhG0")), QStringLiteral("0"));
    w->Tree()->setCurrentIndex(Child(*w, 0));
    // The planned inlet of the hot water follows the schedule, the heating inlet is 0.
    EXPECT_EQ(w->LabelText(QStringLiteral("TempVhG0")), FormatResValue(CurTvod_p, "%.1f"));
    EXPECT_EQ(w->LabelText(QStringLiteral("TempVhO0")), zero1);
    EXPECT_NE(w->LabelText(QStringLiteral("GNagr2")), QStringLiteral("0"));
    w->Tree()->setCurrentIndex(w->Model().index(0, 0));
    // The source row has no system of its own: the panel shows a formatted zero, not the load of
    // the consumer focused before.
    EXPECT_EQ(w->LabelText(QStringLiteral("GNagr2")), QLocale().toString(0.0, 'f', 2));
    // Taking the focus away must bring back the bare 0.
    w->Tree()->setCurrentIndex(QModelIndex());
    EXPECT_EQ(w->LabelText(QStringLiteral("GNagr2")), QStringLiteral("0"));
    SaveArtefact(
        Picture(w->parentWidget() ? w->parentWidget() : w), QStringLiteral("result-ResPredGVSForm-detail.png"));

    // The two-stage table's own spreadsheet: 21 columns, the loads beside the tree's.
    TResultTableForm* p = Open(f, QStringLiteral("acResGVSposlZSO"), QStringLiteral("GVSpOtopResForm"));
    ASSERT_NE(p, nullptr);
    const QString path = fDir.filePath(QStringLiteral("posl.xlsx"));
    // The answer is queued before the click, since the file dialog opens while the click is being
    // handled.
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(p, QStringLiteral("Экспорт"))));
    // Read by an outside program, so that the file is checked without the code that wrote it; no
    // value means the reader is not available.
    const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"));
    if (!sheet)
        GTEST_SKIP() << "no openpyxl";
    ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
    // Columns count from 0, so index 20 is the last of the 21.
    EXPECT_EQ(sheet->Cell(0, 20).value(QStringLiteral("v")).toString(), QStringLiteral("Тепл. нагр. Отоп МКал/ч Факт"));
    // Row 0 is the header and row 1 the source, which is told apart by its fill.
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("fill")).toString(), QStringLiteral("D3E2DD"));
    // The source row is left empty in this column, while the consumer row below must hold a real
    // number.
    EXPECT_TRUE(sheet->Cell(1, 11).isEmpty() || sheet->Cell(1, 11).value(QStringLiteral("v")).toString().isEmpty());
    EXPECT_EQ(sheet->Cell(2, 11).value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    // One header row, then one row for each node of the tree, the source included.
    EXPECT_EQ(sheet->RowCount(), 1 + p->Model().NodeCount());
}

// Combined systems hold each half from its own computation: at the design outdoor temperature
// the pre-connected table's hot-water and heating flows and its load totals are those of the
// halves' own loads (never the whole system's twice), and the two-stage table's detail panel
// shows the focused system's hot-water and heating loads apart.
TEST_F(ResultTablesTest, TheCombinedTablesShowEachHalfOfItsSystem)
{
    // The hot water (the kinds' own load columns) a third of each combined system, heating the rest.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE potr_systems SET NagrGVS = Nagr, NagrO = 2 * Nagr, NagrGVS_R = "
                                           "Nagr, NagrO_R = 2 * Nagr WHERE SysType = 2")));
    // The loads had to be set before this call: it moves most systems from kind 2 to other kinds,
    // where the condition above would no longer find them, and the run then works from the new
    // loads.
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    // Turns a label's text back into a number by the locale's rules, and fails the test if the
    // text is no number.
    const auto number = [](const QString& text) {
        bool ok = false;
        const double v = QLocale().toDouble(text, &ok);
        EXPECT_TRUE(ok) << S(text);
        return v;
    };
    // Only the source is filled in here; the kind and the network condition are added at each use.
    // The c. before the last mark gives Heat()'s leading IdNetwork its table.
    const QString of = QStringLiteral("FROM calc_systems c JOIN potr_systems p ON p.Id = c.IdSystem WHERE c.IdIstok = "
                                      "%1 AND c.SysType = %2 AND c.%3")
                           .arg(ActiveIstok.Id);
    // The schedule's design water is 150/70 °C; hot water comes back at its own return.
    const QStringList pre = fServer.SqlRows(
        QStringLiteral("SELECT sum(p.NagrGVS / (150 - CASE WHEN p.TempObr > 0 THEN p.TempObr ELSE 70 END)), "
                       "sum(p.NagrO / 80.0), sum(p.NagrGVS + p.NagrO) ") +
        of.arg(10).arg(Heat()));
    ASSERT_EQ(pre.size(), 1);
    // Flow is load over temperature drop. A load of 800 with a return of 70 gives 800 / 80 = 10;
    // with a return of 60 it gives 800 / 90, about 8.89. Heating always takes the drop of 80.
    const QStringList v = pre[0].split(QLatin1Char('|'));
    // A sum over no rows still returns one row, so its size alone would not show that systems of
    // the kind are missing.
    ASSERT_GT(v.value(2).toDouble(), 0) << "the demo run gave pre-connected systems";
    TResultTableForm* w = Open(f, QStringLiteral("acResPredGVS"), QStringLiteral("ResPredGVSForm"));
    ASSERT_NE(w, nullptr);
    // The labels are rounded for display, hence the tolerance of a hundredth.
    EXPECT_NEAR(number(w->LabelText(QStringLiteral("RasGP"))), v[0].toDouble(), 0.01);
    EXPECT_NEAR(number(w->LabelText(QStringLiteral("RasOP"))), v[1].toDouble(), 0.01);
    EXPECT_NEAR(number(w->LabelText(QStringLiteral("NagrP"))), v[2].toDouble(), 0.01);

    TResultTableForm* p = Open(f, QStringLiteral("acResGVSposlZSO"), QStringLiteral("GVSpOtopResForm"));
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->Model().rowCount(p->Model().index(0, 0)), 0);
    p->Tree()->setCurrentIndex(Child(*p, 0));
    // The id is the consumer's, taken from the row in focus, so the query below asks for the same
    // one the panel shows.
    const int first = p->Model().Node(p->Model().NodeOf(Child(*p, 0))).Id;
    const QStringList loads = fServer.SqlRows(QStringLiteral("SELECT p.NagrGVS_R, p.NagrO_R ") + of.arg(4).arg(Heat()) +
        QStringLiteral(" AND c.IdPotr = %1").arg(first));
    // Exactly one system is needed; with two it would not be clear whose loads the panel should
    // show.
    ASSERT_EQ(loads.size(), 1);
    EXPECT_NEAR(
        number(p->LabelText(QStringLiteral("GNagrPEdit"))), loads[0].section(QLatin1Char('|'), 0, 0).toDouble(), 0.01);
    EXPECT_NEAR(
        number(p->LabelText(QStringLiteral("ONagrPEdit"))), loads[0].section(QLatin1Char('|'), 1, 1).toDouble(), 0.01);
}

// Walks one window through its whole use. Later steps depend on earlier ones: the altered pipes
// are looked for in the spreadsheet, and the row order left by the sorting is the order that is
// exported.
TEST_F(ResultTablesTest, ThePipeTableAgreesSortsSearchesShowsExportsAndPrints)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    // One pipe with its return line closed.
    const QString closed =
        One(QStringLiteral("SELECT IdElem FROM calc_pipes WHERE IdIstok = %1 AND %2 ORDER BY IdElem LIMIT 1")
                .arg(ActiveIstok.Id)
                .arg(Heat()));
    // StepO belongs to the return line; the supply line of the same pipe is left as it was.
    fServer.Sql(QStringLiteral("UPDATE calc_pipes SET StepO = 1 WHERE IdElem = %1").arg(closed));
    // And one whose flows run against the section: -3,10 and -12,50.
    const QString reverse =
        One(QStringLiteral("SELECT IdElem FROM calc_pipes WHERE IdIstok = %1 AND %2 ORDER BY IdElem "
                           "LIMIT 1 OFFSET 1")
                .arg(ActiveIstok.Id)
                .arg(Heat()));
    fServer.Sql(QStringLiteral("UPDATE calc_pipes SET RashodP = -3.1, RashodO = -12.5 WHERE IdElem = %1").arg(reverse));
    TResultTableForm* w = Open(f, QStringLiteral("acResUchastki"), QStringLiteral("UchResForm"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ведомир - Результаты - Участки сети"));
    // The left join with COALESCE keeps a pipe that has no parameters, with length 0, so that the
    // number of rows and the total can both be compared.
    const QStringList stored = fServer.SqlRows(
        QStringLiteral("SELECT c.IdElem, COALESCE(s.DlinaP, 0) FROM calc_pipes c LEFT JOIN section_params s ON "
                       "s.IdSection = c.IdElem WHERE c.IdIstok = %1 AND c.%2 ORDER BY c.IdElem")
            .arg(ActiveIstok.Id)
            .arg(Heat()));
    ASSERT_FALSE(stored.isEmpty());
    // The same model is used through each refresh below, so the reference stays in use to the end.
    TResTreeModel& m = w->Model();
    ASSERT_EQ(m.rowCount(m.index(0, 0)), stored.size());
    double total = 0;
    for (const QString& r : stored)
        total += r.section('|', 1, 1).toDouble();
    // The source row carries the sum of its pipes' lengths.
    EXPECT_EQ(m.data(m.index(0, 2), Qt::DisplayRole).toString(), FormatResValue(total, "%6.1f"));
    // The legend's limits are the 5, 8 and 50 that Calculated puts into ParamSet.
    EXPECT_EQ(w->LabelText(QStringLiteral("uPotLab0")), QStringLiteral("- до 5 мм/м"));
    EXPECT_EQ(w->LabelText(QStringLiteral("uPotLab2")), QStringLiteral("- от 8 до 50 мм/м"));
    EXPECT_EQ(w->LabelText(QStringLiteral("uPotLab3")), QStringLiteral("- свыше 50 мм/м"));
    // The closed line: "закр" and grey.
    int closedRow = -1;
    // Found by id, so the check does not depend on where the pipe stands in the list.
    for (int i = 0; i < m.rowCount(m.index(0, 0)); ++i)
        if (m.Node(m.NodeOf(Child(*w, i))).Id == closed.toInt())
            closedRow = i;
    ASSERT_GE(closedRow, 0);
    // Column 15 gives the state of the return line.
    EXPECT_EQ(m.data(Child(*w, closedRow, 15), Qt::DisplayRole).toString(), QStringLiteral("закр"));
    EXPECT_EQ(Background(*w, Child(*w, closedRow, 3)), QColor(200, 200, 200));
    SaveArtefact(Picture(w->parentWidget() ? w->parentWidget() : w), QStringLiteral("result-UchResForm.png"));

    // A click on the length's header sorts descending, the next ascending.
    QHeaderView* h = w->Tree()->header();
    // Sends a real click to the header, five pixels inside the section, where the header's own
    // sorting takes it up.
    const auto clickHeader = [&](int section) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 5, 5));
    };
    // Reads the numbers behind the cells, not their text. The second argument of Value counts
    // values, not tree columns: length is value 0 and stands in column 2.
    const auto lengths = [&] {
        QList<double> r;
        for (int i = 0; i < m.rowCount(m.index(0, 0)); ++i)
            r.append(m.Value(m.NodeOf(Child(*w, i)), 0));
        return r;
    };
    clickHeader(2);
    QList<double> l = lengths();
    // Read from the end, a descending list is ascending; equal lengths next to each other are
    // allowed.
    EXPECT_TRUE(std::is_sorted(l.rbegin(), l.rend()));
    clickHeader(2);
    l = lengths();
    EXPECT_TRUE(std::is_sorted(l.begin(), l.end()));

    // The search panel finds a section by its end node.
    const QString end = m.data(Child(*w, 3, 1), Qt::DisplayRole).toString();
    {
        // Found by type inside the window, then filled in as a user would: column 1, the whole
        // text, search downwards.
        auto* search = w->findChild<TSearchVSTFrame*>();
        ASSERT_NE(search, nullptr);
        search->ColumnCBox->setCurrentIndex(1);
        search->SearchEdit->setText(end);
        search->WholeCB->setChecked(true);
        search->SearchDownBtnClick();
        // Several sections may end at the same node, so the text of the row found is compared and
        // not its position. Column 1 is read whatever column has the focus.
        EXPECT_EQ(
            m.data(m.index(w->Tree()->currentIndex().row(), 1, w->Tree()->currentIndex().parent()), Qt::DisplayRole)
                .toString(),
            end);
    }

    // "Показать" shows the focused section on the scheme.
    TShownObjects shown;
    TServiceRegistration<ISchemWindowService> reg(&shown);
    w->Tree()->setCurrentIndex(Child(*w, 0));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Показать"))));
    ASSERT_EQ(shown.Shown.size(), 1);
    // The scheme gets Id2D, which is not the node's own Id, together with the type for a pipe.
    EXPECT_EQ(shown.Shown[0], qMakePair(m.Node(m.NodeOf(Child(*w, 0))).Id2D, int(obTruba)));

    // Sections inside buildings: their system as the end, grey, and "Показать" says why not.
    ASSERT_TRUE(Click(Find<QCheckBox>(w, QStringLiteral("VnutrUchCBox"))));
    ASSERT_TRUE(Refresh(*w));
    // A section with Id2D of 0 has no object on the scheme; that is how an inner one is
    // recognised.
    int inner = -1;
    for (int i = 0; i < m.rowCount(m.index(0, 0)) && inner < 0; ++i)
        if (m.Node(m.NodeOf(Child(*w, i))).Id2D == 0)
            inner = i;
    ASSERT_GE(inner, 0);
    EXPECT_TRUE(m.data(Child(*w, inner, 1), Qt::DisplayRole).toString().contains(QStringLiteral(" (")));
    EXPECT_EQ(Background(*w, Child(*w, inner, 4)), QColor(200, 200, 200));
    w->Tree()->setCurrentIndex(Child(*w, inner));
    // The recorder collects texts, so it is emptied to compare just the one message.
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Показать"))));
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Данный участок является внутренним!")});
    // Switched off again, so that the spreadsheet below is checked without the inner sections.
    ASSERT_TRUE(Click(Find<QCheckBox>(w, QStringLiteral("VnutrUchCBox"))));
    ASSERT_TRUE(Refresh(*w));

    // The spreadsheet: its own headers, numbers as numbers, the return flow without its minus,
    // "закр" as text, the source row shaded.
    const QString path = fDir.filePath(QStringLiteral("uch.xlsx"));
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Экспорт"))));
    const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"));
    // An if and not a skip: without the reader the print further down can still be tested.
    if (sheet) {
        ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
        EXPECT_EQ(
            sheet->Cell(0, 13).value(QStringLiteral("v")).toString(), QStringLiteral("Фактический расход, т/ч Обр."));
        EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("fill")).toString(), QStringLiteral("D3E2DD"));
        EXPECT_EQ(sheet->RowCount(), 1 + m.NodeCount());
        // The header and the source take the first two sheet rows, so child i stands in row 2 + i.
        for (int i = 0; i < m.rowCount(m.index(0, 0)); ++i) {
            const int node = m.NodeOf(Child(*w, i));
            const QJsonObject ret = sheet->Cell(2 + i, 13);
            EXPECT_EQ(ret.value(QStringLiteral("t")).toString(), QStringLiteral("n"));
            // Value 11 is the flow shown in column 13. The sheet holds it without sign and with
            // two decimals; 0.006 lets the two sides round a half differently.
            EXPECT_NEAR(
                ret.value(QStringLiteral("v")).toDouble(), std::abs(std::round(m.Value(node, 11) * 100) / 100), 0.006)
                << S(m.CellText(node, 13));
            EXPECT_EQ(sheet->Cell(2 + i, 2).value(QStringLiteral("t")).toString(), QStringLiteral("n"));
            if (m.Node(node).Id == reverse.toInt()) {
                // The tree still shows -12.50 while the sheet has 12.5. The supply flow beside it
                // keeps its minus, so only the return column is changed.
                EXPECT_EQ(m.CellText(node, 13), FormatResValue(-12.5, "%6.2f"));
                EXPECT_DOUBLE_EQ(ret.value(QStringLiteral("v")).toDouble(), 12.5);
                EXPECT_DOUBLE_EQ(sheet->Cell(2 + i, 12).value(QStringLiteral("v")).toDouble(), -3.1);
            }
            if (m.Node(node).Id == closed.toInt()) {
                EXPECT_EQ(sheet->Cell(2 + i, 15).value(QStringLiteral("v")).toString(), QStringLiteral("закр"));
                // The type s is text, where the open lines beside it need not be.
                EXPECT_EQ(sheet->Cell(2 + i, 15).value(QStringLiteral("t")).toString(), QStringLiteral("s"));
            }
        }
    }

    // The print: a preview whose PDF holds the titles, the column titles, the source and footer.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Печать"))));
    // The preview is reached through a global pointer, which the fixture's TearDown also uses to
    // close it.
    ASSERT_NE(PreviewForm, nullptr);
    EXPECT_EQ(PreviewForm->windowTitle(), QStringLiteral("Результаты - Участки"));
    const QString pdf = fDir.filePath(QStringLiteral("uch.pdf"));
    ASSERT_TRUE(PreviewForm->SaveTo(pdf, 0));
    const std::optional<QString> text = PdfText(pdf);
    // Ends the test as skipped; by now everything that does not need the tool has been checked.
    if (!text)
        GTEST_SKIP() << "no pdftotext";
    for (const QString& t :
        {QStringLiteral("Результаты гидравлического расчета"), QStringLiteral("Участки"), QStringLiteral("Узел"),
            QStringLiteral("Состояние"), ActiveIstok.Caption, QStringLiteral("Страница: 1"), QStringLiteral("Ведомир")})
        EXPECT_TRUE(text->contains(t)) << S(t);
    PdfPageToPng(pdf, 1, ArtefactsDir() + QStringLiteral("/result-UchResForm-print.png"));
}

TEST_F(ResultTablesTest, AnEmptyTablePrintsNothing)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    TResultTableForm* w = Open(f, QStringLiteral("acResPotrZSO"), QStringLiteral("PotrResForm"));
    ASSERT_NE(w, nullptr);
    // Deleted while the window is open, so the table becomes empty only with the refresh that
    // follows.
    fServer.Sql(QStringLiteral("DELETE FROM calc_systems WHERE IdIstok = %1").arg(ActiveIstok.Id));
    ASSERT_TRUE(Refresh(*w));
    // Without results the source row is gone as well, not just its children.
    EXPECT_EQ(w->Model().rowCount(), 0);
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Печать"))));
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Отсутствуют данные для печати!")});
    // Only the message may appear; no preview is created for an empty table.
    EXPECT_EQ(PreviewForm, nullptr);
}

// Tries the replacement first without and then with full access, and counts the requests the
// server received.
TEST_F(ResultTablesTest, RecommendedDiametersAreListedPerLineAndReplacedOnTheServer)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    TResultTableForm* w = Open(f, QStringLiteral("acRecDiams"), QStringLiteral("RecomDiamsForm"));
    ASSERT_NE(w, nullptr);
    TResTreeModel& m = w->Model();
    const int pipes =
        One(QStringLiteral("SELECT count(*) FROM calc_pipes WHERE IdIstok = %1 AND %2").arg(ActiveIstok.Id).arg(Heat()))
            .toInt();
    ASSERT_GT(pipes, 0);
    // Each pipe gives two rows, supply then return, so even rows are supply and odd rows return,
    // as the next two checks show.
    ASSERT_EQ(m.rowCount(m.index(0, 0)), 2 * pipes);
    EXPECT_EQ(m.data(Child(*w, 0, 2), Qt::DisplayRole).toString(), QStringLiteral("подающий"));
    EXPECT_EQ(m.data(Child(*w, 1, 2), Qt::DisplayRole).toString(), QStringLiteral("обратный"));
    EXPECT_EQ(m.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Рекомендуемый диаметр, мм"));
    // The section and its recommended supply diameter are kept now, to be compared with the stored
    // one after the replacement.
    const int section = m.Node(m.NodeOf(Child(*w, 0))).Id2D;
    const double supply = m.Value(m.NodeOf(Child(*w, 0)), 2);

    // Without full access to the hydraulic parameters the server refuses: no success message.
    fServer.AllowEditing(UserRoleId);
    // Access 1 is not enough for the replacement; 2, set further down, is.
    fServer.SetAccess(UserRoleId, QStringLiteral("Dat_Uch_HydroParams"), 1);
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Заменить"))));
    ASSERT_FALSE(fClient.Boxes.Texts.isEmpty());
    EXPECT_FALSE(fClient.Boxes.Texts.contains(
        QStringLiteral("Произведена замена диаметров! Необходимо перерасчитать источники!")));
    // The last message must name the right that is lacking, so that the user learns why nothing
    // was replaced.
    EXPECT_TRUE(fClient.Boxes.Texts.last().contains(QStringLiteral("Dat_Uch_HydroParams")))
        << S(fClient.Boxes.Texts.last());
    // The wait window has to be closed after a refusal too.
    EXPECT_EQ(WaitForm, nullptr);

    // With it, every line's request, the collapsed ones too, and the message (on a few sections,
    // so that the server's log of calls holds them all).
    fServer.SetAccess(UserRoleId, QStringLiteral("Dat_Uch_HydroParams"), 2);
    // Leaves twelve pipe rows of the active source. At two table rows for a pipe that makes 24
    // requests from it.
    fServer.Sql(QStringLiteral("DELETE FROM calc_pipes WHERE IdIstok = %1 AND IdElem NOT IN (SELECT IdElem FROM "
                               "calc_pipes WHERE IdIstok = %1 ORDER BY IdElem LIMIT 12)")
                    .arg(ActiveIstok.Id));
    ASSERT_TRUE(Click(Find<QCheckBox>(w, QStringLiteral("SubIstsCBox"))));
    ASSERT_TRUE(Refresh(*w));
    // Makes sure the rows really are collapsed, since the point is that they are still replaced.
    ASSERT_FALSE(w->Tree()->isExpanded(m.index(0, 0)));
    // Counted in the model over each source, so the sum does not depend on what is expanded.
    int rows = 0;
    for (int s = 0; s < m.rowCount(); ++s)
        rows += m.rowCount(m.index(s, 0));
    // Counts the calls by name in the comma-separated log the server keeps for this user.
    const auto replaceCalls = [&] {
        return int(fServer.CallLog(QStringLiteral("ivanov")).split(',').count(QStringLiteral("GetDiamProekt")));
    };
    // The refused attempt above may have left calls in the log, so only the difference is
    // compared.
    const int before = replaceCalls();
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Заменить"))));
    EXPECT_EQ(fClient.Boxes.Texts,
        QStringList {QStringLiteral("Произведена замена диаметров! Необходимо перерасчитать источники!")});
    EXPECT_EQ(replaceCalls() - before, rows);
    // The supply diameter in the database must now be the recommended one read before the
    // replacement.
    EXPECT_DOUBLE_EQ(
        One(QStringLiteral("SELECT DiamV_P FROM section_params WHERE IdSection = %1").arg(section)).toDouble(), supply);
    SaveArtefact(Picture(w->parentWidget() ? w->parentWidget() : w), QStringLiteral("result-RecomDiamsForm.png"));

    // The spreadsheet of the tree's own captions.
    const QString path = fDir.filePath(QStringLiteral("diams.xlsx"));
    // Queued before the click, for the file dialog that the export opens.
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Экспорт"))));
    const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"));
    if (!sheet)
        GTEST_SKIP() << "no openpyxl";
    EXPECT_EQ(sheet->Cell(0, 2).value(QStringLiteral("v")).toString(), QStringLiteral("Тип трубопровода"));
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("fill")).toString(), QStringLiteral("D3E2DD"));
    // The header and one row for each node, those of collapsed sources included.
    EXPECT_EQ(sheet->RowCount(), 1 + m.NodeCount());
}

// Goes through the three cold-water tables of one pumping station: pipes, consumers and
// recommended diameters.
TEST_F(ResultTablesTest, TheColdWaterTablesListTheActiveSourceAndMarkDeviatingDiameters)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    // The limits are set here because this test does not go through Calculated, which sets them
    // for the others.
    ParamSet.UdPot0 = 5;
    ParamSet.UdPot1 = 8;
    ParamSet.UdPot2 = 50;
    ParamSet.WindMonitors.Res = 0;
    ASSERT_NO_FATAL_FAILURE(RunColdWater(f));
    const int pipes =
        One(QStringLiteral("SELECT count(*) FROM calc_pipes WHERE IdIstok = %1 AND IdNetwork = 3").arg(ActiveIstok.Id))
            .toInt();
    // Three pipes are needed for the three deviations tried below.
    ASSERT_GE(pipes, 3);

    // The same command as for the heating network, but with a cold-water network active it opens
    // another window.
    TResultTableForm* w = Open(f, QStringLiteral("acResUchastki"), QStringLiteral("UchResHolForm"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Результаты -> Трубопроводы"));
    ASSERT_EQ(w->Model().rowCount(), 1);
    EXPECT_EQ(w->Model().rowCount(w->Model().index(0, 0)), pipes);
    // This table has no choice of fed sources; it lists the active one alone.
    EXPECT_EQ(w->findChild<QCheckBox*>(QStringLiteral("SubIstsCBox")), nullptr);
    SaveArtefact(Picture(w->parentWidget() ? w->parentWidget() : w), QStringLiteral("result-UchResHolForm.png"));

    // The cold-water consumers: as many as the run stored for the source.
    TResultTableForm* hol = Open(f, QStringLiteral("acResHolPotr"), QStringLiteral("PotrHolResForm"));
    ASSERT_NE(hol, nullptr);
    const int consumers =
        One(QStringLiteral("SELECT count(*) FROM calc_systems WHERE IdIstok = %1 AND SysType = 11").arg(ActiveIstok.Id))
            .toInt();
    ASSERT_GT(consumers, 0) << "the demo's houses on the water main take cold water";
    // The consumers and the one source row.
    EXPECT_EQ(hol->Model().NodeCount(), consumers + 1);
    SaveArtefact(Picture(hol->parentWidget() ? hol->parentWidget() : hol), QStringLiteral("result-PotrHolResForm.png"));

    TResultTableForm* d = Open(f, QStringLiteral("acRecDiams"), QStringLiteral("UchHolRecDiamsForm"));
    ASSERT_NE(d, nullptr);
    TResTreeModel& m = d->Model();
    // One row for a pipe here, where the heating table has two.
    ASSERT_EQ(m.rowCount(m.index(0, 0)), pipes);
    // Current diameters 4 %, 6 % and 6 % off the recommended ones.
    const double ratios[] = {104, 106, 94};
    for (int i = 0; i < 3; ++i) {
        const TResNode& n = m.Node(m.NodeOf(Child(*d, i)));
        // Works back from the recommended diameter: 104 with a ratio of 104 gives a current one of
        // 100, so the recommended is 4 % above it.
        const double current = m.Value(m.NodeOf(Child(*d, i)), 2) * 100 / ratios[i];
        // An UPDATE alone would change nothing for a section without a row, so one is added first
        // if missing. Seventeen digits carry the double over without loss.
        fServer.Sql(
            QStringLiteral("INSERT OR IGNORE INTO section_params (IdSection) VALUES (%1); UPDATE section_params "
                           "SET DiamV_P = %2 WHERE IdSection = %1")
                .arg(n.Id2D)
                .arg(QString::number(current, 'g', 17)));
    }
    auto* edit = Find<QLineEdit>(d, QStringLiteral("OtklonEdit"));
    ASSERT_NE(edit, nullptr);
    // The letter must be refused as it is typed, leaving 5 as the limit in per cent.
    ASSERT_TRUE(TypeInto(edit, QStringLiteral("5x")));
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    // The table was filled before the diameters were changed and has not been refreshed, so the
    // marking has to take the current ones from the server.
    ASSERT_TRUE(Click(FindButton(d, QStringLiteral("Отметить"))));
    // 4 % is within the limit of 5; the other two are 6 % off, one above and one below, and both
    // are marked.
    EXPECT_FALSE(m.Node(m.NodeOf(Child(*d, 0))).isMark);
    EXPECT_TRUE(m.Node(m.NodeOf(Child(*d, 1))).isMark);
    EXPECT_TRUE(m.Node(m.NodeOf(Child(*d, 2))).isMark);
    EXPECT_EQ(Background(*d, Child(*d, 1, 3)), QColor(243, 223, 180));
    EXPECT_EQ(Background(*d, Child(*d, 0, 3)), QColor(Qt::white));
    SaveArtefact(Picture(d->parentWidget() ? d->parentWidget() : d), QStringLiteral("result-UchHolRecDiamsForm.png"));
    ASSERT_TRUE(Refresh(*d));
    // Marks do not outlast a refresh.
    EXPECT_FALSE(m.Node(m.NodeOf(Child(*d, 1))).isMark);
    // A deviation that is no number.
    fClient.Boxes.Texts.clear();
    // setText bypasses the checks made on typed keys, so the field can be given a text that is no
    // number.
    edit->setText(QStringLiteral("-"));
    ASSERT_TRUE(Click(FindButton(d, QStringLiteral("Отметить"))));
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Некорректное значение параметра - Отклонение!")});
    // The wrong value stops the marking but leaves the rows in place.
    EXPECT_EQ(m.rowCount(m.index(0, 0)), pipes);

    // Its print: the title, the column titles and the source.
    ASSERT_TRUE(Click(FindButton(d, QStringLiteral("Печать"))));
    ASSERT_NE(PreviewForm, nullptr);
    EXPECT_EQ(PreviewForm->windowTitle(), QStringLiteral("Результаты - Участки - Рекомендуемые диаметры"));
    const QString pdf = fDir.filePath(QStringLiteral("diams.pdf"));
    ASSERT_TRUE(PreviewForm->SaveTo(pdf, 0));
    const std::optional<QString> text = PdfText(pdf);
    // Skips the remaining checks when the tool is not there; the preview itself has been checked.
    if (!text)
        GTEST_SKIP() << "no pdftotext";
    for (const QString& t : {QStringLiteral("Рекомендуемые диаметры"), QStringLiteral("Длина, м"), ActiveIstok.Caption,
             QStringLiteral("Страница: 1")})
        EXPECT_TRUE(text->contains(t)) << S(t);
    PdfPageToPng(pdf, 1, ArtefactsDir() + QStringLiteral("/result-UchHolRecDiamsForm-print.png"));
}

// The legend of a result table as the user reads it: each entry's text and the colour of the
// square beside it, as painted.
struct TLegendEntry
{
    // The whole text of the label, with its leading dash.
    QString Text;
    // Colour of the middle of the square, as it appears on the screen.
    QColor Colour;
};

// Finds the entries by how they look and not by widget names: a visible label starting with a
// dash, and the coloured square that goes with it. A label without such a square is left out.
QList<TLegendEntry> ReadLegend(TResultTableForm& w)
{
    QList<TLegendEntry> out;
    const QList<QLabel*> labels = w.findChildren<QLabel*>();
    for (QLabel* text : labels) {
        if (!text->isVisible() || !text->text().startsWith(QStringLiteral("- ")))
            continue;
        // The square is the small label just left of the text, on its line.
        QLabel* square = nullptr;
        // A square is 12 by 12, has the same parent, ends left of the text and lies within 6
        // pixels of its middle height. Of several, the rightmost wins: with squares at x 10 and
        // 110 and the text at 130, it is the one at 110.
        for (QLabel* l : labels)
            if (l != text && l->isVisible() && l->size() == QSize(12, 12) &&
                l->parentWidget() == text->parentWidget() && l->geometry().right() < text->x() &&
                std::abs(l->geometry().center().y() - text->geometry().center().y()) < 6 &&
                (!square || l->x() > square->x()))
                square = l;
        if (!square)
            continue;
        // The widget is painted into an image and its middle pixel read, so a border does not
        // count.
        const QImage shot = square->grab().toImage();
        out.append({text->text(), shot.pixelColor(shot.width() / 2, shot.height() / 2)});
    }
    // The order of child widgets says nothing about the legend, so the entries are put in order by
    // text.
    std::sort(out.begin(), out.end(), [](const TLegendEntry& a, const TLegendEntry& b) { return a.Text < b.Text; });
    return out;
}

// The entry of the legend a pipe row's own values fall in, read as the user reads the table and
// its legend: a closed line or a section inside a building is "- перекрыт"; a line without flow
// "- нулевой расход"; else the class of its larger specific loss by the limits the legend writes.
QString LegendEntryOf(TResultTableForm& w, const QModelIndex& row, const QList<TLegendEntry>& legend)
{
    TResTreeModel& m = w.Model();
    const int node = m.NodeOf(row);
    // Columns are found by their headers, so the same code serves tables with different column
    // positions.
    const QList<TResColumn>& cols = w.Decl().Columns;
    // A section with Id2D of 0 lies inside a building and counts as closed from the start.
    bool closed = m.Node(node).Id2D == 0, noFlow = false;
    double loss = 0;
    // A header may match for both supply and return. One closed line or one zero flow is enough
    // for the row, while of the losses the larger counts.
    for (int c = 0; c < cols.size(); ++c) {
        const QString h = cols[c].Header;
        if (h.startsWith(QStringLiteral("Состояние")))
            closed = closed ||
                m.data(m.index(row.row(), c, row.parent()), Qt::DisplayRole).toString() == QStringLiteral("закр");
        else if (h.startsWith(QStringLiteral("Фактический расход")))
            noFlow = noFlow || m.Value(node, cols[c].SortKey) == 0;
        else if (h.startsWith(QStringLiteral("Удельные потери")))
            loss = std::max(loss, m.Value(node, cols[c].SortKey));
    }
    // The order of these tests is the rule: closed comes before no flow, and no flow before any
    // class of loss.
    if (closed)
        return QStringLiteral("- перекрыт");
    if (noFlow)
        return QStringLiteral("- нулевой расход");
    static const QRegularExpression upTo(QStringLiteral("^- до (\\d+) мм/м$")),
        between(QStringLiteral("^- от (\\d+) до (\\d+) мм/м$")), above(QStringLiteral("^- свыше (\\d+) мм/м$"));
    // The upper limit belongs to the lower class. With limits 1, 2 and 20 a loss of 2 falls in 1
    // to 2, a loss of 2.5 in 2 to 20, and 20.5 above 20.
    for (const TLegendEntry& e : legend) {
        QRegularExpressionMatch a = upTo.match(e.Text), b = between.match(e.Text), c = above.match(e.Text);
        if ((a.hasMatch() && loss <= a.captured(1).toDouble()) ||
            (b.hasMatch() && b.captured(1).toDouble() < loss && loss <= b.captured(2).toDouble()) ||
            (c.hasMatch() && loss > c.captured(1).toDouble()))
            return e.Text;
    }
    // An empty string means that no entry fits; the caller treats that as a failure.
    return QString();
}

// Every result table with a legend, after a run on the demo town with limits that spread its
// pipes over the classes, one line closed, one without flow and one of a great loss: each row
// is painted in the colour of the legend's entry its own values fall in, and the entries are
// told apart by their colours.
TEST_F(ResultTablesTest, EveryTableWithALegendPaintsItsRowsInTheLegendsColours)
{
    // How each table with a legend is reached: its network's base and the window's name.
    const struct
    {
        // Class name as the table's declaration gives it, for the comparison with the declared
        // tables.
        const char* Class;
        // A base of 2 makes the loop switch to the cold-water network before opening the table.
        int Base;
        // Object name of the window that the pipe command opens on that network.
        const char* Window;
    } cases[] = {{"TUchResForm", 0, "UchResForm"}, {"TUchResHolForm", 2, "UchResHolForm"}};
    QStringList withLegend, reached;
    // Collects the tables that declare a legend, so that a newly declared one makes the comparison
    // below fail until it is added to the cases. The order counts too.
    for (const TResTableDecl& d : ResTableDecls())
        if (d.LossLegend)
            withLegend << QString::fromLatin1(d.ClassName);
    for (const auto& c : cases)
        reached << QString::fromLatin1(c.Class);
    ASSERT_EQ(withLegend, reached) << "a table with a legend that this test does not open";

    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Class);
        // The heating case has to come first: this call changes the active network and source,
        // which the queries below use.
        if (c.Base == 2)
            ASSERT_NO_FATAL_FAILURE(RunColdWater(f));
        // Three pipes of the source made to stand for the entries a run seldom gives.
        const QStringList ids = fServer.SqlRows(
            QStringLiteral("SELECT c.IdElem FROM calc_pipes c JOIN section_params s ON s.IdSection = c.IdElem WHERE "
                           "c.IdIstok = %1 AND c.IdNetwork = %2 AND s.DlinaP > 0 ORDER BY c.IdElem LIMIT 3")
                .arg(ActiveIstok.Id)
                .arg(ActiveNetwork.Id));
        ASSERT_EQ(ids.size(), 3);
        // The first pipe has its supply line closed.
        fServer.Sql(QStringLiteral("UPDATE calc_pipes SET StepP = 1 WHERE IdElem = %1").arg(ids[0]));
        // The second has no supply flow, which is enough for the class without flow.
        fServer.Sql(QStringLiteral("UPDATE calc_pipes SET RashodP = 0 WHERE IdElem = %1").arg(ids[1]));
        // The loss is 0.05 for each metre of length, or 50 mm/m, well above the limit of 20. Both
        // lines are also opened, since a closed one would take precedence. The query above takes
        // only lengths over 0, so there is a length to divide by.
        fServer.Sql(QStringLiteral("UPDATE calc_pipes SET PoteriP = 0.05 * (SELECT DlinaP FROM section_params WHERE "
                                   "IdSection = %1), PoteriO = 0.05 * (SELECT DlinaP FROM section_params WHERE "
                                   "IdSection = %1), StepP = 0, StepO = 0 WHERE IdElem = %1")
                        .arg(ids[2]));
        // Low limits spread the ordinary pipes over the classes. They are set before the window
        // opens, since the legend writes them out.
        ParamSet.UdPot0 = 1;
        ParamSet.UdPot1 = 2;
        ParamSet.UdPot2 = 20;
        TResultTableForm* w = Open(f, QStringLiteral("acResUchastki"), QString::fromLatin1(c.Window));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Refresh(*w));
        const QList<TLegendEntry> legend = ReadLegend(*w);
        ASSERT_EQ(legend.size(), kResLegendEntries);
        // Compares each pair once; two entries of the same colour could not be told apart in the
        // table.
        for (int i = 0; i < legend.size(); ++i)
            for (int j = i + 1; j < legend.size(); ++j)
                EXPECT_NE(legend[i].Colour, legend[j].Colour) << S(legend[i].Text) << " and " << S(legend[j].Text);
        TResTreeModel& m = w->Model();
        const int rows = m.rowCount(m.index(0, 0));
        // More rows than the three altered ones, so that pipes with the run's own results are
        // checked too.
        ASSERT_GT(rows, 3);
        QSet<QString> seen;
        for (int i = 0; i < rows; ++i) {
            const QString entry = LegendEntryOf(*w, Child(*w, i), legend);
            ASSERT_FALSE(entry.isEmpty()) << "row " << i;
            seen << entry;
            const auto it =
                std::find_if(legend.begin(), legend.end(), [&](const TLegendEntry& e) { return e.Text == entry; });
            ASSERT_NE(it, legend.end());
            // Only the first column's colour is compared.
            EXPECT_EQ(Background(*w, Child(*w, i)), it->Colour)
                << "row " << i << " of " << S(m.Node(m.NodeOf(Child(*w, i))).Cap) << " falls in " << S(entry);
        }
        // Three entries are forced by the altered pipes; a fourth must come from the others.
        EXPECT_GE(seen.size(), 4) << S(QStringList(seen.begin(), seen.end()).join(QLatin1Char('|')));
        // Shows that each altered pipe really reached its class, so those colours were in fact
        // compared.
        for (const char* e : {"- перекрыт", "- нулевой расход", "- свыше 20 мм/м"})
            EXPECT_TRUE(seen.contains(QString::fromUtf8(e))) << e;
        SaveArtefact(Picture(w->parentWidget() ? w->parentWidget() : w),
            QStringLiteral("result-legend-%1.png").arg(QLatin1String(c.Window)));
    }
}

// Prints a plain and a combined table and looks for the expected phrases in the text of the PDF.
TEST_F(ResultTablesTest, TheConsumerReportsPrintTheirTitlesSourcesTotalsAndAdditionalInformation)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    const struct
    {
        const char* Action;
        const char* Window;
        // Title of the preview window, which is not the same as the title of the table.
        const char* Preview;
        // Phrases that only this report must contain; those common to both are added in the loop.
        QStringList Texts;
    } cases[] = {
        {"acResPotrZSO", "PotrResForm", "Результаты - Потребители: зависимые системы отопления",
            {QStringLiteral("Потребители: зависимые системы отопления"), QStringLiteral("Итого:"),
                QStringLiteral("Наименование")}},
        {"acResGVSposlZSO", "GVSpOtopResForm", "Результаты -> ГВС 2-ступ. послед. + ЗСО",
            {QStringLiteral("Потребители: ГВС 2-ступ. посл. + Зав. сис. отопления"), QStringLiteral("система ГВС:"),
                QStringLiteral("Дополнительная информация")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        TResultTableForm* w = Open(f, QString::fromLatin1(c.Action), QString::fromLatin1(c.Window));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Печать"))));
        ASSERT_NE(PreviewForm, nullptr);
        EXPECT_EQ(PreviewForm->windowTitle(), QString::fromUtf8(c.Preview));
        const QString pdf = fDir.filePath(QString::fromLatin1(c.Window) + QStringLiteral(".pdf"));
        ASSERT_TRUE(PreviewForm->SaveTo(pdf, 0));
        // Closed in each pass, so the next one examines a preview of its own.
        delete PreviewForm;
        const std::optional<QString> text = PdfText(pdf);
        if (!text)
            GTEST_SKIP() << "no pdftotext";
        // The common phrases are the main heading, the source's name and the page number.
        for (const QString& t : c.Texts +
                QStringList {QStringLiteral("Результаты гидравлического расчета"), ActiveIstok.Caption,
                    QStringLiteral("Страница: 1")})
            EXPECT_TRUE(text->contains(t)) << S(t);
        PdfPageToPng(pdf, 1, ArtefactsDir() + QStringLiteral("/result-%1-print.png").arg(QLatin1String(c.Window)));
    }
}

// A consumer table asks the server for the fields its rows take, of the many numbers kept for
// a system: the answer carries those alone, row for row the same values as the whole answer;
// a read-only answer of any call is cut so too, and an open that names none gets every field.
TEST_F(ResultTablesTest, AConsumerTableReadsOnlyTheFieldsItsRowsTake)
{
    TMainCForm* f = Calculated();
    ASSERT_NE(f, nullptr);
    // The field names are worked out from the table's declaration, the same one that describes its
    // columns.
    const QStringList fields = ResQueryFields(*FindResTableDecl(QStringLiteral("TPotrResForm")), 1);
    for (const char* name : {"Id", "Tip", "Cod", "StreetCap", "NaznCap", "Rashod_F", "Nagr_f", "TVoda_F"})
        EXPECT_TRUE(fields.contains(QLatin1String(name))) << name;
    // A field the table does not use must not be asked for.
    EXPECT_FALSE(fields.contains(QStringLiteral("Visota")));
    TSocketConnection& c = *Dm->SConnection1;
    int network = ActiveNetwork.Id, source = ActiveIstok.Id, none = 0;
    // This call comes first; both openings after it read the data set it leaves on the server,
    // which is why they can be compared row by row.
    ResultCalls::DoQuery(c, 0, network, source, none, 1001);
    const TRowTable whole = c.OpenTable(QStringLiteral("dspPotrSystem"));
    // The extra name does not exist. The server has to pass over it, so the answer has exactly as
    // many fields as were really asked for.
    const TRowTable cut = c.OpenTable(QStringLiteral("dspPotrSystem"), fields + QStringList {QStringLiteral("Nope")});
    // The margin of ten makes sure the short answer really leaves out a good part of the whole.
    EXPECT_GT(whole.FieldCount(), fields.size() + 10);
    ASSERT_EQ(cut.FieldCount(), fields.size());
    // With no rows the comparison below would pass without comparing anything.
    ASSERT_GT(whole.RowCount(), 0);
    ASSERT_EQ(cut.RowCount(), whole.RowCount());
    for (int i = 0; i < cut.FieldCount(); ++i) {
        const QString& name = cut.Fields()[i].Name;
        // Case is ignored, because the requested names and the server's may differ in it.
        EXPECT_TRUE(fields.contains(name, Qt::CaseInsensitive)) << S(name);
        int w = 0;
        // The same field stands at another position in the whole answer, so it is looked up by
        // name. If it is missing, w ends at FieldCount and the next line fails.
        while (w < whole.FieldCount() && whole.Fields()[w].Name != name)
            ++w;
        ASSERT_LT(w, whole.FieldCount()) << S(name);
        for (qsizetype row = 0; row < cut.RowCount(); ++row)
            ASSERT_EQ(cut.Column(i).Value(row), whole.Column(w).Value(row)) << S(name) << " row " << row;
    }
    ResultCalls::Istochniki(c, source, network);
    const TRowTable captions = c.OpenTable(QStringLiteral("dspSpisok"), {QStringLiteral("Caption")});
    ASSERT_EQ(captions.FieldCount(), 1);
    EXPECT_EQ(captions.Fields()[0].Name, QStringLiteral("Caption"));
    // Cutting the fields must not change the number of rows.
    EXPECT_EQ(captions.RowCount(), c.OpenTable(QStringLiteral("dspSpisok")).RowCount());
}

} // namespace
