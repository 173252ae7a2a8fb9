#pragma once

#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class IProgress;
class QPainter;
class QPaintDevice;

// A printed report as bands on pages, the way every printed form of the client declares it:
// a title on the first page, free bands that flow after it (each may start a new page), a column
// header repeated at the top of every page, one detail band per row that grows with its wrapped
// text, a summary after the last row, free bands after the summary, and a footer at the bottom
// of every page. Raised digits of units (m², m³) are the font's superscript characters. The same pages go to the
// preview, the printer, PDF and the other export formats.

// Lengths in a report are millimetres; pages are laid out in units of 1/720 inch, fine enough
// that text measured once wraps the same on the screen, the printer and in a PDF.
inline constexpr double kReportUnitsPerInch = 720.0;
inline double MmToUnits(double mm)
{
    return mm / 25.4 * kReportUnitsPerInch;
}

struct TReportCell
{
    double Left = 0; // mm from the left margin
    double Width = 0; // mm
    QString Text;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool Bold = false;
    double FontSize = 9; // points
    bool Frame = false; // a thin line around the cell
    // Footer cells with PageNumber show Text with %1 the page and %2 the number of pages.
    bool PageNumber = false;
    QString FontName {}; // empty: the default family
    QRgb Color = qRgb(0, 0, 0); // of the text
    bool Underline = false;
    // A picture (a chart) painted into the cell's rectangle, in the painter's units (1/720
    // inch), beside or instead of the text; the exports that hold only text leave it out.
    std::function<void(QPainter&, const QRectF&)> Picture {};
    // A cell below another in the same band (a title over the columns it spans): mm from the
    // band's top, and its height (0: down to the band's bottom).
    double Top = 0;
    double Height = 0;
};

struct TReportBand
{
    double MinHeight = 0; // mm; the band grows to hold its texts
    QList<TReportCell> Cells;
    std::optional<QRgb> Fill;
    // A free band that begins on a fresh page (the page before it ends where it stands).
    bool NewPage = false;
    bool IsEmpty() const { return Cells.isEmpty(); }
};

struct TReportColumn
{
    double Left = 0;
    double Width = 0;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
};

struct TReportRowStyle
{
    bool Bold = false;
    std::optional<QRgb> Fill;
    // A font of the row's own; unset parts keep the detail band's.
    std::optional<double> FontSize;
    QString FontName;
    std::optional<QRgb> Color;
    bool Underline = false;
};

struct TReport
{
    QString Title;
    QPageLayout Page {
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter};
    TReportBand TitleBand;
    TReportBand ColumnHeader;
    // The detail band: one per row, its cells the columns, its texts asked for when needed, so
    // that a long table is not held twice.
    QList<TReportColumn> Columns;
    double DetailFontSize = 9;
    double DetailMinHeight = 0; // mm
    bool DetailFrame = true;
    int RowCount = 0;
    std::function<QString(int row, int col)> Text;
    std::function<TReportRowStyle(int row)> RowStyle; // may be empty
    // The font of one cell where it differs from its row's (a bold name on a plain row); may be
    // empty. Its fill is the row's.
    std::function<TReportRowStyle(int row, int col)> CellStyle;
    // Rows that are bands of their own, their cells laid out by the form (a printed window whose
    // blocks differ in their columns); when set, it takes the place of Columns and Text.
    std::function<TReportBand(int row)> RowBand;
    TReportBand Summary;
    TReportBand PageFooter;
    // Free bands, in printing order: those between the title and the detail rows, and those
    // after the summary. A band that is taller than a page is cut at the page's end, so a long
    // text goes as one band per line.
    QList<TReportBand> Bands;
    QList<TReportBand> AfterSummary;
    // The column header on the first page too, the footer on the last page too.
    bool HeaderOnFirstPage = true;
    bool FooterOnLastPage = true;

    // The detail band of a row.
    TReportBand DetailBand(int row) const;
};

// Where each band stands on each page.
struct TPlacedBand
{
    enum TKind { Title, ColumnHeader, Detail, Summary, PageFooter, Free, AfterSummary } Kind;
    int Row = -1; // Detail: the row; Free and AfterSummary: the band's index
    double Top = 0; // units from the top of the paper
    double Height = 0; // units
};

struct TReportPage
{
    QList<TPlacedBand> Bands;
};

class TReportPages
{
public:
    // Lays the report out on pages; progress gets a step per row and may stop the work, which
    // leaves no pages (Cancelled()).
    TReportPages(const TReport& report, IProgress& progress);
    explicit TReportPages(const TReport& report);

    const TReport& Report() const { return fReport; }
    int Count() const { return int(fPages.size()); }
    const TReportPage& Page(int index) const { return fPages.at(index); }
    bool Cancelled() const { return fCancelled; }

    // The band of a placed band.
    TReportBand BandOf(const TPlacedBand& placed) const;
    // The texts a band shows on a page (page numbers filled in).
    QString CellText(const TReportCell& cell, int page) const;

    // Paints one page (0-based); the painter's unit is 1/720 inch from the paper's corner
    // (see BeginReportPage).
    void Paint(QPainter& painter, int page) const;

    // Paper size in units.
    QSizeF PaperSize() const;

private:
    void Layout(IProgress& progress);

    TReport fReport;
    QList<TReportPage> fPages;
    bool fCancelled = false;
};

// Sets the painter so that one unit is 1/720 inch from the paper's top-left corner of a device
// whose origin is that corner.
void BeginReportPage(QPainter& painter, const QPaintDevice& device);

// The font of a cell, sized in units.
class QFont;
QFont ReportFont(double points, bool bold, const QString& family = {});
// The height in units that text needs in a cell of width units.
double ReportTextHeight(const QString& text, double width, double points, bool bold, const QString& family = {});

// Today as a print's "Распечатано:" line writes it: "15.12.2026", or "15.12.2026 14:05" with the
// time. Written the same way whatever language the machine's system is set to.
QString PrintedDate(bool withTime = false);
