// The throttle-device tables in the whole client against the demo town after "Наладка": each
// window opened by its command of "Результаты | Дроссельные устройства" lists what devserver's
// adjustment run sized, formats its cells by the user's settings, chooses its system by the
// user's rights and the network's kind, prints through the band report (read back by pdftotext)
// and exports the tree to a spreadsheet (read back by openpyxl); "Экспорт в исходные данные"
// writes the sized devices into the source data and logs each kind.

#include "ExternalReaders.h"
#include "ResultTablesFixture.h"
#include "UserActions.h"

#include "calc/results/DrosselExport.h"
#include "calc/results/ResultCalls.h"
#include "calc/results/ResultTableForm.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <cmath>
#include <functional>

using namespace ui_test;

namespace {

class DrosselTablesTest : public ResultTablesTest
{
protected:
    void TearDown() override
    {
        fClient.Boxes.OnModal = nullptr;
        ResultTablesTest::TearDown();
    }

    // After "Наладка", with half of the dependent heating on elevators; washer counts over 3
    // marked, diameters with one decimal.
    TMainCForm* Adjusted()
    {
        fServer.Sql(QStringLiteral("UPDATE potr_systems SET Sposob = 0 WHERE SysType IN (1, 4, 10) AND Id % 2 = 0"));
        TMainCForm* f = Calculated(QStringLiteral("acDoNaladka"));
        ParamSet.MaxKolShaib = 3;
        ParamSet.Tables.ZDiamSoplo = 1;
        return f;
    }
    // The stored devices of the active source's systems of a kind, by consumer, as listed.
    QStringList Stored(int sysType, const QString& what = QStringLiteral("IdPotr")) const
    {
        return fServer.SqlRows(QStringLiteral("SELECT %1 FROM calc_throttles WHERE IdIstok = %2 AND SysType = %3 "
                                              "ORDER BY IdPotr, IdSystem")
                                   .arg(what)
                                   .arg(ActiveIstok.Id)
                                   .arg(sysType));
    }
    static QStringList Listed(TResultTableForm& w)
    {
        QStringList r;
        TResTreeModel& m = w.Model();
        const QModelIndex source = m.index(0, 0);
        for (int i = 0; i < m.rowCount(source); ++i)
            r.append(QString::number(m.Node(m.NodeOf(m.index(i, 0, source))).Id));
        return r;
    }
    // The cell's text as the print has it, printf's width kept.
    static QString Cell(TResultTableForm& w, int row, int col)
    {
        TResTreeModel& m = w.Model();
        return m.CellText(m.NodeOf(m.index(row, col, m.index(0, 0))), col);
    }
    // As the screen draws it: a right-aligned number without the leading blanks.
    static QString Shown(TResultTableForm& w, int row, int col)
    {
        return w.Model().data(w.Model().index(row, col, w.Model().index(0, 0)), Qt::DisplayRole).toString();
    }
    // The row of a consumer.
    static int RowOf(TResultTableForm& w, const QString& id) { return int(Listed(w).indexOf(id)); }
    // A number as the cells print it.
    static QString Num(const char* format, double v)
    {
        QString s = QString::asprintf(format, v);
        return s.replace(QLatin1Char('.'), LocaleDecimalSeparator());
    }
    void SetDevice(const QString& consumer, const QString& assignments)
    {
        fServer.Sql(QStringLiteral("UPDATE calc_throttles SET %1 WHERE IdPotr = %2").arg(assignments, consumer));
    }
    // Prints the window to a PDF; its text, or nothing without pdftotext.
    std::optional<QString> Printed(TResultTableForm& w, const QString& name)
    {
        if (!Click(FindButton(&w, QStringLiteral("Печать"))) || !PreviewForm)
            return QString();
        const QString pdf = fDir.filePath(name + QStringLiteral(".pdf"));
        if (!PreviewForm->SaveTo(pdf, 0))
            return QString();
        PdfPageToPng(pdf, 1, ArtefactsDir() + QStringLiteral("/drossel-%1-print.png").arg(name));
        return PdfText(pdf);
    }
};

struct TWindowCase
{
    const char* Action;
    const char* Window;
    int SysType;
    const char* Caption;
};

const TWindowCase kWindows[] = {
    {"acResDrosElev", "DrosselElevForm", 1, "Результаты -> Дроссельные устройства"},
    {"acResDrosNez", "DrosselNezavForm", 9, "Дроссельные устройства"},
    {"acDrossEl", "DrosselElForm", 5, "Дроссельные устройства - ГВС открытая"},
    {"acResDrosGVSpred", "PredGVSDrosForm", 10, "Результаты -> Предвключенная ГВС + ЗСО -> Дроссельные устройства"},
    {"acResDros", "DrosselForm", 3, "Дроссельные устройства"},
};

TEST_F(DrosselTablesTest, EveryWindowAndTheExportDialogOpenFromTheirCommandsAfterTheAdjustment)
{
    TMainCForm* f = Adjusted();
    ASSERT_NE(f, nullptr);
    for (const TWindowCase& c : kWindows) {
        SCOPED_TRACE(c.Action);
        TResultTableForm* w = Open(f, QString::fromLatin1(c.Action), QString::fromLatin1(c.Window));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(fClient.Boxes.Texts.isEmpty()) << S(fClient.Boxes.Texts.join('\n'));
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(w->Tree()->objectName(), QStringLiteral("ElevZSOVST"));
        const QStringList stored = Stored(c.SysType);
        ASSERT_FALSE(stored.isEmpty()) << "the adjustment sized nothing of kind " << c.SysType;
        ASSERT_EQ(w->Model().rowCount(), 1);
        EXPECT_EQ(w->Model().data(w->Model().index(0, 0), Qt::DisplayRole).toString(), ActiveIstok.Caption);
        EXPECT_TRUE(w->Tree()->isExpanded(w->Model().index(0, 0)));
        EXPECT_EQ(Listed(*w), stored);
        // Source rows white, consumer rows light green.
        EXPECT_EQ(w->Model().data(w->Model().index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        EXPECT_EQ(w->Model().data(w->Model().index(0, 1, w->Model().index(0, 0)), Qt::BackgroundRole).value<QColor>(),
            QColor(159, 255, 215));
        // The head at the input as the run left it.
        EXPECT_EQ(Cell(*w, 0, 2).trimmed(),
            Num("%5.2f",
                Stored(c.SysType, QStringLiteral("NaVvode"))[0].toDouble() +
                    (c.SysType == 1 ? Stored(c.SysType, QStringLiteral("NaporPodpor"))[0].toDouble() : 0))
                .trimmed());
        w->Tree()->setCurrentIndex(w->Model().index(0, 0, w->Model().index(0, 0)));
        SaveArtefact(Picture(w->window() == w ? w : static_cast<QWidget*>(w->parentWidget())),
            QStringLiteral("drossel-%1.png").arg(QLatin1String(c.Window)));
    }
    // Elevators sized where the connection is one: a nozzle, a chamber, an elevator's number.
    EXPECT_NE(One(QStringLiteral("SELECT count(*) FROM calc_throttles WHERE SysType = 1 AND KoefSm > 0 AND Soplo > 0 "
                                 "AND DiamKam > 0 AND NumElev > 0")),
        QStringLiteral("0"));
    // A second command brings the open window forward instead of a second one.
    ASSERT_NE(Open(f, QStringLiteral("acResDrosElev"), QStringLiteral("DrosselElevForm")), nullptr);
    EXPECT_EQ(f->findChildren<TResultTableForm*>(QStringLiteral("DrosselElevForm")).size(), 1);

    // The export dialog: its boxes in their order, all checked, and its button.
    QStringList shown;
    bool checked = true;
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* dialog = qobject_cast<TDBImpForm*>(&d);
        if (!dialog)
            return;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Экспорт в исходные данные"));
        for (QCheckBox* b : dialog->findChildren<QCheckBox*>()) {
            shown.append(b->text());
            checked = checked && b->isChecked();
        }
        EXPECT_NE(FindButton(dialog, QStringLiteral("Экспорт данных")), nullptr);
        SaveArtefact(Picture(dialog), QStringLiteral("drossel-DBImpForm.png"));
    };
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDrossExport"))));
    EXPECT_EQ(shown,
        (QStringList {"Зависимая система отопления", "Независимая система отопления", "ГВС парал. включения",
            "ГВС 2-х ступ. смешаная", "ГВС 2-х ступ. послед. + ЗСО", "ГВС дроссель / открытая", "ГВС предвключенная",
            "Вентиляция нагрева наружного воздуха", "Вентиляция нагрева внутреннего воздуха"}));
    EXPECT_TRUE(checked);
}

TEST_F(DrosselTablesTest, CellsShowTheDeclaredHeadsFormatsAndMarks)
{
    TMainCForm* f = Adjusted();
    ASSERT_NE(f, nullptr);
    const QStringList ids = Stored(1);
    ASSERT_GE(ids.size(), 4);
    // The Part's heads; a second input without head; counts 3 and 4 at a maximum of 3; a nozzle
    // of 12.6 mm shown without decimals; no elevator and a mixing coefficient of 0.
    SetDevice(ids[0],
        QStringLiteral("NaVvode = 30, NaporPodpor = 5, NaporSoplo = 12, NaporSh = 6, Kol = 3, "
                       "Soplo = 12.6, DiamKam = 12.6, KoefSm = -1"));
    SetDevice(ids[1], QStringLiteral("NaVvode = 0, NaporPodpor = 0, NaporSoplo = 4, NaporSh = 3, Kol = 4, KoefSm = 0"));
    // A name by its address alone: no code.
    fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Cod = '' WHERE Id = %1").arg(ids[2]));
    fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Cod = 'Котельная-абонент' WHERE Id = %1").arg(ids[3]));
    ParamSet.Tables.ZDiamSoplo = 0;
    TResultTableForm* w = Open(f, QStringLiteral("acResDrosElev"), QStringLiteral("DrosselElevForm"));
    ASSERT_NE(w, nullptr);
    const int a = RowOf(*w, ids[0]), b = RowOf(*w, ids[1]);
    EXPECT_EQ(Cell(*w, a, 2), Num("%5.2f", 35));
    EXPECT_EQ(Cell(*w, a, 13), Num("%4.2f", 12));
    EXPECT_EQ(Cell(*w, a, 12), Num("%6.2f", 5));
    EXPECT_EQ(Cell(*w, b, 13), Num("%4.2f", 0));
    EXPECT_EQ(Cell(*w, a, 8), QStringLiteral("3"));
    EXPECT_EQ(Cell(*w, b, 8), QStringLiteral("3*"));
    EXPECT_EQ(Cell(*w, a, 5), QStringLiteral("  13"));
    EXPECT_EQ(Shown(*w, a, 5), QStringLiteral("13"));
    EXPECT_EQ(Shown(*w, a, 12), Num("%.2f", 5));
    EXPECT_EQ(Cell(*w, a, 3), Num("%4.1f", 12.6)); // the chamber keeps one decimal
    EXPECT_EQ(Cell(*w, a, 6), QString());
    EXPECT_EQ(Cell(*w, b, 6), Num("%4.1f", 0));
    EXPECT_EQ(Cell(*w, b, 6), QStringLiteral(" ") + Num("%.1f", 0));
    // Hints are the cells' own texts; the last column stands left.
    EXPECT_EQ(w->Model().data(w->Model().index(a, 8, w->Model().index(0, 0)), Qt::ToolTipRole).toString(),
        QStringLiteral("3"));
    EXPECT_TRUE(w->Model()
                    .data(w->Model().index(a, 13, w->Model().index(0, 0)), Qt::TextAlignmentRole)
                    .value<Qt::Alignment>()
                    .testFlag(Qt::AlignLeft));
    const QString street = One(QStringLiteral("SELECT ShortCap FROM scheme_rows WHERE Id = %1").arg(ids[2]));
    const QString caption2 = Cell(*w, RowOf(*w, ids[2]), 0);
    EXPECT_FALSE(caption2.isEmpty());
    if (!street.trimmed().isEmpty())
        EXPECT_TRUE(caption2.contains(street.trimmed())) << S(caption2);
    EXPECT_EQ(Cell(*w, RowOf(*w, ids[3]), 0), QStringLiteral("Котельная-абонент"));
    // The focused row is underlined, the others not: the focus colour is the rows' own, so the
    // row's name looks different only by its underline. A header click sorts nothing.
    const QModelIndex nameA = w->Model().index(a, 0, w->Model().index(0, 0));
    w->Tree()->setCurrentIndex(nameA);
    const QRect cell = w->Tree()->visualRect(nameA).translated(w->Tree()->viewport()->mapTo(w, QPoint(0, 0)));
    const QImage focused = Picture(w).copy(cell);
    const QStringList before = Listed(*w);
    QTest::mouseClick(w->Tree()->header()->viewport(), Qt::LeftButton, {},
        QPoint(w->Tree()->header()->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(Listed(*w), before);
    w->Tree()->setCurrentIndex(w->Model().index(b, 0, w->Model().index(0, 0)));
    EXPECT_GT(DifferingPixels(focused, Picture(w).copy(cell)), 0);

    // The washer-only table: no head at the input leaves none in the system.
    const QStringList mixed = Stored(3);
    ASSERT_FALSE(mixed.isEmpty());
    SetDevice(mixed[0], QStringLiteral("NaVvode = -2, NaporSh = 3"));
    TResultTableForm* d = Open(f, QStringLiteral("acResDros"), QStringLiteral("DrosselForm"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Cell(*d, RowOf(*d, mixed[0]), 6), Num("%4.2f", 0));
    EXPECT_EQ(Cell(*d, RowOf(*d, mixed[0]), 2), Num("%5.2f", -2));

    // The pre-connected table: the heating's head less the elevator's and the washers', negative
    // too; only its last count has a maximum.
    const QStringList pre = Stored(10);
    ASSERT_FALSE(pre.isEmpty());
    SetDevice(pre[0], QStringLiteral("NaVvode = 5, NaporSoplo = 4, NaporSh = 3, Kol = 5"));
    TResultTableForm* p = Open(f, QStringLiteral("acResDrosGVSpred"), QStringLiteral("PredGVSDrosForm"));
    ASSERT_NE(p, nullptr);
    const int r = RowOf(*p, pre[0]);
    EXPECT_EQ(Cell(*p, r, 18), Num("%4.2f", -2));
    EXPECT_EQ(Cell(*p, r, 15), QStringLiteral("3*"));
    EXPECT_EQ(Cell(*p, r, 3), QStringLiteral("0"));
}

TEST_F(DrosselTablesTest, TheSystemChoiceFollowsRightsAndTheNetworkKind)
{
    // No right to the dependent heating's data, none to the two-stage mixed hot water's.
    fServer.SetAccess(1, QStringLiteral("Dat_Potr_ZSO"), 0);
    fServer.SetAccess(1, QStringLiteral("Dat_Potr_GVS2stup"), 0);
    TMainCForm* f = Adjusted();
    ASSERT_NE(f, nullptr);
    TResultTableForm* w = Open(f, QStringLiteral("acResDrosElev"), QStringLiteral("DrosselElevForm"));
    ASSERT_NE(w, nullptr);
    auto* sys = Find<QComboBox>(w, QStringLiteral("Тип систем"));
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->currentIndex(), 1);
    EXPECT_EQ(Listed(*w), Stored(4));
    // Choosing the dependent heating turns back to the other item and fills it again.
    const int calls = int(fServer.CallLog(QStringLiteral("ivanov")).split(',').count(QStringLiteral("ResDrossel")));
    sys->setFocus();
    QTest::keyClick(sys, Qt::Key_Up);
    EXPECT_EQ(sys->currentIndex(), 1);
    EXPECT_EQ(int(fServer.CallLog(QStringLiteral("ivanov")).split(',').count(QStringLiteral("ResDrossel"))), calls + 1);
    EXPECT_EQ(Listed(*w), Stored(4));

    // The other systems: the item without a right is greyed, yet the network's kind (0) still
    // chooses it; each item asks for its own code.
    TResultTableForm* d = Open(f, QStringLiteral("acResDros"), QStringLiteral("DrosselForm"));
    ASSERT_NE(d, nullptr);
    auto* mixed = qobject_cast<QRadioButton*>(FindButton(d, QStringLiteral("ГВС 2-ступ. смешанная")));
    ASSERT_NE(mixed, nullptr);
    EXPECT_FALSE(mixed->isEnabled());
    EXPECT_TRUE(mixed->isChecked());
    EXPECT_EQ(Listed(*d), Stored(3));
    const struct
    {
        const char* Item;
        int SysType;
    } items[] = {{"ГВС парал. включения", 2}, {"Вентил. нагрев ВВ", 7}, {"Вентил. нагрев НВ", 6}};
    for (const auto& i : items) {
        SCOPED_TRACE(i.Item);
        ASSERT_TRUE(Click(FindButton(d, QString::fromUtf8(i.Item))));
        EXPECT_EQ(Listed(*d), Stored(i.SysType));
    }
    // Showing again on a network of kind 1 would choose the parallel hot water: the rule.
    EXPECT_EQ(d->ChoiceIndex(), 3);
    EXPECT_EQ(d->Code(), 6);
}

TEST_F(DrosselTablesTest, TheSelectionToggleAndTheFedSources)
{
    TMainCForm* f = Adjusted();
    ASSERT_NE(f, nullptr);
    TResultTableForm* w = Open(f, QStringLiteral("acResDrosNez"), QStringLiteral("DrosselNezavForm"));
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(Listed(*w).isEmpty());
    // Nothing selected on the scheme: the source row stays, without children.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ShowSelBtn"))));
    ASSERT_EQ(w->Model().rowCount(), 1);
    EXPECT_EQ(w->Model().rowCount(w->Model().index(0, 0)), 0);
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("ShowSelBtn"))));
    EXPECT_EQ(Listed(*w), Stored(9));
    // The fed sources: taken at the next fill, their rows collapsed.
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Питаемые источники"))));
    EXPECT_TRUE(w->Tree()->isExpanded(w->Model().index(0, 0)));
    ASSERT_TRUE(Refresh(*w));
    ASSERT_GE(w->Model().rowCount(), 1);
    EXPECT_FALSE(w->Tree()->isExpanded(w->Model().index(0, 0)));
}

struct TPrintCase
{
    const char* Action;
    const char* Window;
    const char* Preview;
    QStringList Texts;
};

TEST_F(DrosselTablesTest, EachReportPrintsItsLabelColumnsSourceLinesAndMarks)
{
    TMainCForm* f = Adjusted();
    ASSERT_NE(f, nullptr);
    // A washer count over the maximum in every kind.
    fServer.Sql(QStringLiteral("UPDATE calc_throttles SET Kol = 7"));
    const TPrintCase cases[] = {
        {"acResDrosElev", "DrosselElevForm", "Дроссельные устройства: Зависимые системы отопления",
            {"Дроссельные устройства: Зависимые системы отопления", "Номер", "подпор."}},
        {"acResDrosNez", "DrosselNezavForm", "Дроссельные устройства: Независимые системы отопления",
            {"независимые системы отопления", "Напор", "шайбой"}},
        {"acDrossEl", "DrosselElForm", "Дроссельные устройства: ГВС дроссель/открытая",
            {"ГВС дроссель/открытая", "сопла", "камеры"}},
        {"acResDrosGVSpred", "PredGVSDrosForm", "Дроссельные устройства: ГВС 1-ступ. предвкл. + ЗСО",
            {"ГВС 1-ступ. предвкл. + Зав. сис. отопления", "Байпасс", "ЗСО"}},
        {"acResDros", "DrosselForm", "Дроссельные устройства: ГВС 2-ступенчатая смешанная",
            {"Дроссельные устройства: ГВС 2-ступенчатая смешанная", "шайбой"}},
    };
    for (const TPrintCase& c : cases) {
        SCOPED_TRACE(c.Action);
        TResultTableForm* w = Open(f, QString::fromLatin1(c.Action), QString::fromLatin1(c.Window));
        ASSERT_NE(w, nullptr);
        ASSERT_GT(w->Model().rowCount(), 0);
        // Collapsed, the rows still print.
        w->Tree()->collapseAll();
        const std::optional<QString> text = Printed(*w, QString::fromLatin1(c.Window));
        ASSERT_NE(PreviewForm, nullptr);
        EXPECT_EQ(PreviewForm->windowTitle(), QString::fromUtf8(c.Preview));
        const TReport report = w->MakeReport();
        ASSERT_EQ(report.RowCount, w->Model().NodeCount());
        EXPECT_EQ(report.RowStyle(0).Fill.value_or(0), qRgb(240, 240, 240));
        EXPECT_EQ(report.Text(0, 0), ActiveIstok.Caption);
        EXPECT_EQ(report.Text(0, 1), QString());
        delete PreviewForm;
        if (!text)
            GTEST_SKIP() << "no pdftotext";
        QString flat = *text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        for (const QString& t : c.Texts +
                QStringList {"Результаты гидравлического расчета", "Наименование", ActiveIstok.Caption, "3*",
                    "Распечатано:", "Страница: 1"})
            EXPECT_TRUE(flat.contains(t)) << S(t);
    }
}

TEST_F(DrosselTablesTest, TheSpreadsheetHoldsTheTreeWithItsSourceRowsShaded)
{
    TMainCForm* f = Adjusted();
    ASSERT_NE(f, nullptr);
    TResultTableForm* w = Open(f, QStringLiteral("acResDrosElev"), QStringLiteral("DrosselElevForm"));
    ASSERT_NE(w, nullptr);
    const QString path = fDir.filePath(QStringLiteral("dros.xlsx"));
    fClient.Boxes.Script.push_back(TDialogAnswer::File(path));
    ASSERT_TRUE(Click(FindButton(w, QStringLiteral("Экспорт"))));
    ASSERT_TRUE(QFile::exists(path));
    const std::optional<TReadSheet> sheet = ReadSheetExternally(path, QStringLiteral("xlsx"));
    if (!sheet)
        GTEST_SKIP() << "no openpyxl";
    ASSERT_TRUE(sheet->Error.isEmpty()) << S(sheet->Error);
    EXPECT_EQ(sheet->Cell(0, 8).value(QStringLiteral("v")).toString(), QStringLiteral("Количество шайб"));
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("v")).toString(), ActiveIstok.Caption);
    EXPECT_EQ(sheet->Cell(1, 0).value(QStringLiteral("fill")).toString(), QStringLiteral("D3E2DD"));
    EXPECT_EQ(sheet->RowCount(), 1 + w->Model().NodeCount());
    EXPECT_EQ(sheet->Cell(2, 0).value(QStringLiteral("v")).toString(), Cell(*w, 0, 0));
}

