// The load summaries against the stand-in server with the demo town: the windows opened by their
// commands, the groups and totals checked against the database, the unit, the selection filter
// and empty groups, the cadastral plots with their two sets, and the export read back by a
// reader that is not ours.

#include "DemoClientFixture.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "platform/core/LocaleNumber.h"
#include "shell/ParamSet.h"
#include "sourcedata/grids/LoadSummaryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace ui_test;

// Fixture that puts the client on a known contour before a test begins. The expected figures come
// from SQL over the same rows, filtered by the globals ActiveObjectId and ActiveKontur.Id, so a
// test must not change either of them between filling a window and calling ContourSums. Each
// window is reached through its menu path, which puts the menu wiring under test too.
class LoadSummaryTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        // ParamSet is global and outlives a test. The copy is taken before a test body can change
        // the unit, and TearDown writes it back, so the next test in the process starts with the
        // same settings.
        fParams = ParamSet;
        fMain = ShowActiveClient();
        ASSERT_NE(fMain, nullptr);
        // Picks the network by its stored id, not by its position in the box. If no item carries
        // the id 1, findData gives -1, which clears the choice.
        fMain->NetworksCB->setCurrentIndex(fMain->NetworksCB->findData(1));
        // The handler is called by hand once the index is set, because it has to act on the new
        // item. The contour asserted below and used in the SQL filters depends on this step.
        fMain->NetworksCBChange();
        ASSERT_GT(ActiveKontur.Id, 0);
    }
    void TearDown() override
    {
        ParamSet = fParams;
        TDemoClientTest::TearDown();
    }
    // Returns null both when the menu item can't be picked and when no window of the type hangs
    // under the main window afterwards, so callers assert the result before using it. The search
    // goes through all descendants of the main window, which keeps ownership of what is found.
    template <class TForm> TForm* Open(const QString& menuPath)
    {
        if (!PickMenuItem(fMain, menuPath))
            return nullptr;
        return fMain->findChild<TForm*>();
    }
    // The sums the server holds for the consumers of the active contour: heating, hot water,
    // ventilation.
    QList<double> ContourSums(const QString& extra = QString()) const
    {
        // One scalar subquery per load kind. SQLite's total() yields 0.0 over no rows where sum()
        // would yield NULL, so a contour without one of the kinds still gives a number. A system's
        // load is the sum of its three columns, and SysType alone decides which kind it counts
        // for.
        const QString sum = QStringLiteral("(SELECT total(s.Nagr + s.NagrGVS + s.NagrO) FROM potr_systems s JOIN "
                                           "scheme_rows e ON e.Id = s.IdPotr WHERE e.Tip = 1 AND e.IdObject = %1 AND "
                                           "e.IdKontur = %2 %3 AND s.SysType %4)");
        const auto part = [&](const char* types) {
            // The first two calls fill %1 and %2. The last one fills %3 and %4 in a single pass,
            // so a percent sign inside the extra condition is not taken for a placeholder.
            return sum.arg(ActiveObjectId).arg(ActiveKontur.Id).arg(extra, QLatin1String(types));
        };
        // The three subqueries make one row, whose columns come back joined by a bar: heating is
        // types 1 and 9, ventilation 6 and 7, and hot water every other type. The order matches
        // columns 1 to 3 of the window.
        const QStringList r = fServer
                                  .SqlRows(QStringLiteral("SELECT ") + part("IN (1, 9)") + QStringLiteral(", ") +
                                      part("NOT IN (1, 9, 6, 7)") + QStringLiteral(", ") + part("IN (6, 7)"))
                                  .value(0)
                                  .split(QLatin1Char('|'));
        // If no row came back, value(0) is an empty string and splitting it still gives one part,
        // so the list would hold a single 0. This is why the caller checks for a size of 3 before
        // indexing.
        QList<double> v;
        for (const QString& s : r)
            v << s.toDouble();
        return v;
    }
    // The total is the last top-level row, wherever the number of groups puts it. A refresh can
    // rebuild the rows, so the item is looked up anew for each check and not kept in a variable.
    // An empty tree gives null.
    static QTreeWidgetItem* Total(QTreeWidget* t) { return t->topLevelItem(t->topLevelItemCount() - 1); }

    TMainCForm* fMain = nullptr;
    TParamSet fParams;
};

