/*
 * Writes a laid-out report to disk in one of several formats. ExportReport picks the writer: PDF
 * and metafiles are painted through TReportPages::Paint, while HTML, RTF and plain text walk the
 * placed bands and build one string. The spreadsheet takes its rows straight from the report and
 * saves by file name. The other writers fill files that WriteFiles has opened, and those replace
 * their targets only after the writer returns Written. Progress counts pages, or rows for the
 * spreadsheet.
 */
#include "platform/report/ReportExport.h"

#include "platform/report/RichText.h"

#include "platform/report/EmfPaintDevice.h"
#include "platform/ui/Progress.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <memory>
#include <vector>

// Only the part after the last dot counts, in any letter case: "Report.PDF" gives Pdf. Both
// spreadsheet extensions give one format, so Sheet looks at the name again to tell them apart. An
// unknown or absent extension gives nullopt.
std::optional<TReportFormat> ReportFormatForFile(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return TReportFormat::Pdf;
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx"))
        return TReportFormat::Spreadsheet;
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return TReportFormat::Html;
    if (ext == QLatin1String("rtf"))
        return TReportFormat::Rtf;
    if (ext == QLatin1String("wmf") || ext == QLatin1String("emf"))
        return TReportFormat::Metafile;
    if (ext == QLatin1String("txt"))
        return TReportFormat::Text;
    return std::nullopt;
}

// The first page keeps the chosen name and later ones get a number: "out/a.emf" with count 3 gives
// "out/a.emf", "out/a_2.emf" and "out/a_3.emf". Dots inside the name stay, so "a.b.emf" leads to
// "a.b_2.emf". The list has at least one name, even for count 0.
QStringList MetafileNames(const QString& fileName, int count)
{
    QStringList names {fileName};
    const QFileInfo info(fileName);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    for (int i = 2; i <= count; ++i)
        names << stem + QLatin1Char('_') + QString::number(i) + QLatin1Char('.') + info.suffix();
    return names;
}

namespace {

// What every writer of a page-by-page format does: one step per page, stopping when asked.
class TPageSteps
{
public:
    TPageSteps(IProgress& progress, int pages) : fProgress(progress) { fProgress.Start(pages); }
    // Finishing in the destructor covers each way out of a writer: done, cancelled or failed.
    ~TPageSteps() { fProgress.Finish(); }
    bool Next() { return fProgress.Step(); }

private:
    IProgress& fProgress;
};

QString WriteError(const QSaveFile& file)
{
    // Both values go in with one arg() call, so a "%2" inside the file name is not taken for a
    // marker.
    return QStringLiteral("Ошибка записи файла \"%1\": %2").arg(file.fileName(), file.errorString());
}

// Opens the files, lets write fill them and commits them all only when every one is complete.
TExportResult WriteFiles(const QStringList& names, QString* error,
    const std::function<TExportResult(std::vector<std::unique_ptr<QSaveFile>>&)>& write)
{
    // Held by pointer because a QSaveFile can be neither copied nor moved, which a growing vector
    // would need.
    std::vector<std::unique_ptr<QSaveFile>> files;
    for (const QString& name : names) {
        files.push_back(std::make_unique<QSaveFile>(name));
        // On failure the files opened so far are destroyed uncommitted, and QSaveFile then drops
        // its temporary data and leaves the targets as they were.
        if (!files.back()->open(QIODevice::WriteOnly)) {
            if (error)
                *error = WriteError(*files.back());
            return TExportResult::Failed;
        }
    }
    // write reports its own errors through the caller's error string, so only the result is passed
    // on here.
    const TExportResult result = write(files);
    if (result != TExportResult::Written) {
        for (auto& f : files)
            f->cancelWriting();
        return result;
    }
    for (auto& f : files) {
        if (!f->commit()) {
            if (error)
                *error = WriteError(*f);
            return TExportResult::Failed;
        }
    }
    return TExportResult::Written;
}

TExportResult WriteText(QSaveFile& file, const QByteArray& bytes, QString* error)
{
    // write() returns -1 on an error and the number of bytes taken otherwise, so this one
    // comparison catches both a failure and a short write.
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = WriteError(file);
        return TExportResult::Failed;
    }
    return TExportResult::Written;
}

