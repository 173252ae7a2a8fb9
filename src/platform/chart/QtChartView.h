#pragma once
// A chart of plain TChart data (lines, bubbles with their value marks, a left and a bottom
// axis, a title) shown and printed through Qt Charts. The window fills Chart() and calls
// Refresh(); the view rebuilds its Qt chart from the data. A bubble's radius is in units of the
// left axis, as in TChart, and follows the plot's size.
//
// User-interface thread only.

#include "platform/chart/Chart.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

class QChart;
class QGraphicsTextItem;
class QChartView;
class QLabel;
class QPainter;

class TQtChartView : public QWidget
{
    Q_OBJECT

public:
    explicit TQtChartView(QWidget* parent = nullptr);
    ~TQtChartView() override;

    TChart& Chart() { return fChart; }
    const TChart& Chart() const { return fChart; }

    // The Qt chart rebuilt from the data.
    void Refresh();

    QChart* QtChart() const { return fQtChart; }
    // The Qt series of series i of the data; nullptr when it has none.
    QObject* SeriesObject(int i) const { return fSeries.value(i); }

    // The whole chart, its title included, drawn into the rectangle (a printed page).
    void Render(QPainter& painter, const QRectF& rect);
    // The chart as it is on the screen.
    QImage Grab();

private:
    void SizeBubbles();
    // Whether series i has an entry in the legend: a series without points has nothing to show
    // there, and its entry would only take the room of those that have.
    bool Listed(int series) const;
    // The legend under the plot while its entries fit one row there, else beside it, one entry
    // a line: Qt Charts would cut the entries of a row too long short.
    void FitLegend();
    // Each value mark beside its point, on the first side (above, below, right, left) where it
    // stays in the plot clear of the points and of the marks placed before it; a mark with no
    // such room is left out (its value is in the window's fields).
    void PlaceMarks();

    // A point's value written beside it: a text of the chart's own scene, so that it is printed
    // with the chart and read by the checks like the axes' labels.
    struct TMark
    {
        QGraphicsTextItem* Item;
        int Series;
        QPointF Value;
    };

    TChart fChart;
    QLabel* fTitle = nullptr;
    QChartView* fView = nullptr;
    QChart* fQtChart = nullptr;
    QList<QObject*> fSeries;
    QList<TMark> fMarks;
};
