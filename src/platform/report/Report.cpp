/*
 * Lays a report out on pages and paints them. Layout measures each band, stacks the bands from the
 * top margin down and keeps only their kind, index, top and height; BandOf finds or rebuilds the
 * contents when Paint needs them. Measuring and painting share ReportFont, TextFlags and kPad, so
 * text wraps in Paint just as it did when its band's height was set. Whoever paints calls
 * BeginReportPage first, since positions are in report units.
 */
#include "platform/report/Report.h"

#include "platform/ui/PaintedText.h"
#include "platform/ui/Progress.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Room between a cell's frame and its text.
const double kPad = MmToUnits(0.8);

// Used both to measure and to draw: a flag added in one place only would make the wrapping, and so
// the height, differ.
int TextFlags(Qt::Alignment align)
{
    return int(align) | Qt::TextWordWrap;
}

// The band reaches down to its lowest cell bottom, but is never lower than MinHeight; a band
// without cells is just MinHeight high.
double BandHeight(const TReportBand& band)
{
    double h = MmToUnits(band.MinHeight);
    for (const TReportCell& c : band.Cells) {
        // The text has the cell's width less the padding on both sides, as in Paint. The floor of
        // one unit keeps the width positive for cells narrower than 1.6 mm.
        const double w = std::max(1.0, MmToUnits(c.Width) - 2 * kPad);
        // Page numbers are short; measure them as the widest they get.
        QString text = c.Text;
        if (c.PageNumber)
            text = c.Text.contains(QLatin1String("%2")) ? c.Text.arg(9999).arg(9999) : c.Text.arg(9999);
        const double need = ReportTextHeight(text, w, c.FontSize, c.Bold, c.FontName) + 2 * kPad;
        // A cell's own Height is a minimum here. With Top 5 mm, Height 4 mm and a text needing 6
        // mm, the band becomes at least 11 mm high.
        h = std::max(h, MmToUnits(c.Top) + std::max(need, MmToUnits(c.Height)));
    }
    return h;
}

} // namespace