TExportResult Pdf(const TReportPages& pages, QSaveFile& file, IProgress& progress, QString* error)
{
    QPdfWriter pdf(&file);
    pdf.setCreator(QStringLiteral("Ведомир"));
    pdf.setTitle(QString());
    // Changes a copy: Paint goes on reading the margins from the report. With a left margin of 10
    // mm it puts a cell with Left 0 at 10 mm, and a margin kept in the writer would shift it a
    // second time.
    QPageLayout layout = pages.Report().Page;
    // The report draws its own margins; the writer's origin is the paper's corner.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    // Must come before begin(), which opens the first page with the layout set by then.
    pdf.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&pdf)) {
        if (error)
            *error = WriteError(file);
        return TExportResult::Failed;
    }
    TPageSteps steps(progress, pages.Count());
    for (int p = 0; p < pages.Count(); ++p) {
        // begin() has already opened page one, so a new page is asked for only between pages.
        if (p > 0)
            pdf.newPage();
        BeginReportPage(painter, pdf);
        pages.Paint(painter, p);
        if (!steps.Next()) {
            painter.end();
            return TExportResult::Cancelled;
        }
    }
    painter.end();
    // Checked after end(), because the closing parts of the PDF are written there and a full disk
    // may show up only then.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = WriteError(file);
        return TExportResult::Failed;
    }
    return TExportResult::Written;
}

// Gives "#rrggbb" and drops the alpha: qRgb(255, 0, 16) becomes "#ff0010".
QString CssColor(QRgb c)
{
    return QColor(c).name();
}

