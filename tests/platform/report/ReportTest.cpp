// Report pages laid out from their bands and written to every export format, read back by
// readers that are not ours where one exists.
#include "platform/report/ReportExport.h"
#include "platform/ui/PaintedText.h"
#include "platform/ui/Progress.h"

#include "ExternalReaders.h"
#include "SampleReport.h"

#include <QHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPainter>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lays out reports and checks where bands land on the pages, then exports the pages and examines
// the files. The layout tests build TReportPages from a report and inspect the placed bands, the
// painted pixels or the texts caught by a hook. The export tests share a fixture that owns one
// laid-out report and a temporary folder; they read the files back as bytes or through external
// programs, and skip when such a program is not installed. Cancelling is tested with a progress
// object that says stop at a chosen step. A file that cannot be opened reads as empty bytes.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Asks for a stop on the n-th call of Step and on every call after it. With n = 2 the first call
// leaves 1 and returns true, and the second leaves 0 and returns false.
class StopAfter : public IProgress
{
public:
    explicit StopAfter(int n) : fN(n) {}
    void Start(int) override {}
    bool Step() override { return --fN > 0; }
    void Finish() override {}

private:
    int fN;
};

// Walks the placed bands page by page, counting the kinds and following the lower edge of the band
// before.
TEST(ReportPagesTest, BandsGoWhereTheyBelong)
{
    const TReport report = SampleReport();
    const TReportPages pages(report);
    ASSERT_EQ(pages.Count(), 3);
    // Kept across pages, so that a row lost or repeated at a page break is noticed.
    int nextRow = 0;
    double normalRow = 0, wrappedRow = 0;
    for (int p = 0; p < pages.Count(); ++p) {
        SCOPED_TRACE(p);
        const QList<TPlacedBand>& bands = pages.Page(p).Bands;
        int titles = 0, headers = 0, footers = 0, summaries = 0;
        double y = 0;
        for (const TPlacedBand& b : bands) {
            switch (b.Kind) {
            case TPlacedBand::Title:
                ++titles;
                break;
            case TPlacedBand::ColumnHeader:
                ++headers;
                break;
            case TPlacedBand::PageFooter:
                ++footers;
                break;
            case TPlacedBand::Summary:
                ++summaries;
                break;
            case TPlacedBand::Detail:
                EXPECT_EQ(b.Row, nextRow++);
                // Rows 4 and 5 are compared after the loop: row 4 has the usual height, and row 5
                // has text that wraps.
                if (b.Row == 4)
                    normalRow = b.Height;
                if (b.Row == 5)
                    wrappedRow = b.Height;
                break;
            case TPlacedBand::Free:
            case TPlacedBand::AfterSummary:
                ADD_FAILURE() << "a free band the report does not have";
                break;
            }
            // Bands must be listed from top to bottom for this to hold. The 0.01 absorbs rounding
            // in sums of doubles.
            EXPECT_GE(b.Top, y - 0.01) << "bands overlap";
            y = b.Top + b.Height;
            // The footer is checked as well, so it too has to end above the 10 mm margin.
            EXPECT_LE(y, pages.PaperSize().height() - MmToUnits(10) + 0.01) << "band beyond the bottom margin";
        }
        EXPECT_EQ(titles, p == 0 ? 1 : 0);
        EXPECT_EQ(headers, 1);
        EXPECT_EQ(footers, 1);
        EXPECT_EQ(summaries, p == 2 ? 1 : 0);
    }
    EXPECT_EQ(nextRow, 60);
    EXPECT_DOUBLE_EQ(normalRow, MmToUnits(10));
    EXPECT_GT(wrappedRow, normalRow) << "the detail band did not grow with its text";
    // The page index starts at 0, while the printed number starts at 1.
    EXPECT_EQ(pages.CellText(report.PageFooter.Cells[0], 1), QStringLiteral("Страница 2 из 3"));
}