// One window is taken through several states in a row, and each step builds on the one before: the
// unit set in the middle still decides the number of decimals at the end, and the last count is
// that of the tree filled just before it.
TEST_F(LoadSummaryTest, ContourGroupsSumTheServersLoadsInTheChosenUnit)
{
    auto* w = Open<TNagrsSourceForm>(QStringLiteral("Исходные|Потребители|Сводная по нагрузкам"));
    ASSERT_TRUE(w);
    ASSERT_EQ(w->objectName(), QStringLiteral("NagrsSourceForm"));
    QTreeWidget* tree = Find<QTreeWidget>(w, QStringLiteral("SourceVST"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "the contour's group and the total row";
    QTreeWidgetItem* group = tree->topLevelItem(0);
    EXPECT_EQ(group->text(0), ActiveKontur.Caption);
    EXPECT_GT(group->childCount(), 0);
    EXPECT_EQ(Total(tree)->text(0), QStringLiteral("ИТОГО:"));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Отопление, МКал/ч"));
    const QList<double> sums = ContourSums();
    ASSERT_EQ(sums.size(), 3);
    // Column 0 holds the names, so load c stands in column c + 1. With a single group, its figures
    // must equal the total's in every column.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Total(tree)->text(c + 1), LocalePrintf("%.2f", sums[c])) << c;
        EXPECT_EQ(group->text(c + 1), Total(tree)->text(c + 1)) << c;
    }
    // The overall column is checked against the sum of the unrounded loads. Adding up the three
    // displayed texts could differ in the last decimal: 0.004 three times shows as 0.00 each, but
    // as 0.01 together.
    EXPECT_EQ(Total(tree)->text(4), LocalePrintf("%.2f", sums[0] + sums[1] + sums[2]));
    SaveArtefact(Picture(w), QStringLiteral("nagrs-source.png"));

    // In Gcal/h the values are a thousandth, with four decimals.
    ParamSet.Tables.EdIzm = 1;
    // Changing the setting does not touch an open window by itself; the refresh renews both the
    // header and the figures. A load of 1234.56 in the first unit would now read 1.2346.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обновить"))));
    EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Отопление, ГКал/ч"));
    EXPECT_EQ(Total(tree)->text(1), LocalePrintf("%.4f", sums[0] * 0.001));

    // Only what is selected on the scheme: nothing is, so the group is empty; it stays only with
    // "пустые", and adds nothing to the total.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ShowSelBtn"))));
    // The one row left is the total.
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(Total(tree)->text(1), LocaleNumber(0, 4));
    // The refresh after the tick is what brings the empty group back. The selection filter is
    // still on, so the group has no children and shows zero.
    ASSERT_TRUE(Click(Find<QCheckBox>(w, QStringLiteral("EmptyKontursCBox"))));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обновить"))));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(tree->topLevelItem(0)->text(1), LocaleNumber(0, 4));

    // Without an active source the source area says so and keeps the tree.
    ActiveIstok.Id = 0;
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("источник"))));
    // Cleared after the switch of area and just before the refresh, so that the exact comparison
    // below sees the messages of this refresh alone.
    fClient.Boxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обновить"))));
    EXPECT_EQ(fClient.Boxes.Texts, QStringList {QStringLiteral("Не выбран активный источник!")});
    // The two rows are those of the previous fill: a refused refresh must leave them in place.
    EXPECT_EQ(tree->topLevelItemCount(), 2);
}

