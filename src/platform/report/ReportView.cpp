/*
 * Shows one page of a laid-out report in a scroll area and prints a range of pages. The view holds
 * the pages, the current page number and the zoom, and its child widget reads them back on each
 * paint. New pages or another zoom go through Relayout, which resizes that child; another page
 * number only repaints it.
 */
#include "platform/report/ReportView.h"

#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <cmath>

class TReportView::TPageWidget : public QWidget
{
public:
    explicit TPageWidget(TReportView* view) : QWidget(view), fView(view) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!fView->fPages)
            return;
        // Report units to pixels, by the same factor as PaperPixelsAt100 times the zoom; if the
        // two differed, the page would not match the widget's size.
        const double scale = fView->fZoom / 100.0 * logicalDpiX() / kReportUnitsPerInch;
        p.scale(scale, scale);
        fView->fPages->Paint(p, fView->fPage - 1);
    }

private:
    TReportView* fView;
};

TReportView::TReportView(QWidget* parent) : QScrollArea(parent), fPageWidget(new TPageWidget(this))
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    setWidget(fPageWidget);
    Relayout();
}

TReportView::~TReportView() = default;

void TReportView::SetPages(std::shared_ptr<const TReportPages> pages)
{
    fPages = std::move(pages);
    fPage = 1;
    Relayout();
    emit PageChanged(fPage);
}

int TReportView::PageCount() const
{
    // At least 1 even without pages, so that the clamp in SetPageNumber has valid bounds.
    return fPages ? std::max(1, fPages->Count()) : 1;
}

void TReportView::SetPageNumber(int page)
{
    page = std::clamp(page, 1, PageCount());
    if (page == fPage)
        return;
    fPage = page;
    fPageWidget->update();
    emit PageChanged(fPage);
}

void TReportView::SetZoom(int percent)
{
    percent = std::max(1, percent);
    if (percent == fZoom)
        return;
    fZoom = percent;
    Relayout();
    emit ZoomChanged(fZoom);
}

QSizeF TReportView::PaperPixelsAt100() const
{
    const QSizeF units = fPages ? fPages->PaperSize() : QSizeF(MmToUnits(210), MmToUnits(297));
    const double px = logicalDpiX() / kReportUnitsPerInch;
    return units * px;
}

void TReportView::ZoomToFit()
{
    const QSizeF paper = PaperPixelsAt100();
    const QSize room = viewport()->size() - QSize(8, 8);
    SetZoom(std::max(1, int(std::floor(100 * std::min(room.width() / paper.width(), room.height() / paper.height())))));
}

void TReportView::ZoomToWidth()
{
    const QSizeF paper = PaperPixelsAt100();
    // The scroll bar's width is taken off whether or not it shows, so its appearing does not make
    // the page too wide.
    const int room = viewport()->width() - verticalScrollBar()->sizeHint().width() - 8;
    SetZoom(std::max(1, int(std::floor(100 * room / paper.width()))));
}

void TReportView::Relayout()
{
    const QSizeF paper = PaperPixelsAt100() * (fZoom / 100.0);
    fPageWidget->resize(paper.toSize());
    fPageWidget->update();
}

bool PrintReport(const TReportPages& pages, QPrinter& printer, int first, int last)
{
    // Full page and zero margins put the painter's origin at the paper's corner instead of the
    // printable area's.
    printer.setFullPage(true);
    QPageLayout layout = pages.Report().Page;
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    printer.setPageLayout(layout);
    first = std::max(first, 1);
    last = std::min(last, pages.Count());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int p = first; p <= last; ++p) {
        // begin has already opened the first page.
        if (p > first)
            printer.newPage();
        BeginReportPage(painter, printer);
        pages.Paint(painter, p - 1);
    }
    return painter.end();
}
