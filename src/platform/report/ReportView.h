#pragma once

#include "platform/report/Report.h"

#include <QScrollArea>

#include <memory>

class QPrinter;

// One page of a laid-out report on the screen, at a zoom in percent of its printed size.
class TReportView : public QScrollArea
{
    Q_OBJECT

public:
    explicit TReportView(QWidget* parent = nullptr);
    ~TReportView() override;

    void SetPages(std::shared_ptr<const TReportPages> pages);
    const TReportPages* Pages() const { return fPages.get(); }
    int PageCount() const;

    // 1-based; kept between 1 and the number of pages.
    int PageNumber() const { return fPage; }
    void SetPageNumber(int page);

    int Zoom() const { return fZoom; }
    void SetZoom(int percent);
    // The zoom at which the whole page, or its width, fills the view.
    void ZoomToFit();
    void ZoomToWidth();

signals:
    void PageChanged(int page);
    void ZoomChanged(int percent);

private:
    class TPageWidget;
    void Relayout();
    QSizeF PaperPixelsAt100() const;

    std::shared_ptr<const TReportPages> fPages;
    TPageWidget* fPageWidget;
    int fPage = 1;
    int fZoom = 100;
};

// Prints pages first to last (1-based, within the report) on the printer, copies as the
// printer says; false when the printer could not start.
bool PrintReport(const TReportPages& pages, QPrinter& printer, int first, int last);