TEST_F(LoadSummaryTest, TheExportShadesGroupRowsAndReadsBack)
{
    auto* w = Open<TNagrsSourceForm>(QStringLiteral("Исходные|Потребители|Сводная по нагрузкам"));
    ASSERT_TRUE(w);
    QTreeWidget* tree = Find<QTreeWidget>(w, QStringLiteral("SourceVST"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("сводная.xlsx"));
    // The answer has to be queued before the click, since the export asks for a file name while
    // the click is being handled.
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Экспорт"))));
    const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"));
    // Without the outside reader the content can't be checked, so the test is reported as skipped
    // and not as passed. The export itself has already run by then.
    if (!sheet)
        GTEST_SKIP() << "no openpyxl";
    ASSERT_TRUE(sheet->Error.isEmpty()) << sheet->Error.toStdString();
    EXPECT_EQ(sheet->Cell(0, 0).value(QStringLiteral("v")).toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("v")).toString(), tree->topLevelItem(0)->text(0));
    // Row 0 is the header and row 1 the group. Row 2 is the group's first consumer and must carry
    // no fill, which the reader reports as a null value.
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("fill")).toString(), QStringLiteral("D3E2DD"));
    EXPECT_TRUE(sheet->Cell(2, 0).value(QStringLiteral("fill")).isNull());
    const int last = sheet->RowCount() - 1;
    EXPECT_EQ(sheet->Cell(last, 0).value(QStringLiteral("v")).toString(), QStringLiteral("ИТОГО:"));
    // The window shows two decimals while the cell may hold more, so the two can differ by half of
    // the last shown digit.
    EXPECT_NEAR(sheet->Cell(last, 1).value(QStringLiteral("v")).toDouble(), Total(tree)->text(1).toDouble(), 0.005);
}

// The rows are written to the database before the window is opened, because it fills on opening
// and no refresh is clicked here.
TEST_F(LoadSummaryTest, CadastralPlotsGroupTheConsumersTheirBuildingsNameThem)
{
    // The test's own plots only: the demo town's are taken away first.
    ASSERT_TRUE(
        fServer.Sql(QStringLiteral("UPDATE buildings SET Kadastr = 0; DELETE FROM scheme_rows WHERE Tip = 60")));
    // Two plots of the model: the building records of three addresses of the contour name the
    // first; nothing is on the second.
    const QStringList addresses = fServer.SqlRows(
        QStringLiteral("SELECT DISTINCT IdAddress FROM scheme_rows WHERE Tip = 1 AND IdObject = %1 AND IdKontur = %2 "
                       "AND IdAddress > 0 ORDER BY IdAddress LIMIT 3")
            .arg(ActiveObjectId)
            .arg(ActiveKontur.Id));
    // Fewer than three addresses would make the later comparison weaker than intended, so the test
    // stops here.
    ASSERT_EQ(addresses.size(), 3);
    // The second plot is there to be left out: no building names it, so it must not appear as a
    // group.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, Cod) VALUES (990001, %1, 60, "
                                           "'77:01:0001'), (990002, %1, 60, '77:01:0002')")
                                .arg(ActiveObjectId)));
    // A building row with the same key is replaced, and a missing one is added, so the link to the
    // plot holds whether or not the address had a building record.
    for (const QString& address : addresses)
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT OR REPLACE INTO buildings (IdAddr, Kadastr) VALUES (%1, 990001)").arg(address)));

    auto* w = Open<TKadastrSourceForm>(QStringLiteral("Исходные|Кадастровые участки"));
    ASSERT_TRUE(w);
    QTreeWidget* tree = Find<QTreeWidget>(w, QStringLiteral("KadastrVST"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "the plot's group and the total row";
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("77:01:0001"));
    // Every input at those addresses, the plot being the building's.
    const int atAddresses =
        fServer
            .SqlRows(QStringLiteral("SELECT count(*) FROM scheme_rows WHERE Tip = 1 AND IdObject = %1 "
                                    "AND IdKontur = %2 AND IdAddress IN (%3)")
                         .arg(ActiveObjectId)
                         .arg(ActiveKontur.Id)
                         .arg(addresses.join(QLatin1Char(','))))
            .value(0)
            .toInt();
    // Several consumers can share an address, so the count may exceed three. The lower bound makes
    // sure that the query itself found the rows before the tree is compared with it.
    EXPECT_GE(atAddresses, 3);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), atAddresses);
    // Both figures are read from displayed text. Each may be off by 0.005 through rounding, which
    // makes 0.01 together, and the rest leaves room for binary fractions.
    EXPECT_NEAR(Total(tree)->text(1).toDouble(), tree->topLevelItem(0)->text(1).toDouble(), 0.011);
    SaveArtefact(Picture(w), QStringLiteral("kadastr-source.png"));
}

