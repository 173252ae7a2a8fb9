// Tree views written to spreadsheet files and read back by readers that are not ours.
#include "platform/sheet/TreeExport.h"
#include "platform/ui/Progress.h"

#include "DialogRecorder.h"
#include "ExternalReaders.h"

#include <QFile>
#include <QJsonObject>
#include <QLocale>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Checks the export of a tree model to both spreadsheet formats, the choice of format from a file
// name, the reading of numbers from text, and the row limit of the older format. The string
// returned here serves as the file suffix, the reader's format argument and the name of each
// parameterised case, so the three have to stay equal. Export tests build a small tree, write it
// into a temporary folder, then have an outside reader parse the file and compare cells, fills and
// widths. Those that need such a reader skip themselves first when it is missing. Dialog tests
// queue the user's answers before calling the export and then look at the texts that were
// recorded.
QString KindOf(TSheetFormat f)
{
    return f == TSheetFormat::Excel2007 ? QStringLiteral("xlsx") : QStringLiteral("xls");
}

// Gives a default sheet, without recording a failure, when no reader result comes back, so callers
// run the skip check first. A reader error is recorded with EXPECT because ASSERT cannot be used
// in a function that returns a value; the caller still gets the sheet and goes on.
TReadSheet ReadBack(const QString& path, TSheetFormat f)
{
    std::optional<TReadSheet> s = ReadSheetExternally(path, KindOf(f));
    if (!s)
        return {};
    EXPECT_TRUE(s->Error.isEmpty()) << s->Error.toStdString();
    return *s;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on.
#define SKIP_WITHOUT_READER(f)                                                                                         \
    if (PythonWith((f) == TSheetFormat::Excel2007 ? QStringLiteral("openpyxl") : QStringLiteral("xlrd")).isEmpty())    \
    GTEST_SKIP() << "no independent reader for " << KindOf(f).toStdString()

// Two sources (top level) with their consumers; the second source collapsed in the view.
struct TTree
{
    QStandardItemModel Model;
    // The texts are picked to try the number rules: a decimal comma, a dot with spaces around it,
    // a lone minus, a grouped number, an exponent, and look-alikes such as "E5". Tests refer to
    // these rows by position, so a change here shifts their expected values.
    TTree()
    {
        Model.setHorizontalHeaderLabels(
            {QStringLiteral("Наименование"), QStringLiteral("Расход, т/ч"), QStringLiteral("Примечание")});
        // Returns the first item of the new row, because children hang under column 0 in a tree
        // model. appendRow hands the items over to the model, which deletes them.
        auto add = [](QStandardItem* parent, QStringList texts) {
            QList<QStandardItem*> row;
            for (const QString& t : texts)
                row << new QStandardItem(t);
            parent->appendRow(row);
            return row.front();
        };
        QStandardItem* root = Model.invisibleRootItem();
        QStandardItem* s1 = add(root, {QStringLiteral("Котельная №1"), QStringLiteral("12,5"), QString()});
        add(s1, {QStringLiteral("Дом 1"), QStringLiteral(" 3.25 "), QStringLiteral("E5")});
        add(s1, {QStringLiteral("Дом 2"), QStringLiteral("-3"), QStringLiteral("5 м")});
        QStandardItem* s2 = add(root, {QStringLiteral("Котельная №2"), QStringLiteral("1 234,56"), QString()});
        add(s2, {QStringLiteral("Школа"), QStringLiteral("-"), QStringLiteral("1e3")});
    }
};

class Counter : public IProgress
{
public:
    explicit Counter(int stopAfter = -1) : fStopAfter(stopAfter) {}
    void Start(int max) override { Max = max; }
    // Counts first and compares after, so Counter(3) answers true, true, false. With the default
    // of -1 the count, rising from 1, does not meet the stop value and the work runs to its end.
    bool Step() override { return ++Steps != fStopAfter; }
    void Finish() override { ++Finished; }
    // Max starts at -1 so that a test can tell "Start was not called" from a start with zero rows.
    int Max = -1, Steps = 0, Finished = 0;

private:
    int fStopAfter;
};

class TreeExportTest : public ::testing::TestWithParam<TSheetFormat>
{
protected:
    // The suffix follows the tested format, so one test body serves both. The file lands in a
    // folder that QTemporaryDir removes with the fixture.
    QString Path(const QString& name) { return fDir.filePath(name + QLatin1Char('.') + KindOf(GetParam())); }
    QTemporaryDir fDir;
};

TEST_P(TreeExportTest, WritesHeaderRowsInTreeOrderWithNumbersShadingAndCyrillic)
{
    SKIP_WITHOUT_READER(GetParam());
    TTree tree;
    Counter progress;
    const QString path = Path(QStringLiteral("таблица"));
    ASSERT_EQ(ExportModelToSheet(tree.Model, {GetParam(), path}, {0, 1}, true, progress), TExportResult::Written);
    // Two sources and three consumers make 5 steps; the header is not counted as one, though the
    // sheet read back has 6 rows.
    EXPECT_EQ(progress.Max, 5);
    EXPECT_EQ(progress.Steps, 5);
    EXPECT_EQ(progress.Finished, 1);

    const TReadSheet s = ReadBack(path, GetParam());
    ASSERT_EQ(s.RowCount(), 6);
    struct Case
    {
        // Both count from 0 and row 0 is the header, so the sources sit in rows 1 and 4 with their
        // consumers directly below them. Only the source rows are expected to be shaded.
        int row, col;
        const char* type;
        QVariant value;
        bool bold;
        bool shaded;
    } cases[] = {
        {0, 0, "s", QStringLiteral("Наименование"), true, false},
        {0, 1, "s", QStringLiteral("Расход, т/ч"), true, false},
        {0, 2, "s", QStringLiteral("Примечание"), true, false},
        {1, 0, "s", QStringLiteral("Котельная №1"), false, true},
        {1, 1, "n", 12.5, false, true},
        {2, 0, "s", QStringLiteral("Дом 1"), false, false},
        {2, 1, "n", 3.25, false, false},
        {2, 2, "s", QStringLiteral("E5"), false, false},
        {3, 1, "n", -3.0, false, false},
        {3, 2, "s", QStringLiteral("5 м"), false, false},
        {4, 0, "s", QStringLiteral("Котельная №2"), false, true},
        {4, 1, "s", QStringLiteral("1 234.56"), false, true},
        {5, 0, "s", QStringLiteral("Школа"), false, false},
        {5, 1, "s", QStringLiteral("-"), false, false},
        {5, 2, "n", 1000.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
        const QJsonObject cell = s.Cell(c.row, c.col);
        // An absent cell ends the test here, since the comparisons below would otherwise run on
        // default values.
        ASSERT_FALSE(cell.isEmpty());
        EXPECT_EQ(cell.value("t").toString().toStdString(), c.type);
        if (QString(c.type) == "n")
            EXPECT_DOUBLE_EQ(cell.value("v").toDouble(), c.value.toDouble());
        else
            EXPECT_EQ(cell.value("v").toString(), c.value.toString());
        EXPECT_EQ(cell.value("bold").toBool(), c.bold);
        EXPECT_EQ(cell.value("fill").toString(), c.shaded ? QStringLiteral("D3E2DD") : QString());
    }
    EXPECT_TRUE(s.Width(0).has_value());
    EXPECT_TRUE(s.Width(1).has_value());
    // Column 2 was not in the list {0, 1} passed to the export, so no width may be stored for it.
    EXPECT_FALSE(s.Width(2).has_value());
    // The longest text of column 0 is longer than that of column 1.
    EXPECT_GT(*s.Width(0), 10.0);
}

TEST_P(TreeExportTest, AnEmptyTreeGivesTheBoldHeaderAloneWithFittedColumns)
{
    SKIP_WITHOUT_READER(GetParam());
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Сообщение")});
    TNoProgress none;
    const QString path = Path(QStringLiteral("empty"));
    // The list repeats column 1 and names column 7, which a two-column model does not have. Both
    // must be tolerated: the real columns get a width and column 7 gets none.
    ASSERT_EQ(ExportModelToSheet(model, {GetParam(), path}, {0, 1, 1, 7}, true, none), TExportResult::Written);
    const TReadSheet s = ReadBack(path, GetParam());
    EXPECT_EQ(s.RowCount(), 1);
    EXPECT_TRUE(s.Cell(0, 1).value("bold").toBool());
    EXPECT_EQ(s.Cell(0, 1).value("v").toString(), QStringLiteral("Сообщение"));
    EXPECT_TRUE(s.Width(0).has_value());
    EXPECT_TRUE(s.Width(1).has_value());
    EXPECT_FALSE(s.Width(7).has_value());
}

TEST_P(TreeExportTest, FittingTwoColumnsOfAOneColumnTreeFitsTheOneThereIs)
{
    SKIP_WITHOUT_READER(GetParam());
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("Участок")});
    // This text has 40 characters and the header only 7, so the width of at least 40 expected
    // below can come only from measuring the data row.
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Участок магистрали от котельной до ТК-12")));
    TNoProgress none;
    const QString path = Path(QStringLiteral("one"));
    ASSERT_EQ(ExportModelToSheet(model, {GetParam(), path}, {0, 1}, false, none), TExportResult::Written);
    const TReadSheet s = ReadBack(path, GetParam());
    ASSERT_TRUE(s.Width(0).has_value());
    EXPECT_GE(*s.Width(0), 40.0);
    EXPECT_FALSE(s.Width(1).has_value());
    // The only data row is a top-level one, which would be shaded if the flag passed above were
    // true.
    EXPECT_EQ(s.Cell(1, 0).value("fill").toString(), QString());
}