TEST(ReportPagesTest, ABandTallerThanAPageIsCutRatherThanLost)
{
    TReport report = SampleReport(2);
    // More than a page can take, so no row fits even on an empty page, and the layout must still
    // move on.
    report.DetailMinHeight = 400;
    const TReportPages pages(report);
    // The title alone on the first page, each row on a page of its own, then the summary.
    ASSERT_EQ(pages.Count(), 4);
    // Index 1, because one other band stands before the row on each of these pages.
    EXPECT_EQ(pages.Page(1).Bands[1].Row, 0);
    EXPECT_EQ(pages.Page(2).Bands[1].Row, 1);
    EXPECT_EQ(pages.Page(3).Bands[1].Kind, TPlacedBand::Summary);
}

// Free bands flow after the title and after the summary in their order; one that starts a new
// page does; the footer stands on the last page only when the report asks for it there.
TEST(ReportPagesTest, FreeBandsFlowInOrderAndOneMayStartANewPage)
{
    // Makes a band of one cell whose text later identifies it in the order of the flow.
    auto band = [](const QString& text, bool newPage = false) {
        TReportBand b;
        b.Cells << TReportCell {0, 100, text};
        b.NewPage = newPage;
        return b;
    };
    // Between the first two cases only the page break differs, and between the last two only the
    // footer on the last page, so a failure points to one setting.
    const struct
    {
        bool NewPage;
        bool FooterOnLast;
        int Pages;
        int FootersOnLast;
    } cases[] = {{false, true, 1, 1}, {true, true, 2, 1}, {true, false, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.NewPage);
        TReport report;
        report.TitleBand = band(QStringLiteral("Заголовок"));
        report.Bands << band(QStringLiteral("A")) << band(QStringLiteral("B"), c.NewPage);
        report.Columns = {{0, 50}};
        report.RowCount = 2;
        report.Text = [](int row, int) { return QString::number(row); };
        report.Summary = band(QStringLiteral("Итог"));
        report.AfterSummary << band(QStringLiteral("C"));
        report.PageFooter = band(QStringLiteral("Подвал"));
        report.FooterOnLastPage = c.FooterOnLast;
        const TReportPages pages(report);
        ASSERT_EQ(pages.Count(), c.Pages);
        QStringList order;
        double y = 0;
        for (int p = 0; p < pages.Count(); ++p)
            for (const TPlacedBand& b : pages.Page(p).Bands) {
                // The footer is left out because it has a fixed place on the page and is no part
                // of the flow being checked.
                if (b.Kind == TPlacedBand::PageFooter)
                    continue;
                const TReportBand placed = pages.BandOf(b);
                // A detail band is named by its row number and any other band by the text of its
                // first cell, which gives one readable line to compare.
                order << (b.Kind == TPlacedBand::Detail ? QString::number(b.Row) : placed.Cells[0].Text);
                // For a free band Row is its index in report.Bands, so 1 is the band "B", the one
                // that may start a new page.
                if (b.Kind == TPlacedBand::Free && b.Row == 1)
                    EXPECT_EQ(p, c.NewPage ? 1 : 0);
                // y still holds the lower edge from the first page when the second begins, so
                // beyond page 0 only a top that is not negative is required.
                EXPECT_GE(b.Top, p == 0 ? y - 0.01 : 0);
                y = b.Top + b.Height;
            }
        // One order for all three cases: neither a page break nor a missing footer may change it.
        EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("Заголовок A B 0 1 Итог C"));
        const QList<TPlacedBand>& last = pages.Page(pages.Count() - 1).Bands;
        EXPECT_EQ(std::count_if(
                      last.begin(), last.end(), [](const TPlacedBand& b) { return b.Kind == TPlacedBand::PageFooter; }),
            c.FootersOnLast);
    }
}