// Runs on the generated plots as they are, so it fails if the demo data stops linking consumers to
// plots, which the test with its own plots would not notice.
TEST_F(LoadSummaryTest, TheDemoTownsPlotsHaveRows)
{
    auto* plots = Open<TKadastrSourceForm>(QStringLiteral("Исходные|Кадастровые участки"));
    ASSERT_TRUE(plots);
    QTreeWidget* tree = Find<QTreeWidget>(plots, QStringLiteral("KadastrVST"));
    ASSERT_TRUE(tree);
    ASSERT_GE(tree->topLevelItemCount(), 2) << "a plot's group and the total row";
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).startsWith(u"77:01:"));
    EXPECT_GT(tree->topLevelItem(0)->childCount(), 0);
}

} // namespace

namespace {

// The summary by polygons: closed polygons drawn on a layer before the client starts.
class PolygonSummaryTest : public TDemoClientTest
{
protected:
    // A line row of the model with the rectangle's corners; polygon or open line.
    bool AddLine(int id, int model, int kontur, int layer, double x0, double y0, double x1, double y1, bool polygon)
    {
        // Coordinates are stored as packed 32-bit floats, x before y, lowest byte first. Four
        // corners take 4 × 2 × 4 = 32 bytes.
        QByteArray xy;
        // The corners go round the rectangle, so consecutive points are its sides. The first
        // corner is not repeated at the end; whether the outline is closed is told by a column of
        // its own.
        for (const QPointF& p : {QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)}) {
            for (double v : {p.x(), p.y()}) {
                const float f = float(v);
                quint32 bits = 0;
                // Copying the bytes is the defined way to get at the bits of a float; a pointer
                // cast would break the aliasing rules.
                std::memcpy(&bits, &f, sizeof bits);
                // Shifting fixes the byte order whatever the machine's own is. For 50000 the bits
                // are 0x47435000, and the bytes appended are 00 50 43 47.
                for (int b = 0; b < 4; ++b)
                    xy.append(char((bits >> (8 * b)) & 0xFF));
            }
        }
        // The blob goes in as a hex literal. The placeholders are filled in ascending order, so
        // the arg calls must follow the order of the values: the polygon flag comes before the
        // contour and the layer, unlike in the parameter list. XYCount is fixed at 4 to match the
        // corners above.
        return fServer.Sql(QStringLiteral("INSERT INTO scheme_rows (Id, IdObject, Tip, Xo, Yo, XY, XYCount, Ycap, "
                                          "IdKontur, IdLayer) VALUES (%1, %2, 6, 0, 0, X'%3', 4, %4, %5, %6)")
                               .arg(id)
                               .arg(model)
                               .arg(QString::fromLatin1(xy.toHex()))
                               .arg(polygon ? 1 : 0)
                               .arg(kontur)
                               .arg(layer));
    }
};