TEST_F(DrosselTablesTest, TheExportWritesEachCheckedKindAndLogsItsOutcome)
{
    TMainCForm* f = Adjusted();
    ASSERT_NE(f, nullptr);
    const auto heading = [] {
        const QStringList p = Protocol();
        const qsizetype at = p.lastIndexOf(QStringLiteral("0|3|Экспорт в исходные данные|0|0"));
        return at < 0 ? QStringList() : p.mid(at);
    };
    // The user's way: the dialog from its command, the boxes as asked, the button, the question.
    const auto run = [&](const std::function<void(TDBImpForm&)>& choose, bool yes = true) {
        fClient.Boxes.OnModal = [&, yes](QDialog& d) {
            auto* dialog = qobject_cast<TDBImpForm*>(&d);
            if (!dialog)
                return;
            choose(*dialog);
            fClient.Boxes.Script.push_back(yes ? TDialogAnswer::Accept() : TDialogAnswer::Reject());
            EXPECT_TRUE(Click(FindButton(dialog, QStringLiteral("Экспорт данных"))));
            EXPECT_EQ(WaitForm, nullptr);
        };
        EXPECT_TRUE(Trigger(f->Action(QStringLiteral("acDrossExport"))));
        fClient.Boxes.OnModal = nullptr;
    };
    const auto none = [](TDBImpForm& d) {
        for (QCheckBox* b : d.findChildren<QCheckBox*>())
            if (b->isChecked())
                EXPECT_TRUE(Click(b));
    };
    // Refused, nothing happens.
    const qsizetype entries = Protocol().size();
    run([](TDBImpForm&) {}, false);
    EXPECT_EQ(Protocol().size(), entries);
    // All boxes off: the heading alone.
    run(none);
    EXPECT_EQ(heading(), QStringList {QStringLiteral("0|3|Экспорт в исходные данные|0|0")});

    // No right to write the outer-air ventilation's washers: that kind fails, the others go on
    // and leave the sized devices in the source data.
    fServer.SetAccess(1, QStringLiteral("Dat_Potr_Vnv_Drossel"), 1);
    const QStringList zav = Stored(1);
    const QStringList vnv = Stored(6);
    ASSERT_FALSE(zav.isEmpty());
    ASSERT_FALSE(vnv.isEmpty());
    const QString vnvBefore = One(QStringLiteral("SELECT group_concat(Kol) FROM potr_systems WHERE SysType = 6"));
    run([](TDBImpForm&) {});
    EXPECT_EQ(heading(),
        (QStringList {"0|3|Экспорт в исходные данные|0|0", "1|1|Зависимая система отопления - удачно|0|0",
            "1|1|Независимая система отопления - удачно|0|0", "1|2|Вентиляция наружного воздуха - ошибка|0|0",
            "1|1|Вентиляция внутреннего воздуха - удачно|0|0", "1|1|ГВС парал. включения - удачно|0|0",
            "1|1|ГВС 2-х ступ. смешаная - удачно|0|0", "1|1|ГВС 2-х ступ. послед. + ЗСО - удачно|0|0",
            "1|1|ГВС дроссель / открытая - удачно|0|0", "1|1|ГВС предвключенная - удачно|0|0"}));
    // Read back through devserver: the dependent heating's washers and elevators as sized.
    const QString system = One(QStringLiteral("SELECT IdSystem FROM calc_throttles WHERE IdIstok = %1 AND SysType = 1 "
                                              "AND (Kol > 0 OR Soplo > 0) ORDER BY IdSystem")
                                   .arg(ActiveIstok.Id));
    ASSERT_FALSE(system.isEmpty());
    for (const char* field : {"Kol", "Diam", "Soplo"}) {
        SCOPED_TRACE(field);
        const QString sized =
            One(QStringLiteral("SELECT %1 FROM calc_throttles WHERE IdSystem = %2").arg(QLatin1String(field), system));
        const QString written =
            One(QStringLiteral("SELECT %1 FROM potr_systems WHERE Id = %2").arg(QLatin1String(field), system));
        EXPECT_DOUBLE_EQ(written.toDouble(), sized.toDouble());
    }
    EXPECT_GT(One(QStringLiteral("SELECT Diam FROM potr_systems WHERE Id = %1").arg(system)).toDouble() +
            One(QStringLiteral("SELECT Soplo FROM potr_systems WHERE Id = %1").arg(system)).toDouble(),
        0);
    // The refused kind changed nothing.
    EXPECT_EQ(One(QStringLiteral("SELECT group_concat(Kol) FROM potr_systems WHERE SysType = 6")), vnvBefore);

    // Only the pre-connected hot water: one call, one line.
    const int calls = int(fServer.CallLog(QStringLiteral("ivanov")).split(',').count(QStringLiteral("ResDrossel")));
    run([&](TDBImpForm& d) {
        none(d);
        EXPECT_TRUE(Click(FindButton(&d, QStringLiteral("ГВС предвключенная"))));
    });
    EXPECT_EQ(int(fServer.CallLog(QStringLiteral("ivanov")).split(',').count(QStringLiteral("ResDrossel"))), calls + 1);
    EXPECT_EQ(heading(), (QStringList {"0|3|Экспорт в исходные данные|0|0", "1|1|ГВС предвключенная - удачно|0|0"}));
}