TEST_P(TreeExportTest, NumbersReadTheSameWhateverTheLocalesSeparator)
{
    SKIP_WITHOUT_READER(GetParam());
    // A default-constructed QLocale copies the process-wide default. It is taken before the loop
    // changes that default, so that it can be put back for the tests that follow.
    const QLocale before;
    // Russian writes decimals with a comma and the C locale with a dot. The tree holds both "12,5"
    // and " 3.25 ", so in each pass one of them goes against the current locale.
    for (const QLocale& locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        TTree tree;
        TNoProgress none;
        // The locale name keeps the two passes in separate files, so the second cannot read what
        // the first one wrote.
        const QString path = Path(QStringLiteral("locale_") + locale.name());
        ASSERT_EQ(ExportModelToSheet(tree.Model, {GetParam(), path}, {}, true, none), TExportResult::Written);
        const TReadSheet s = ReadBack(path, GetParam());
        EXPECT_DOUBLE_EQ(s.Cell(1, 1).value("v").toDouble(), 12.5);
        EXPECT_DOUBLE_EQ(s.Cell(2, 1).value("v").toDouble(), 3.25);
        EXPECT_EQ(s.Cell(4, 1).value("t").toString(), QStringLiteral("s"));
    }
    QLocale::setDefault(before);
}