// Checks a row's own style in three places: in the cell built for it, in the height of its band
// and in the painted colour.
TEST(ReportPagesTest, ARowPrintsInItsOwnFont)
{
    TReport report;
    report.Columns = {{0, 190, Qt::AlignLeft | Qt::AlignVCenter}};
    report.DetailFrame = false;
    report.DetailFontSize = 10;
    report.RowCount = 2;
    report.Text = [](int, int) { return QStringLiteral("Район"); };
    // Row 0 returns an untouched style, which must leave the report's own font size, an empty font
    // name and black.
    report.RowStyle = [](int row) {
        TReportRowStyle s;
        if (row == 1) {
            s.FontName = QStringLiteral("Courier");
            s.FontSize = 30;
            s.Color = qRgb(255, 0, 0);
        }
        return s;
    };
    const TReportCell plain = report.DetailBand(0).Cells[0];
    const TReportCell own = report.DetailBand(1).Cells[0];
    EXPECT_EQ(plain.FontSize, 10);
    EXPECT_TRUE(plain.FontName.isEmpty());
    EXPECT_EQ(plain.Color, qRgb(0, 0, 0));
    EXPECT_EQ(own.FontSize, 30);
    EXPECT_EQ(own.FontName, QStringLiteral("Courier"));
    EXPECT_EQ(own.Color, qRgb(255, 0, 0));

    // The row is as tall as its font needs, and painted in its colour.
    const TReportPages pages(report);
    ASSERT_EQ(pages.Count(), 1);
    const QList<TPlacedBand>& bands = pages.Page(0).Bands;
    // The report sets no title, header, summary or footer, so the two bands are the two rows and
    // can be indexed by row.
    ASSERT_EQ(bands.size(), 2);
    // The font is three times as large, so the row must come out more than twice as tall.
    EXPECT_GT(bands[1].Height, 2 * bands[0].Height);
    QImage image(827, 1170, QImage::Format_RGB32); // A4 at 100 dots per inch
    // 3937 dots per metre are 100 per inch, the scale the band positions are converted with below.
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        BeginReportPage(painter, image);
        pages.Paint(painter, 0);
    }
    // Scans the band's strip over the full width for a clearly red pixel. The limits leave room
    // for softened letter edges, which are not pure red.
    const auto reddish = [&](const TPlacedBand& b) {
        // Converts report units to pixels: a band one inch down the page starts at pixel row 100.
        const int top = int(b.Top * 100 / kReportUnitsPerInch);
        const int bottom = int((b.Top + b.Height) * 100 / kReportUnitsPerInch);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80)
                    return true;
            }
        return false;
    };
    // The plain row must show no red, so the colour does not spread to its neighbour.
    EXPECT_FALSE(reddish(bands[0]));
    EXPECT_TRUE(reddish(bands[1]));
}