TEST_F(DrosselTablesTest, ResDrosselTakesItsCodeEveryWayAndListsNothingWithoutAnAdjustment)
{
    TMainCForm* f = Adjusted();
    ASSERT_NE(f, nullptr);
    const auto rows = [&](const std::function<void(int&, int&)>& call) {
        QStringList ids;
        TClientDataSet& ds = *Dm->cdsSpisok;
        ds.Close();
        int network = ActiveNetwork.Id, source = ActiveIstok.Id;
        call(network, source);
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.append(ds.FieldByName(QLatin1String("IdObj"))->AsString());
        ds.Close();
        EXPECT_EQ(network, ActiveNetwork.Id);
        EXPECT_EQ(source, ActiveIstok.Id);
        return ids;
    };
    TSocketConnection& c = *Dm->SConnection1;
    const QStringList stored = Stored(1);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(rows([&](int& n, int& s) { ResultCalls::ResDrossel(c, n, s, 0); }), stored);
    int code = 0;
    EXPECT_EQ(rows([&](int& n, int& s) { ResultCalls::ResDrosselRef(c, n, s, code); }), stored);
    EXPECT_EQ(rows([&](int& n, int& s) { ResultCalls::ResDrosselByte(c, n, s, 0); }), stored);
    EXPECT_EQ(code, 0);
    // Every code of the tables answers; an unknown one is refused.
    for (int k = 0; k <= 8; ++k)
        EXPECT_NO_THROW(rows([&](int& n, int& s) { ResultCalls::ResDrossel(c, n, s, k); })) << k;
    EXPECT_ANY_THROW(rows([&](int& n, int& s) { ResultCalls::ResDrossel(c, n, s, 9); }));

    // Asked for every heating network at once, a system that the adjustment runs of two of them
    // sized is one input and lists once.
    ASSERT_TRUE(fServer.Sql(QStringLiteral(
        "CREATE TABLE tt AS SELECT * FROM calc_throttles; UPDATE tt SET IdNetwork = (SELECT Id FROM network_types "
        "WHERE IdBase BETWEEN 0 AND 1 AND Id <> %1 ORDER BY Id LIMIT 1); INSERT INTO calc_throttles SELECT * FROM tt; "
        "DROP TABLE tt")
                                .arg(ActiveNetwork.Id)));
    EXPECT_EQ(rows([&](int& n, int& s) {
        n = 0;
        ResultCalls::ResDrossel(c, n, s, 0);
        n = ActiveNetwork.Id;
    }),
        stored);

    // "Расчет" is no adjustment: afterwards no devices.
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
    EXPECT_TRUE(rows([&](int& n, int& s) { ResultCalls::ResDrossel(c, n, s, 0); }).isEmpty());
    TResultTableForm* w = Open(f, QStringLiteral("acResDrosElev"), QStringLiteral("DrosselElevForm"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Model().rowCount(), 0);
}

} // namespace