TEST_P(TreeExportTest, StoppingTheWorkLeavesTheOldFileAsItWas)
{
    TTree tree;
    const QString path = Path(QStringLiteral("kept"));
    {
        // The inner block closes the file, and so flushes "old" to disk, before the export works
        // on the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Stops at the third of five rows, when part of the sheet has already been gone through.
    // Finish must still be called once, so that a progress display is closed on cancelling too.
    Counter stop(3);
    EXPECT_EQ(ExportModelToSheet(tree.Model, {GetParam(), path}, {0}, true, stop), TExportResult::Cancelled);
    EXPECT_EQ(stop.Finished, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // The folder must hold the old file and nothing else, which also rules out a temporary file
    // left behind.
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files), QStringList {QFileInfo(path).fileName()});
}

TEST_P(TreeExportTest, AFolderThatCannotBeWrittenSaysSoAndLeavesNoFile)
{
    TTree tree;
    TNoProgress none;
    // None of the parent folders exist, so the file cannot be created. The export must report this
    // through its result and the error text instead of making the folders.
    const QString path = fDir.filePath(QStringLiteral("нет/такой/папки/файл.") + KindOf(GetParam()));
    QString error;
    EXPECT_EQ(ExportModelToSheet(tree.Model, {GetParam(), path}, {0}, true, none, &error), TExportResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// The generator gives readable case names, "xls" and "xlsx". GoogleTest requires such names to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, TreeExportTest, ::testing::Values(TSheetFormat::Excel97, TSheetFormat::Excel2007),
    [](const auto& info) { return KindOf(info.param).toStdString(); });

// The cases fix three rules: a bare name gets .xls, the .xlsx suffix is matched by case, so
// "REPORT.XLSX" becomes "REPORT.XLSX.xls", and a name with .xls inside it, such as
// "report.xls.bak", is kept as chosen.
TEST(SheetTargetTest, TheNameChoosesTheFormat)
{
    const struct
    {
        const char* chosen;
        TSheetFormat format;
        const char* file;
    } cases[] = {
        {"report", TSheetFormat::Excel97, "report.xls"},
        {"report.xlsx", TSheetFormat::Excel2007, "report.xlsx"},
        {"REPORT.XLSX", TSheetFormat::Excel97, "REPORT.XLSX.xls"},
        {"report.xls.bak", TSheetFormat::Excel97, "report.xls.bak"},
        {"report.xls", TSheetFormat::Excel97, "report.xls"},
    };
    for (const auto& c : cases) {
        const TSheetTarget t = SheetTargetForName(QString::fromUtf8(c.chosen));
        EXPECT_EQ(t.Format, c.format) << c.chosen;
        EXPECT_EQ(t.FileName, QString::fromUtf8(c.file)) << c.chosen;
    }
}

// Text that is not a number gives an empty optional and not 0, so "-" or "" cannot turn into a
// zero in the sheet. "nan" is listed because Qt's own conversion to double accepts it.
TEST(SheetNumberTest, OnlyWholeNumbersReadAsNumbers)
{
    const struct
    {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"12,5", 12.5},
        {"12.5", 12.5},
        {"-3", -3.0},
        {" 7 ", 7.0},
        {"1e3", 1000.0},
        {"1 234,56", std::nullopt},
        {"-", std::nullopt},
        {"5 м", std::nullopt},
        {"E5", std::nullopt},
        {"", std::nullopt},
        {"nan", std::nullopt},
        {"1.234.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SheetNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

class ExportTreeToExcelTest : public ::testing::Test
{
protected:
    void SetUp() override { view.setModel(&tree.Model); }
    QTemporaryDir dir;
    // Declared before the view so that it is destroyed after it: setModel does not take ownership,
    // and the view must not outlive its model.
    TTree tree;
    QTreeView view;
    TDialogRecorder dialogs;
};

TEST_F(ExportTreeToExcelTest, AsksForTheFileAndWritesWhatTheNameAsks)
{
    if (PythonWith(QStringLiteral("xlrd")).isEmpty())
        GTEST_SKIP() << "no independent reader for xls";
    // The chosen name has no suffix, so the older format is expected and the file is looked for
    // under the name with .xls added.
    dialogs.Script.push_back(TDialogAnswer::File(dir.filePath(QStringLiteral("журнал"))));
    TNoProgress none;
    ExportTreeToExcel(&view, {0, 1}, true, none);
    // One text means that only the file dialog appeared; a message after a successful write would
    // make it two.
    ASSERT_EQ(dialogs.Texts.size(), 1);
    const std::optional<TReadSheet> s = ReadSheetExternally(dir.filePath(QStringLiteral("журнал.xls")), "xls");
    ASSERT_TRUE(s && s->Error.isEmpty());
    // A QTreeView starts collapsed and nothing here expands it, so 6 rows show that hidden
    // children are written as well.
    EXPECT_EQ(s->RowCount(), 6);
}

TEST_F(ExportTreeToExcelTest, CancellingTheDialogWritesNothing)
{
    dialogs.Script.push_back(TDialogAnswer::Cancel());
    Counter progress;
    ExportTreeToExcel(&view, {0}, true, progress);
    // Still -1, so the export ended before it started the progress.
    EXPECT_EQ(progress.Max, -1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportTreeToExcelTest, AFailedWriteIsShownToTheUser)
{
    dialogs.Script.push_back(TDialogAnswer::File(dir.filePath(QStringLiteral("нет/файл.xlsx"))));
    TNoProgress none;
    ExportTreeToExcel(&view, {0}, true, none);
    // The first text belongs to the file dialog and the second to the failure message, which has
    // to name the file.
    ASSERT_EQ(dialogs.Texts.size(), 2);
    EXPECT_TRUE(dialogs.Texts[1].contains(QStringLiteral("файл.xlsx"))) << dialogs.Texts[1].toStdString();
}

} // namespace

namespace {

// A sheet of 65536 rows of long texts needs more allocation-table sectors than the compound
// document's header lists, so the overflow list is read back too.
TEST(Biff8WriterTest, TheLargestSheetReadsBackAndOneRowMoreIsRefused)
{
    if (PythonWith(QStringLiteral("xlrd")).isEmpty())
        GTEST_SKIP() << "no independent reader for xls";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xls"));
    const std::unique_ptr<TSheetWriter> sheet = TSheetWriter::Create(TSheetFormat::Excel97);
    const QString text = QStringLiteral("Потребитель на улице Длинной, дом ");
    for (int r = 0; r < sheet->MaxRows(); ++r) {
        sheet->BeginRow(r);
        // Column 0 differs in each row while column 1 repeats one text, so the writer meets both
        // distinct and repeated strings. The row number in column 2 identifies the last row when
        // it is read back.
        sheet->WriteText(0, text + QString::number(r));
        sheet->WriteText(1, text);
        sheet->WriteNumber(2, r);
    }
    ASSERT_TRUE(sheet->Save(path)) << sheet->Error().toStdString();
    // The compound file header lists 109 allocation sectors, each with 128 entries for sectors of
    // 512 bytes, together 7,143,424 bytes. A smaller file would not need the overflow list, and
    // the test would miss its purpose.
    EXPECT_GT(QFileInfo(path).size(), 109 * 128 * 512);
    const std::optional<TReadSheet> s = ReadSheetExternally(path, QStringLiteral("xls"));
    ASSERT_TRUE(s && s->Error.isEmpty()) << (s ? s->Error.toStdString() : "");
    EXPECT_EQ(s->RowCount(), 65536);
    EXPECT_DOUBLE_EQ(s->Cell(65535, 2).value("v").toDouble(), 65535.0);
    EXPECT_EQ(s->Cell(65535, 0).value("v").toString(), text + QStringLiteral("65535"));

    // Rows count from 0, so index 65536 is the 65537th row. The same writer is used again after
    // its successful save, and the refusal is checked at the next Save, which must leave no file.
    sheet->BeginRow(65536);
    EXPECT_FALSE(sheet->Save(dir.filePath(QStringLiteral("bigger.xls"))));
    EXPECT_TRUE(sheet->Error().contains(QStringLiteral("65536")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bigger.xls"))));
}

} // namespace