// A cell may take a font of its own (a group's name in bold, its figures plain); a cell below
// another in the same band (a title over the columns it spans) stands where it is put.
TEST(ReportPagesTest, ACellTakesItsOwnFontAndACellStandsBelowAnother)
{
    TReport report;
    report.Columns = {{0, 95, Qt::AlignLeft | Qt::AlignVCenter}, {95, 95, Qt::AlignRight | Qt::AlignVCenter}};
    report.RowCount = 1;
    report.Text = [](int, int col) { return col == 0 ? QStringLiteral("Район") : QStringLiteral("12,5"); };
    report.CellStyle = [](int, int col) {
        TReportRowStyle s;
        s.Bold = col == 0;
        return s;
    };
    const TReportBand row = report.DetailBand(0);
    EXPECT_TRUE(row.Cells[0].Bold);
    EXPECT_FALSE(row.Cells[1].Bold);

    // 190 wide, which covers both columns of 95, and 6 high.
    TReportCell title {0, 190, QStringLiteral("Напор"), Qt::AlignCenter, false, 9, true};
    title.Height = 6;
    TReportCell sub {0, 95, QStringLiteral("Под."), Qt::AlignCenter, false, 9, true};
    // Equal to the height of the title cell, so the second cell starts where the first ends.
    sub.Top = 6;
    report.ColumnHeader.Cells = {title, sub};
    QHash<QString, QRectF> seen;
    // Notes the box of each text as it is painted, by the text itself; a text painted twice would
    // keep only its last box.
    const TPaintedTextHook previous = SetPaintedTextHook([&](const TPaintedText& t) { seen.insert(t.Text, t.Box); });
    const TReportPages pages(report);
    ASSERT_EQ(pages.Count(), 1);
    const TPlacedBand& header = pages.Page(0).Bands.at(0);
    ASSERT_EQ(header.Kind, TPlacedBand::ColumnHeader);
    // The lower cell begins at 6 mm and needs more than 2 mm for its text. A height taken from the
    // tallest cell alone, without its Top, would be too small.
    EXPECT_GT(header.Height, MmToUnits(6) + MmToUnits(2));
    QImage image(827, 1170, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    BeginReportPage(painter, image);
    pages.Paint(painter, 0);
    // The lambda holds seen by reference, so the earlier hook has to be back before seen goes
    // away.
    SetPaintedTextHook(previous);
    ASSERT_TRUE(seen.contains(QStringLiteral("Под.")));
    // Compares the painted boxes and not the cell settings, so it covers the painting as well as
    // the layout.
    EXPECT_GE(seen.value(QStringLiteral("Под.")).top(), seen.value(QStringLiteral("Напор")).bottom());
}

TEST(ReportPagesTest, StoppingTheLayoutLeavesNoPages)
{
    const TReport report = SampleReport();
    // The tenth step asks for the stop, well before the 60 rows are laid out.
    StopAfter stop(10);
    const TReportPages pages(report, stop);
    EXPECT_TRUE(pages.Cancelled());
    // Pages finished before the stop are dropped too, so a caller cannot export half a report.
    EXPECT_EQ(pages.Count(), 0);
}

TEST(ReportFormatTest, TheExtensionChoosesTheFormat)
{
    const struct
    {
        const char* name;
        // Empty where the name gives no known format. Only the last extension counts, so
        // "a.pdf.bak" has none, and its case does not matter.
        std::optional<TReportFormat> format;
    } cases[] = {
        {"a.pdf", TReportFormat::Pdf},
        {"a.PDF", TReportFormat::Pdf},
        {"a.xls", TReportFormat::Spreadsheet},
        {"a.xlsx", TReportFormat::Spreadsheet},
        {"a.html", TReportFormat::Html},
        {"a.rtf", TReportFormat::Rtf},
        {"a.wmf", TReportFormat::Metafile},
        {"a.emf", TReportFormat::Metafile},
        {"a.txt", TReportFormat::Text},
        {"a.doc", std::nullopt},
        {"a", std::nullopt},
        {"a.pdf.bak", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportFormatForFile(QString::fromUtf8(c.name)), c.format) << c.name;
}

// Gives each export test a laid-out sample report and an empty folder that is removed with the
// fixture. pages is built from report, and members are initialised in the order they are declared,
// so report has to stay above it.
class ReportExportTest : public ::testing::Test
{
protected:
    TReport report = SampleReport();
    TReportPages pages {report};
    QTemporaryDir dir;
    TNoProgress none;

    // Takes the format from the extension and dereferences the result, so the name must end in an
    // extension that ReportFormatForFile knows. A failed export is reported here and the path is
    // still returned.
    QString Export(const QString& name)
    {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_EQ(ExportReport(pages, path, *ReportFormatForFile(path), none, &error), TExportResult::Written)
            << error.toStdString();
        return path;
    }
};

TEST_F(ReportExportTest, ThePdfHoldsTheHeaderOnEveryPageAndItsFirstPageIsKeptAsAPicture)
{
    const QString path = Export(QStringLiteral("ведомость.pdf"));
    const std::optional<QString> text = PdfText(path);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // pdftotext ends every page with a form feed, so three pages split into four pieces with an
    // empty one at the end. The loop below drops such pieces before the pages are counted.
    QStringList pageTexts = text->split(u'\f');
    while (!pageTexts.isEmpty() && pageTexts.last().trimmed().isEmpty())
        pageTexts.removeLast();
    ASSERT_EQ(pageTexts.size(), 3) << text->toStdString();
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(pageTexts[p].contains(QStringLiteral("Наименование")));
        EXPECT_TRUE(pageTexts[p].contains(QStringLiteral("Адрес потребителя")));
        EXPECT_TRUE(pageTexts[p].contains(QStringLiteral("Страница %1 из 3").arg(p + 1)));
        // Compared with p == 0 so that the title is both required on the first page and forbidden
        // on the others.
        EXPECT_EQ(pageTexts[p].contains(QStringLiteral("Ведомость потребителей котельной №1")), p == 0);
    }
    EXPECT_TRUE(pageTexts[0].contains(QStringLiteral("Жилой дом 1")));
    EXPECT_TRUE(pageTexts[2].contains(QStringLiteral("Итого")));
    EXPECT_TRUE(pageTexts[2].contains(QStringLiteral("Жилой дом 60")));

    const QString png = QDir(ArtefactsDir()).filePath(QStringLiteral("report-page1.png"));
    // A picture left by an earlier run would otherwise pass the size check even if none were
    // written now.
    QFile::remove(png);
    ASSERT_TRUE(PdfPageToPng(path, 1, png));
    EXPECT_GT(QFileInfo(png).size(), 1000);
}

TEST_F(ReportExportTest, TextHtmlAndRtfHoldEveryPageWithItsHeader)
{
    const struct
    {
        const char* name;
        // A text that marks pages in the format: a separator in text and RTF, a class on each
        // page's element in HTML.
        QString pageBreak;
        // For RTF these are the first three letters of the word, each as its decimal code and a
        // fallback byte: 1053 is U+041D, the first letter.
        QString header;
    } cases[] = {
        {"ведомость.txt", QStringLiteral("\f"), QStringLiteral("Наименование")},
        {"ведомость.html", QStringLiteral("class=\"page\""), QStringLiteral("Наименование")},
        // RTF keeps its text 7-bit: "Наименование" as Unicode escapes.
        {"ведомость.rtf", QStringLiteral("\\page"), QStringLiteral("\\u1053\\'cd\\u1072\\'e0\\u1080\\'e8")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(ReadAll(Export(QString::fromUtf8(c.name))));
        const int breaks = int(text.count(c.pageBreak));
        // Three pages have two separators between them, but three page elements in HTML.
        EXPECT_EQ(breaks, QString(c.name).endsWith("html") ? 3 : 2);
        EXPECT_EQ(text.count(c.header), 3);
    }
    // The file is the one exported by the loop above.
    const QString txt = QString::fromUtf8(ReadAll(dir.filePath(QStringLiteral("ведомость.txt"))));
    EXPECT_TRUE(txt.contains(QStringLiteral("Страница 3 из 3")));
    EXPECT_TRUE(txt.contains(QStringLiteral("Итого")));
}

// Runs the export through a separate program, so an error in the RTF structure shows even where
// the raw text looks right.
TEST_F(ReportExportTest, TheRtfReadsBackThroughAnRtfReader)
{
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    const QString path = Export(QStringLiteral("report.rtf"));
    QProcess p;
    // Its HTML output keeps the characters beyond ASCII as numeric entities.
    p.start(unrtf, {"--html", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The tags go first, so that a word split by markup is whole again when it is counted.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QRegularExpression entity(QStringLiteral("&#(\\d+);"));
    // Replaces one entity at a time, "&#1053;" by its letter, and matches again from the start,
    // since each replacement shortens the text and shifts later positions.
    for (QRegularExpressionMatch m = entity.match(text); m.hasMatch(); m = entity.match(text))
        text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
    // The reader breaks long lines where it likes.
    text = text.simplified();
    EXPECT_EQ(text.count(QStringLiteral("Наименование")), 3) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ведомость потребителей котельной №1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 3 из 3")));
}

// Unlike the paged formats, a spreadsheet must hold the title and the column header a single time,
// however many pages the report has.
TEST_F(ReportExportTest, SpreadsheetsHoldTheTableOnceWithNumbersAsNumbers)
{
    for (const char* kind : {"xls", "xlsx"}) {
        SCOPED_TRACE(kind);
        if (PythonWith(QString(kind) == "xls" ? "xlrd" : "openpyxl").isEmpty())
            GTEST_SKIP() << "no independent reader for " << kind;
        const QString path = Export(QStringLiteral("ведомость.") + kind);
        const std::optional<TReadSheet> s = ReadSheetExternally(path, kind);
        // Two things can go wrong before any cell is compared: no result at all, or a result that
        // carries the reader's error.
        ASSERT_TRUE(s && s->Error.isEmpty()) << (s ? s->Error.toStdString() : "");
        // The title, the column header, 60 rows and the total.
        EXPECT_EQ(s->RowCount(), 1 + 1 + 60 + 1);
        EXPECT_EQ(s->Cell(0, 0).value("v").toString(), QStringLiteral("Ведомость потребителей котельной №1"));
        EXPECT_EQ(s->Cell(1, 1).value("v").toString(), QStringLiteral("Адрес потребителя"));
        EXPECT_TRUE(s->Cell(1, 1).value("bold").toBool());
        // Cells are addressed from 0, so row 2 is the first data row after the title and the
        // header. Type "n" makes sure the figure was stored as a number and not as text.
        EXPECT_EQ(s->Cell(2, 2).value("t").toString(), QStringLiteral("n"));
        EXPECT_DOUBLE_EQ(s->Cell(2, 2).value("v").toDouble(), 1.25);
        EXPECT_EQ(s->Cell(2, 2).value("fill").toString(), QStringLiteral("D3E2DD"));
        EXPECT_FALSE(s->Cell(3, 2).value("bold").toBool());
        // Row 62 is the last of the 63, the total after the data rows 2 to 61.
        EXPECT_DOUBLE_EQ(s->Cell(62, 1).value("v").toDouble(), 2287.5);
    }
}

TEST_F(ReportExportTest, EveryPageBecomesAMetafileThatAnotherReaderDraws)
{
    const QString path = Export(QStringLiteral("ведомость.wmf"));
    // The export is given one name but writes one file per page, and this lists the names of all
    // three.
    const QStringList names = MetafileNames(path, 3);
    ASSERT_EQ(names.size(), 3);
    for (const QString& n : names) {
        const QByteArray emf = ReadAll(n);
        ASSERT_GT(emf.size(), 100) << n.toStdString();
        // An EMF header has its signature at byte 40, and the leading space belongs to it.
        EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    }
    // Looked up only after the checks on the files themselves, so those run even without the
    // converter.
    const QString conv = QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv"));
    if (conv.isEmpty())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const QString svg = dir.filePath(QStringLiteral("page%1.svg").arg(p + 1));
        QProcess proc;
        proc.start(conv, {"-i", names[p], "-o", svg});
        ASSERT_TRUE(proc.waitForFinished(60000));
        ASSERT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
        const QString text = QString::fromUtf8(ReadAll(svg));
        // The words must be found in the SVG as text, so they have to be stored as text in the
        // metafile and not as outlines.
        EXPECT_TRUE(text.contains(QStringLiteral("Наименование")));
        EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из 3").arg(p + 1)));
    }
}

// Puts every format through a cancelled export over an existing file and then a failed one into a
// folder that does not exist.
TEST_F(ReportExportTest, StoppingOrFailingLeavesNoFileAndTheOldOneAsItWas)
{
    for (const char* name : {"a.pdf", "a.xls", "a.xlsx", "a.html", "a.rtf", "a.txt", "a.wmf"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromUtf8(name));
        {
            // The block closes the file, so "old" is on disk before the export starts.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // The second step asks for the stop, so the export is already under way when it is
        // cancelled.
        StopAfter stop(2);
        EXPECT_EQ(ExportReport(pages, path, *ReportFormatForFile(path), stop), TExportResult::Cancelled);
        EXPECT_EQ(ReadAll(path), QByteArray("old"));
        // Metafiles go to several files, so the one for a second page must not be left behind
        // either.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a_2.wmf"))));

        // The subfolder is never created, so the target cannot be opened for writing.
        const QString missing = dir.filePath(QStringLiteral("нет/") + name);
        QString error;
        EXPECT_EQ(ExportReport(pages, missing, *ReportFormatForFile(missing), none, &error), TExportResult::Failed);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(missing));
        // Clears away the test's own file, so that whatever the listing after the loop finds was
        // left by an export.
        QFile::remove(path);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