// Only the horizontal part is used; anything neither right nor centred counts as left.
QString AlignCss(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

// QString::number writes a decimal point whatever the system's language, as CSS requires: 10
// becomes "10.00mm".
QString Mm(double mm)
{
    return QString::number(mm, 'f', 2) + QStringLiteral("mm");
}

// The inverse of MmToUnits: 720 units are 25.4 mm.
double UnitsToMm(double units)
{
    return units / kReportUnitsPerInch * 25.4;
}

// Each page is a box of the paper's size with its cells placed absolutely inside. The text is
// collected in memory and written at the end, so a cancelled export has written nothing to the
// file.
TExportResult Html(const TReportPages& pages, QSaveFile& file, IProgress& progress, QString* error)
{
    const TReport& r = pages.Report();
    const double left = r.Page.margins(QPageLayout::Millimeter).left();
    const QSizeF paper = r.Page.fullRect(QPageLayout::Millimeter).size();
    QString html;
    // The 0.8 mm padding equals kPad of the painted report, and border-box counts it within the
    // cell's width, as Paint does.
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + r.Title.toHtmlEscaped() +
        QStringLiteral("</title>\n<style>\n.page{position:relative;width:") + Mm(paper.width()) +
        QStringLiteral(";height:") + Mm(paper.height()) +
        QStringLiteral(";page-break-after:always;font-family:sans-serif}\n"
                       ".cell{position:absolute;box-sizing:border-box;padding:0.8mm;overflow:hidden;"
                       "white-space:pre-wrap}\n.frame{border:0.2mm solid black}\n</style></head><body>\n");
    TPageSteps steps(progress, pages.Count());
    for (int p = 0; p < pages.Count(); ++p) {
        html += QStringLiteral("<div class=\"page\">\n");
        for (const TPlacedBand& placed : pages.Page(p).Bands) {
            const TReportBand band = pages.BandOf(placed);
            // placed.Top is measured from the paper's edge and already holds the top margin, while
            // c.Left starts at the left margin; that is why only left is added below.
            const QString top = Mm(UnitsToMm(placed.Top)), height = Mm(UnitsToMm(placed.Height));
            for (const TReportCell& c : band.Cells) {
                QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;text-align:%5;font-size:%6pt")
                                    .arg(Mm(left + c.Left), top, Mm(c.Width), height, AlignCss(c.Align))
                                    .arg(c.FontSize);
                if (c.Bold)
                    style += QStringLiteral(";font-weight:bold");
                if (band.Fill)
                    style += QStringLiteral(";background:") + CssColor(*band.Fill);
                // The three values are filled in by one call, so a "%1" in a cell's own text stays
                // as it is.
                html += QStringLiteral("<div class=\"cell%1\" style=\"%2\">%3</div>\n")
                            .arg(c.Frame ? QStringLiteral(" frame") : QString(), style,
                                pages.CellText(c, p).toHtmlEscaped());
            }
        }
        html += QStringLiteral("</div>\n");
        if (!steps.Next())
            return TExportResult::Cancelled;
    }
    html += QStringLiteral("</body></html>\n");
    return WriteText(file, html.toUtf8(), error);
}

// A twip is 1/1440 inch, the unit of RTF lengths: 10 mm become 567.
int Twips(double mm)
{
    return int(std::lround(mm / 25.4 * 1440));
}

// Each band becomes a table row, and the rows follow one another in the text instead of standing
// at their placed tops. Cells are expected from left to right, since RTF describes a cell by its
// right edge alone.
TExportResult Rtf(const TReportPages& pages, QSaveFile& file, IProgress& progress, QString* error)
{
    const TReport& r = pages.Report();
    const QSizeF paper = r.Page.fullRect(QPageLayout::Millimeter).size();
    const QMarginsF m = r.Page.margins(QPageLayout::Millimeter);
    // Colour 1 is black; fills take the entries after it.
    QList<QRgb> colors;
    auto colorIndex = [&colors](QRgb c) {
        // The alpha is masked off so that equal colours share an entry. Entry 0 of the table is
        // the automatic colour and 1 is black, so the first fill gets index 2.
        qsizetype i = colors.indexOf(c & 0xFFFFFF);
        if (i < 0) {
            colors << (c & 0xFFFFFF);
            i = colors.size() - 1;
        }
        return int(i) + 2;
    };
    // Collected before the document's head is written, because the colour table there is complete
    // only after all fills have been seen.
    QString body;
    TPageSteps steps(progress, pages.Count());
    for (int p = 0; p < pages.Count(); ++p) {
        if (p > 0)
            body += QStringLiteral("\\page\n");
        for (const TPlacedBand& placed : pages.Page(p).Bands) {
            const TReportBand band = pages.BandOf(placed);
            if (band.Cells.isEmpty())
                continue;
            // row gathers the cell definitions and cells the contents. RTF wants all definitions
            // first and pairs the two by order, so each \cellx needs exactly one \cell.
            QString row = QStringLiteral("\\trowd\\trgaph57\\trrh%1").arg(Twips(UnitsToMm(placed.Height)));
            QString cells;
            double at = 0;
            for (const TReportCell& c : band.Cells) {
                // A gap before a cell is an empty cell of its own.
                if (c.Left > at + 0.01) {
                    row += QStringLiteral("\\cellx%1").arg(Twips(c.Left));
                    cells += QStringLiteral("\\pard\\intbl\\cell");
                }
                if (c.Frame)
                    row += QStringLiteral("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                          "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10");
                if (band.Fill)
                    row += QStringLiteral("\\clcbpat%1").arg(colorIndex(*band.Fill));
                row += QStringLiteral("\\cellx%1").arg(Twips(c.Left + c.Width));
                const QString align = (c.Align & Qt::AlignRight) ? QStringLiteral("\\qr")
                    : (c.Align & Qt::AlignHCenter)               ? QStringLiteral("\\qc")
                                                                 : QStringLiteral("\\ql");
                // \fs counts half points, so 9 points are written as 18. The cell's text goes in
                // with the last arg() call and is not searched for markers again.
                cells += QStringLiteral("\\pard\\intbl%1\\fs%2%3 %4\\b0\\cell")
                             .arg(align)
                             .arg(int(std::lround(c.FontSize * 2)))
                             .arg(c.Bold ? QStringLiteral("\\b") : QString(), RtfEscape(pages.CellText(c, p)));
                at = c.Left + c.Width;
            }
            body += row + QLatin1Char('\n') + cells + QStringLiteral("\\row\n");
        }
        if (!steps.Next())
            return TExportResult::Cancelled;
    }
    QString colorTable = QStringLiteral("{\\colortbl;\\red0\\green0\\blue0;");
    // Entries are written in the order colorIndex handed them out; sorting them would change the
    // fills.
    for (QRgb c : std::as_const(colors))
        colorTable += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
    colorTable += QLatin1Char('}');
    const QString doc = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}") +
        colorTable +
        QStringLiteral("\n\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6\n")
            .arg(Twips(paper.width()))
            .arg(Twips(paper.height()))
            .arg(Twips(m.left()))
            .arg(Twips(m.right()))
            .arg(Twips(m.top()))
            .arg(Twips(m.bottom())) +
        body + QStringLiteral("}\n");
    // toLatin1 cannot carry characters outside Latin-1, so these must have become escapes in
    // RtfEscape before this point.
    return WriteText(file, doc.toLatin1(), error);
}

// Lines of at most width characters, broken at blanks where the text has them.
QStringList WrapText(const QString& text, int width)
{
    QStringList lines;
    // An empty text still gives one empty line. width must be at least 1, which the caller sees
    // to, or the loop below would not shorten rest.
    for (QString rest : text.split(u'\n')) {
        while (rest.size() > width) {
            // The blank may stand just behind the last character that fits: "alpha beta gamma" at
            // width 10 is cut at index 10 into "alpha beta" and "gamma". A word longer than the
            // width is cut at the width itself.
            qsizetype cut = rest.lastIndexOf(u' ', width);
            if (cut <= 0)
                cut = width;
            lines << rest.left(cut).trimmed();
            rest = rest.mid(cut).trimmed();
        }
        lines << rest;
    }
    return lines;
}

TExportResult Text(const TReportPages& pages, QSaveFile& file, IProgress& progress, QString* error)
{
    // A character is 2 mm of the page: the columns of a report keep their proportions.
    constexpr double kMmPerChar = 2.0;
    QString out;
    TPageSteps steps(progress, pages.Count());
    for (int p = 0; p < pages.Count(); ++p) {
        if (p > 0)
            out += QLatin1Char('\f');
        for (const TPlacedBand& placed : pages.Page(p).Bands) {
            const TReportBand band = pages.BandOf(placed);
            // The cells of a band are merged line by line: the second line of each wrapped cell
            // goes into the same line of output.
            QList<QString> lines;
            for (const TReportCell& c : band.Cells) {
                const int col = int(std::lround(c.Left / kMmPerChar));
                // One character is kept free as a gap to the next column: 30 mm give 15 - 1 = 14
                // characters. A very narrow cell still gets one.
                const int width = std::max(1, int(c.Width / kMmPerChar) - 1);
                const QStringList cellLines = WrapText(pages.CellText(c, p), width);
                for (int i = 0; i < cellLines.size(); ++i) {
                    if (lines.size() <= i)
                        lines << QString();
                    QString& line = lines[i];
                    const QString& t = cellLines[i];
                    int at = col;
                    // In a cell 14 characters wide from column 10, a right-aligned text of 4
                    // starts at 10 + 14 - 4 = 20.
                    if (c.Align & Qt::AlignRight)
                        at = col + width - int(t.size());
                    else if (c.Align & Qt::AlignHCenter)
                        at = col + (width - int(t.size())) / 2;
                    // Never starts inside what the line already holds: a cell that would overlap
                    // is pushed right, one blank after the text before it.
                    at = std::max(at, int(line.size()) + (line.isEmpty() ? 0 : 1));
                    line = line.leftJustified(at, u' ') + t;
                }
            }
            for (const QString& l : std::as_const(lines))
                out += l + QLatin1Char('\n');
        }
        if (!steps.Next())
            return TExportResult::Cancelled;
    }
    return WriteText(file, out.toUtf8(), error);
}

// Writes the title, the column header, the detail rows and the summary once each, without page
// breaks; from pages it needs only the report.
TExportResult Sheet(const TReportPages& pages, const QString& fileName, IProgress& progress, QString* error)
{
    const TReport& r = pages.Report();
    const bool xlsx = QFileInfo(fileName).suffix().toLower() == QLatin1String("xlsx");
    const std::unique_ptr<TSheetWriter> sheet =
        TSheetWriter::Create(xlsx ? TSheetFormat::Excel2007 : TSheetFormat::Excel97);
    int row = 0;
    // An empty band returns before row is advanced and so leaves no blank row. Page number cells
    // stay blank, as a sheet has no pages to count.
    auto band = [&](const TReportBand& b, bool bold, bool numbers) {
        if (b.IsEmpty())
            return;
        TSheetRowStyle style;
        style.Bold = bold;
        style.Wrap = true;
        style.Fill = b.Fill;
        sheet->BeginRow(row++, style);
        for (int c = 0; c < b.Cells.size(); ++c) {
            const QString text = b.Cells[c].PageNumber ? QString() : b.Cells[c].Text;
            if (numbers)
                XLSWriteCell(*sheet, c, text);
            else
                sheet->WriteText(c, text);
        }
    };
    band(r.TitleBand, true, false);
    band(r.ColumnHeader, true, false);
    progress.Start(r.RowCount);
    for (int i = 0; i < r.RowCount; ++i) {
        const TReportBand detail = r.DetailBand(i);
        // The first cell decides whether the whole row is bold. value(0) returns a plain default
        // cell for a band without cells, where an index would be out of range.
        band(detail, detail.Cells.value(0).Bold, true);
        if (!progress.Step()) {
            progress.Finish();
            return TExportResult::Cancelled;
        }
    }
    progress.Finish();
    band(r.Summary, true, true);
    for (int c = 0; c < r.Columns.size(); ++c)
        sheet->FitColumn(c);
    // Saving comes last, so a cancelled export returns before Save is called.
    if (sheet->Save(fileName))
        return TExportResult::Written;
    if (error)
        *error = sheet->Error();
    return TExportResult::Failed;
}

// Takes one file per page, in page order, so files must hold at least Count() entries;
// ExportReport makes them from MetafileNames.
TExportResult Metafiles(
    const TReportPages& pages, std::vector<std::unique_ptr<QSaveFile>>& files, IProgress& progress, QString* error)
{
    const QSizeF paper = pages.Report().Page.fullRect(QPageLayout::Millimeter).size();
    TPageSteps steps(progress, pages.Count());
    for (int p = 0; p < pages.Count(); ++p) {
        // A fresh device for each page, as each file is a complete picture. The painter is ended
        // before Data() is read, so that the drawing is finished by then.
        TEmfPaintDevice emf(paper);
        QPainter painter(&emf);
        BeginReportPage(painter, emf);
        pages.Paint(painter, p);
        painter.end();
        if (WriteText(*files[size_t(p)], emf.Data(), error) != TExportResult::Written)
            return TExportResult::Failed;
        if (!steps.Next())
            return TExportResult::Cancelled;
    }
    return TExportResult::Written;
}

} // namespace

// error may be null and is set only when the result is Failed; a cancelled export leaves it alone.
TExportResult ExportReport(
    const TReportPages& pages, const QString& fileName, TReportFormat format, IProgress& progress, QString* error)
{
    switch (format) {
    case TReportFormat::Spreadsheet:
        return Sheet(pages, fileName, progress, error);
    case TReportFormat::Metafile:
        return WriteFiles(MetafileNames(fileName, std::max(1, pages.Count())), error,
            [&](auto& files) { return Metafiles(pages, files, progress, error); });
    default:
        break;
    }
    // The single-file formats. A format added to the enum without a case of its own ends up in the
    // default branch and is written as plain text.
    return WriteFiles({fileName}, error, [&](auto& files) {
        QSaveFile& file = *files.front();
        switch (format) {
        case TReportFormat::Pdf:
            return Pdf(pages, file, progress, error);
        case TReportFormat::Html:
            return Html(pages, file, progress, error);
        case TReportFormat::Rtf:
            return Rtf(pages, file, progress, error);
        default:
            return Text(pages, file, progress, error);
        }
    });
}