// The demo town carries its quarters as polygons of a hidden layer of their own: the summary by
// that layer's polygons lists the consumers of the quarter the client opens on with their loads.
TEST_F(PolygonSummaryTest, TheDemoTownsQuartersLayerGroupsItsConsumers)
{
    TMainCForm* f = ShowClient();
    ASSERT_TRUE(f);
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
    f->NetworksCBChange();
    const QString model = QString::number(ActiveObjectId);
    const QString kontur = QString::number(ActiveKontur.Id);
    const QString layer =
        fServer
            .SqlRows(
                QStringLiteral("SELECT Id FROM layers WHERE IdObject = %1 AND Caption = 'Кварталы' AND IsVisible = 0")
                    .arg(model))
            .value(0);
    ASSERT_FALSE(layer.isEmpty()) << "hidden until the user shows it";
    // All matching ids are joined with commas, so one string answers both questions below: empty
    // means no polygon, and a comma means more than one.
    const QString polygon = fServer
                                .SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Tip = 6 "
                                                        "AND IdLayer = %2 AND Ycap = 1 AND IdKontur = %3")
                                             .arg(model, layer, kontur))
                                .join(QLatin1Char(','));
    ASSERT_FALSE(polygon.isEmpty());
    ASSERT_FALSE(polygon.contains(QLatin1Char(','))) << "one polygon a quarter";

    // Started by its command name, since the command is not offered in the menu.
    f->RunCommand(QStringLiteral("acSource_Layers"));
    auto* w = f->findChild<TPolygonsSourceForm*>();
    ASSERT_TRUE(w);
    auto* layers = Find<QComboBox>(w, QStringLiteral("Слой с областями"));
    // A layer hidden on the scheme must still be offered here. The index is -1 if it is not, which
    // the assertion catches before it is used.
    const int quarters = layers->findText(QStringLiteral("Кварталы"));
    ASSERT_GE(quarters, 0);
    layers->setCurrentIndex(quarters);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обновить"))));
    QTreeWidget* tree = Find<QTreeWidget>(w, QStringLiteral("SourceVST"));
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "the quarter and the total row";
    EXPECT_EQ(tree->topLevelItem(0)->text(0), polygon);
    const QStringList houses = fServer.SqlRows(
        QStringLiteral("SELECT count(*) FROM scheme_rows WHERE Tip = 1 AND IdObject = %1 AND IdKontur = %2")
            .arg(model, kontur));
    EXPECT_GT(houses.value(0).toInt(), 0);
    // The quarter's polygon is expected to take in every consumer of the contour, so the plain
    // count over the contour is the expected number of children.
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), houses.value(0).toInt());
    const double load =
        fServer
            .SqlRows(QStringLiteral("SELECT total(s.Nagr + s.NagrGVS + s.NagrO) FROM potr_systems s JOIN scheme_rows e "
                                    "ON e.Id = s.IdPotr WHERE e.Tip = 1 AND e.IdObject = %1 AND e.IdKontur = %2")
                         .arg(model, kontur))
            .value(0)
            .toDouble();
    EXPECT_GT(load, 0);
    // Column 4 is the sum over all load kinds, so the query needs no condition on SysType.
    EXPECT_EQ(tree->topLevelItem(0)->text(4), LocalePrintf("%.2f", load));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("ИТОГО:"));
    EXPECT_EQ(tree->topLevelItem(1)->text(4), tree->topLevelItem(0)->text(4));
    SaveArtefact(Picture(w), QStringLiteral("polygons-source-demo.png"));
}