// A 9 point font becomes 9 * 720 / 72 = 90 pixels, one pixel being one report unit. The size is
// held at 1 or more because Qt refuses a pixel size of zero.
QFont ReportFont(double points, bool bold, const QString& family)
{
    QFont f;
    if (!family.isEmpty())
        f.setFamily(family);
    // Pixel sizes are in the painter's units, whatever the device's resolution.
    f.setPixelSize(std::max(1, int(std::lround(points * kReportUnitsPerInch / 72.0))));
    f.setBold(bold);
    // Hinting would fit glyph widths to the device's pixels, and lines could then break
    // differently from one device to another.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double ReportTextHeight(const QString& text, double width, double points, bool bold, const QString& family)
{
    const QFontMetricsF fm(ReportFont(points, bold, family));
    // An empty text still takes one line, so a row of blank cells keeps the height of a row with
    // short texts.
    if (text.isEmpty())
        return fm.height();
    return fm.boundingRect(QRectF(0, 0, width, 1e9), TextFlags(Qt::AlignLeft | Qt::AlignTop), text).height();
}

void BeginReportPage(QPainter& painter, const QPaintDevice& device)
{
    // scale() multiplies what is already set, so a painter used for several pages would shrink or
    // grow with each one without this reset. At 600 dpi the factor is 600 / 720.
    painter.resetTransform();
    painter.scale(device.logicalDpiX() / kReportUnitsPerInch, device.logicalDpiY() / kReportUnitsPerInch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

// Runs once per row in Layout and again whenever the row is painted or exported, so the callbacks
// must give the same answer for the same row; otherwise the stored height no longer fits the text.
TReportBand TReport::DetailBand(int row) const
{
    if (RowBand)
        return RowBand(row);
    TReportBand band;
    TReportRowStyle style;
    if (RowStyle)
        style = RowStyle(row);
    band.Fill = style.Fill;
    band.MinHeight = DetailMinHeight;
    for (int c = 0; c < Columns.size(); ++c) {
        TReportCell cell;
        cell.Left = Columns[c].Left;
        cell.Width = Columns[c].Width;
        cell.Align = Columns[c].Align;
        cell.Text = Text ? Text(row, c) : QString();
        // CellStyle replaces the row's style as a whole and is not merged with it: on a bold row,
        // a cell style that leaves Bold false gives a plain cell, and an unset size falls back to
        // DetailFontSize.
        const TReportRowStyle own = CellStyle ? CellStyle(row, c) : style;
        cell.Bold = own.Bold;
        cell.FontSize = own.FontSize.value_or(DetailFontSize);
        cell.FontName = own.FontName;
        cell.Color = own.Color.value_or(cell.Color);
        cell.Underline = own.Underline;
        cell.Frame = DetailFrame;
        band.Cells << cell;
    }
    return band;
}

// fReport is a copy, so later changes to the caller's report do not reach these pages. Whatever
// the callbacks refer to must live as long as the pages are used.
TReportPages::TReportPages(const TReport& report, IProgress& progress) : fReport(report)
{
    Layout(progress);
}

TReportPages::TReportPages(const TReport& report) : fReport(report)
{
    TNoProgress none;
    Layout(none);
}

QSizeF TReportPages::PaperSize() const
{
    const QSizeF mm = fReport.Page.fullRect(QPageLayout::Millimeter).size();
    return {MmToUnits(mm.width()), MmToUnits(mm.height())};
}

// Fills the pages in one pass, y being the top of the next band. The order of the calls below is
// the printing order.
void TReportPages::Layout(IProgress& progress)
{
    const QPageLayout& page = fReport.Page;
    const QMarginsF margins = page.margins(QPageLayout::Millimeter);
    const double top = MmToUnits(margins.top());
    const double paperHeight = PaperSize().height();
    const double footer = fReport.PageFooter.IsEmpty() ? 0 : BandHeight(fReport.PageFooter);
    // Both the limit for the flowing bands and the top of the footer. The footer's room is kept
    // free on each page, even on a last page that goes without one.
    const double bottom = paperHeight - MmToUnits(margins.bottom()) - footer;
    const double header = fReport.ColumnHeader.IsEmpty() ? 0 : BandHeight(fReport.ColumnHeader);

    double y = top;
    // HeaderOnFirstPage has no say here: pages begun by the flow get the column header, those
    // after the last detail row included.
    auto newPage = [&] {
        fPages.append(TReportPage {});
        y = top;
        if (header > 0) {
            fPages.last().Bands.append({TPlacedBand::ColumnHeader, -1, y, header});
            y += header;
        }
    };
    // A band that does not fit goes to the next page, unless the page holds nothing of its own
    // yet: a band taller than a page is cut at the page's end rather than never placed.
    auto pageHasBody = [&] {
        // A title counts as content, so a first free band with NewPage moves to page two when
        // there is a title and stays on page one when there is none.
        const QList<TPlacedBand>& bands = fPages.last().Bands;
        return std::any_of(
            bands.begin(), bands.end(), [](const TPlacedBand& b) { return b.Kind != TPlacedBand::ColumnHeader; });
    };
    auto place = [&](TPlacedBand::TKind kind, int row, double height, bool newPageFirst = false) {
        // With bottom at 1000, y at 950 and a height of 80, the band would end at 1030 and so
        // opens a new page. An oversized band pushes y past bottom, which sends the next one to a
        // new page.
        if ((newPageFirst || y + height > bottom) && pageHasBody())
            newPage();
        fPages.last().Bands.append({kind, row, y, height});
        y += height;
    };

    // The lambdas above use fPages.last(), so a page must exist before the first band is placed; a
    // report with no bands still gets one page.
    fPages.append(TReportPage {});
    if (!fReport.TitleBand.IsEmpty()) {
        const double h = BandHeight(fReport.TitleBand);
        fPages.last().Bands.append({TPlacedBand::Title, -1, y, h});
        y += h;
    }
    if (header > 0 && fReport.HeaderOnFirstPage) {
        fPages.last().Bands.append({TPlacedBand::ColumnHeader, -1, y, header});
        y += header;
    }
    for (int i = 0; i < fReport.Bands.size(); ++i)
        place(TPlacedBand::Free, i, BandHeight(fReport.Bands[i]), fReport.Bands[i].NewPage);
    progress.Start(fReport.RowCount);
    for (int r = 0; r < fReport.RowCount; ++r) {
        place(TPlacedBand::Detail, r, BandHeight(fReport.DetailBand(r)));
        // The step comes after the row is placed, so a stop at the very last row also drops all
        // pages. Count() is then 0 and Paint draws nothing.
        if (!progress.Step()) {
            progress.Finish();
            fPages.clear();
            fCancelled = true;
            return;
        }
    }
    progress.Finish();
    if (!fReport.Summary.IsEmpty())
        place(TPlacedBand::Summary, -1, BandHeight(fReport.Summary), fReport.Summary.NewPage);
    for (int i = 0; i < fReport.AfterSummary.size(); ++i)
        place(TPlacedBand::AfterSummary, i, BandHeight(fReport.AfterSummary[i]), fReport.AfterSummary[i].NewPage);
    // Footers come last because only now is it known which page is the last. With three pages and
    // FooterOnLastPage off, pages 0 and 1 get one.
    if (footer > 0) {
        for (int p = 0; p < fPages.size(); ++p)
            if (p + 1 < fPages.size() || fReport.FooterOnLastPage)
                fPages[p].Bands.append({TPlacedBand::PageFooter, -1, bottom, footer});
    }
}

TReportBand TReportPages::BandOf(const TPlacedBand& placed) const
{
    switch (placed.Kind) {
    case TPlacedBand::Title:
        return fReport.TitleBand;
    case TPlacedBand::ColumnHeader:
        return fReport.ColumnHeader;
    // Detail texts are not stored with the page; the row is built again from the callbacks.
    case TPlacedBand::Detail:
        return fReport.DetailBand(placed.Row);
    case TPlacedBand::Summary:
        return fReport.Summary;
    case TPlacedBand::PageFooter:
        return fReport.PageFooter;
    case TPlacedBand::Free:
        return fReport.Bands.value(placed.Row);
    case TPlacedBand::AfterSummary:
        return fReport.AfterSummary.value(placed.Row);
    }
    return {};
}

// page counts from 0 and is shown from 1: on page 1 of 5, "%1/%2" becomes "2/5". arg() fills the
// lowest marker first, so the page goes in before the count.
QString TReportPages::CellText(const TReportCell& cell, int page) const
{
    if (!cell.PageNumber)
        return cell.Text;
    // "%2", the number of pages, is optional.
    return cell.Text.contains(QLatin1String("%2")) ? cell.Text.arg(page + 1).arg(Count()) : cell.Text.arg(page + 1);
}

void TReportPages::Paint(QPainter& painter, int page) const
{
    if (page < 0 || page >= Count())
        return;
    const double left = MmToUnits(fReport.Page.margins(QPageLayout::Millimeter).left());
    QPen thin(Qt::black);
    thin.setWidthF(MmToUnits(0.2));
    for (const TPlacedBand& placed : fPages[page].Bands) {
        const TReportBand band = BandOf(placed);
        // The fill runs from the left margin to the right edge of the farthest cell, not across
        // the whole paper.
        double right = left;
        for (const TReportCell& c : band.Cells)
            right = std::max(right, left + MmToUnits(c.Left + c.Width));
        if (band.Fill)
            painter.fillRect(QRectF(left, placed.Top, right - left, placed.Height), QColor(*band.Fill));
        for (const TReportCell& c : band.Cells) {
            const double top = MmToUnits(c.Top);
            // A cell without a Height reaches the band's bottom: in a band 10 mm high, a Top of 4
            // mm leaves 6 mm.
            const QRectF cell(left + MmToUnits(c.Left), placed.Top + top, MmToUnits(c.Width),
                c.Height > 0 ? MmToUnits(c.Height) : placed.Height - top);
            if (c.Frame) {
                painter.setPen(thin);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(cell);
            }
            // The callback may change pen, font or transform; save and restore keep that from
            // reaching the text and the cells after it.
            if (c.Picture) {
                painter.save();
                c.Picture(painter, cell);
                painter.restore();
            }
            painter.setPen(QColor(c.Color));
            QFont font = ReportFont(c.FontSize, c.Bold, c.FontName);
            font.setUnderline(c.Underline);
            painter.setFont(font);
            // The same padding BandHeight took off the width; another value here would wrap the
            // text differently from its measurement.
            const QRectF room = cell.adjusted(kPad, kPad, -kPad, -kPad);
            const QString text = CellText(c, page);
            painter.drawText(room, TextFlags(c.Align), text);
            if (PaintedTextRecorded())
                NotePaintedText({text, font, room, TextFlags(c.Align), "report"});
        }
    }
}

QString PrintedDate(bool withTime)
{
    return withTime ? QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"))
                    : QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}