TEST_F(PolygonSummaryTest, ConsumersAreGroupedByThePolygonsOfTheLayerAndExported)
{
    // The client is not running yet and the polygons must be stored before it starts, so the model
    // and contour come from the first consumer in the database and not from the globals.
    const QStringList first =
        fServer.SqlRows(QStringLiteral("SELECT IdObject, IdKontur FROM scheme_rows WHERE Tip = 1 ORDER BY Id LIMIT 1"))
            .value(0)
            .split(QLatin1Char('|'));
    ASSERT_EQ(first.size(), 2);
    const int model = first[0].toInt();
    const int kontur = first[1].toInt();
    const QStringList layer =
        fServer
            .SqlRows(
                QStringLiteral("SELECT Id, Caption FROM layers WHERE IdObject = %1 ORDER BY Id LIMIT 1").arg(model))
            .value(0)
            .split(QLatin1Char('|'));
    ASSERT_EQ(layer.size(), 2);
    // One polygon over the whole town, one far away from everything, one open line over the town.
    ASSERT_TRUE(AddLine(990101, model, kontur, layer[0].toInt(), -50000, -50000, 50000, 50000, true));
    // Closed, but with no consumer inside, so it must not produce a group.
    ASSERT_TRUE(AddLine(990102, model, kontur, layer[0].toInt(), 90000, 90000, 90010, 90010, true));
    // The same rectangle as the first polygon, but left open. If open lines were taken for areas,
    // it would show up as a second group over the town.
    ASSERT_TRUE(AddLine(990103, model, kontur, layer[0].toInt(), -50000, -50000, 50000, 50000, false));

    TMainCForm* f = ShowActiveClient();
    ASSERT_TRUE(f);
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(1));
    f->NetworksCBChange();
    // Confirms that the contour read from the database beforehand is the one the client has made
    // active. Otherwise the polygons would belong to another contour than the summary covers.
    ASSERT_EQ(ActiveKontur.Id, kontur);
    // The command stays hidden; its handler opens the window.
    f->RunCommand(QStringLiteral("acSource_Layers"));
    auto* w = f->findChild<TPolygonsSourceForm*>();
    ASSERT_TRUE(w);
    QTreeWidget* tree = Find<QTreeWidget>(w, QStringLiteral("SourceVST"));
    EXPECT_EQ(tree->topLevelItemCount(), 0) << "filled on request only";
    auto* layers = Find<QComboBox>(w, QStringLiteral("LayersCB"));
    ASSERT_GT(layers->count(), 0);
    // The box starts on the model's layer with the lowest id, the one the polygons were put on, so
    // no layer has to be picked before the refresh.
    EXPECT_EQ(layers->currentText(), layer[1]);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Обновить"))));
    // Three shapes were stored, and one of them makes a group.
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "the town's polygon and the total row";
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("990101"));
    const int inContour = fServer
                              .SqlRows(QStringLiteral(
                                  "SELECT count(*) FROM scheme_rows WHERE Tip = 1 AND IdObject = %1 AND IdKontur = %2")
                                           .arg(model)
                                           .arg(kontur))
                              .value(0)
                              .toInt();
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), inContour);
    EXPECT_EQ(tree->topLevelItem(1)->text(1), tree->topLevelItem(0)->text(1));
    SaveArtefact(Picture(w), QStringLiteral("polygons-source.png"));

    // The export: header, a row per node, groups and the total shaded.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("полигоны.xls"));
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Экспорт"))));
    const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xls"));
    if (!sheet)
        GTEST_SKIP() << "no xlrd";
    ASSERT_TRUE(sheet->Error.isEmpty()) << sheet->Error.toStdString();
    // The header, the one group, its consumers and the total. With 25 consumers that makes 28
    // rows.
    EXPECT_EQ(sheet->RowCount(), 1 + 1 + inContour + 1);
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("v")).toString(), QStringLiteral("990101"));
    // The group's name consists of digits alone, so a writer that guesses types from the text
    // would store it as a number.
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("t")).toString(), QStringLiteral("s")) << "a name stays text";
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("fill")).toString(), QStringLiteral("D3E2DD"));
    EXPECT_TRUE(sheet->Cell(2, 0).value(QStringLiteral("fill")).isNull());
    // A group row in 12 points, a consumer's in the sheet's own size.
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("size")).toDouble(), 12);
    EXPECT_NE(sheet->Cell(2, 0).value(QStringLiteral("size")).toDouble(), 12);
    // Loads must arrive as numbers, not as formatted text, so that the sheet can calculate with
    // them.
    EXPECT_EQ(sheet->Cell(2, 1).value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    EXPECT_TRUE(sheet->Cell(0, 1).value(QStringLiteral("bold")).toBool());
}

} // namespace
