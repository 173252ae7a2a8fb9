/*
 * Shows the same plain chart data through Qt Charts. Refresh rebuilds axes, series and marks from
 * fChart, and the Qt objects follow the data only when it runs. fSeries is filled in step with the
 * chart's series, so one index serves both lists. What depends on pixels is worked out by
 * FitLegend, SizeBubbles and PlaceMarks, in that order, after a Refresh and at each change of the
 * plot area: the legend affects the plot, and the marks need the final bubble sizes.
 */
#include "platform/chart/QtChartView.h"

#include "platform/core/LocaleNumber.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QTextDocument>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The least diameter of a bubble on the screen, so that a small one stays seen.
constexpr double kMinBubblePixels = 8;

QValueAxis* MakeAxis(const TChartAxis& a, std::pair<double, double> range)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(a.Title);
    axis->setVisible(a.Visible);
    double lo = range.first, hi = range.second;
    // An empty or reversed range becomes one unit wide, so the axis has a span to show.
    if (!(hi > lo))
        hi = lo + 1;
    axis->setRange(lo, hi);
    // Rounding the ends may change the range, so it is kept to automatic axes; manual limits stay
    // exactly as set.
    if (a.Automatic)
        axis->applyNiceNumbers();
    // With the chart's numbers localised Qt Charts takes only a format with its precision
    // ("%.6g"); any other leaves the labels empty.
    axis->setLabelFormat(QStringLiteral("%.6g"));
    return axis;
}

} // namespace

TQtChartView::TQtChartView(QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    fTitle = new QLabel;
    fTitle->setObjectName(QStringLiteral("ChartTitle"));
    fTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = fTitle->font();
    f.setBold(true);
    fTitle->setFont(f);
    fQtChart = new QChart;
    fQtChart->legend()->setAlignment(Qt::AlignBottom);
    // Qt Charts writes its axes' labels with a point whatever the locale unless told otherwise:
    // in the user's notation, without thousands separators as every figure of the program.
    QLocale numbers;
    numbers.setNumberOptions(numbers.numberOptions() | QLocale::OmitGroupSeparator);
    fQtChart->setLocale(numbers);
    fQtChart->setLocalizeNumbers(true);
    // The view takes ownership of the chart.
    fView = new QChartView(fQtChart);
    fView->setRenderHint(QPainter::Antialiasing);
    v->addWidget(fTitle);
    v->addWidget(fView, 1);
    connect(fQtChart, &QChart::plotAreaChanged, this, [this] {
        FitLegend();
        SizeBubbles();
        PlaceMarks();
    });
}

TQtChartView::~TQtChartView() = default;

void TQtChartView::Refresh()
{
    fTitle->setText(fChart.Title);
    fTitle->setVisible(!fChart.Title.isEmpty());
    // The marks are children of the chart item, not of a series, so removing the series would
    // leave them standing.
    for (const TMark& m : fMarks)
        delete m.Item;
    fMarks.clear();
    fQtChart->removeAllSeries();
    // removeAllSeries has deleted the objects, so these pointers must go before anything reads
    // them.
    fSeries.clear();
    for (QAbstractAxis* a : fQtChart->axes()) {
        fQtChart->removeAxis(a);
        // removeAxis hands ownership back to the caller, hence the delete.
        delete a;
    }
    QValueAxis* x = MakeAxis(fChart.Bottom, fChart.BottomRange());
    QValueAxis* y = MakeAxis(fChart.Left, fChart.LeftRange());
    fQtChart->addAxis(x, Qt::AlignBottom);
    fQtChart->addAxis(y, Qt::AlignLeft);
    for (int i = 0; i < fChart.SeriesCount(); ++i) {
        const TChartSeries& s = fChart.Series(i);
        QXYSeries* q = nullptr;
        if (s.Kind == TSeriesKind::Bubble) {
            auto* scatter = new QScatterSeries;
            scatter->setMarkerShape(QScatterSeries::MarkerShapeCircle);
            scatter->setColor(QColor::fromRgb(s.Color));
            scatter->setBorderColor(QColor::fromRgb(s.Color).darker(130));
            q = scatter;
        } else {
            auto* line = new QLineSeries;
            QPen pen(QColor::fromRgb(s.Color));
            pen.setWidth(s.Width);
            line->setPen(pen);
            q = line;
        }
        q->setName(s.Title);
        QList<QPointF> points;
        points.reserve(s.Points.size());
        for (const TChartPoint& p : s.Points)
            points.append({p.X, p.Y});
        q->replace(points);
        q->setVisible(s.Visible);
        // The series must be in the chart before attachAxis, as must the axes, which were added
        // above.
        fQtChart->addSeries(q);
        q->attachAxis(x);
        q->attachAxis(y);
        // Hidden series are appended too; skipping one would shift the indexes that the marks and
        // the legend rely on.
        fSeries.append(q);
        if (s.Marks && s.Visible) {
            for (const TChartPoint& p : s.Points) {
                auto* mark = new QGraphicsTextItem(LocaleRounded(p.Y), fQtChart);
                mark->document()->setDocumentMargin(1);
                mark->setZValue(100);
                fMarks.append({mark, i, QPointF(p.X, p.Y)});
            }
        }
    }
    // A marker whose series is not in fSeries gives index -1, which Listed answers with false.
    for (QLegendMarker* m : fQtChart->legend()->markers())
        m->setVisible(Listed(int(fSeries.indexOf(m->series()))));
    FitLegend();
    SizeBubbles();
    PlaceMarks();
}

bool TQtChartView::Listed(int series) const
{
    return series >= 0 && series < fChart.SeriesCount() && fChart.Series(series).Visible &&
        !fChart.Series(series).Points.isEmpty();
}

void TQtChartView::FitLegend()
{
    QLegend* legend = fQtChart->legend();
    const QFontMetricsF fm(legend->font());
    // A row entry: its colour square, the gaps about it and its text.
    double row = 0;
    // Only an estimate of the width of one row, counting just the entries the legend will show.
    for (int i = 0; i < fChart.SeriesCount(); ++i)
        if (Listed(i))
            row += fm.height() + 24 + fm.horizontalAdvance(fChart.Series(i).Title);
    // Measured against the whole chart, not the plot area, so moving the legend does not change
    // the answer and the side cannot flip back and forth.
    const Qt::Alignment side = row <= fQtChart->size().width() - 40 ? Qt::AlignBottom : Qt::AlignRight;
    // Setting the side lays the chart out again and may bring on another plotAreaChanged, which
    // ends here; an unchanged side is therefore left alone.
    if (legend->alignment() != side)
        legend->setAlignment(side);
}

// Greedy placing: marks are taken in the order Refresh made them, and each gets the first free
// side of its point. An earlier mark is never moved to make room for a later one.
void TQtChartView::PlaceMarks()
{
    const QRectF plot = fQtChart->plotArea();
    const auto radius = [](const QXYSeries* s) {
        const auto* scatter = qobject_cast<const QScatterSeries*>(s);
        // A line's point has no disc, so two pixels stand in for its radius.
        return scatter ? scatter->markerSize() / 2 : 2.0;
    };
    // The points a mark must not cover: every bubble's disc.
    QList<QRectF> taken;
    // Bounded by both lists, as fSeries dates from the last Refresh while fChart may have changed
    // since.
    for (int i = 0; i < fSeries.size() && i < fChart.SeriesCount(); ++i) {
        auto* scatter = qobject_cast<QScatterSeries*>(fSeries[i]);
        if (!scatter || !fChart.Series(i).Visible)
            continue;
        const double r = radius(scatter);
        for (const TChartPoint& p : fChart.Series(i).Points) {
            const QPointF at = fQtChart->mapToPosition(QPointF(p.X, p.Y), scatter);
            taken.append(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
        }
    }
    for (const TMark& m : fMarks) {
        auto* series = qobject_cast<QXYSeries*>(fSeries.value(m.Series));
        if (!series) {
            m.Item->hide();
            continue;
        }
        const QPointF at = fQtChart->mapToPosition(m.Value, series);
        const double r = radius(series) + 1;
        const QSizeF size = m.Item->boundingRect().size();
        const double w = size.width(), h = size.height();
        // Tried in turn: above, below, right, left. For a point at 100, 100 with r 5 and a mark 30
        // by 12, the first corner is 85, 83.
        const QPointF sides[] = {{at.x() - w / 2, at.y() - r - h}, {at.x() - w / 2, at.y() + r},
            {at.x() + r, at.y() - h / 2}, {at.x() - r - w, at.y() - h / 2}};
        bool placed = false;
        for (const QPointF& corner : sides) {
            const QRectF box(corner, size);
            // Shrunk by half a pixel so that boxes which merely touch do not count as overlapping.
            const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
            if (!plot.contains(box) ||
                std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(inner); }))
                continue;
            m.Item->setPos(box.topLeft());
            // A placed mark becomes an obstacle for those after it.
            taken.append(box);
            placed = true;
            break;
        }
        // A mark with no free side is hidden, not deleted, and gets another try at the next change
        // of the plot area.
        m.Item->setVisible(placed);
    }
}

void TQtChartView::SizeBubbles()
{
    const auto* y = qobject_cast<QValueAxis*>(
        fQtChart->axes(Qt::Vertical).isEmpty() ? nullptr : fQtChart->axes(Qt::Vertical).first());
    // Without a usable vertical span there is no scale, and the markers keep the size they have.
    if (!y || !(y->max() > y->min()))
        return;
    const double pixelsPerUnit = fQtChart->plotArea().height() / (y->max() - y->min());
    for (int i = 0; i < fSeries.size() && i < fChart.SeriesCount(); ++i) {
        auto* scatter = qobject_cast<QScatterSeries*>(fSeries[i]);
        const TChartSeries& s = fChart.Series(i);
        if (!scatter || s.Points.isEmpty())
            continue;
        // A scatter series has one marker size, so the first point's radius serves for all. On a
        // plot 300 pixels high with an axis from 0 to 10, radius 0.5 gives 30 pixels; radius 0.1
        // gives 6 and is raised to 8.
        const double d = 2 * s.Points.first().Radius * pixelsPerUnit;
        scatter->setMarkerSize(std::max(kMinBubblePixels, std::isfinite(d) ? d : 0.0));
    }
}

void TQtChartView::Render(QPainter& painter, const QRectF& rect)
{
    QRectF area = rect;
    // The title is a label beside the view and not part of its scene, so it is drawn here, and the
    // chart gets the area below it.
    if (!fChart.Title.isEmpty()) {
        const double h = painter.fontMetrics().height() * 1.6;
        QFont f = painter.font();
        f.setBold(true);
        painter.save();
        painter.setFont(f);
        painter.drawText(
            QRectF(rect.left(), rect.top(), rect.width(), h), Qt::AlignLeft | Qt::AlignVCenter, fChart.Title);
        painter.restore();
        area.setTop(rect.top() + h);
    }
    // By default render keeps the proportions of the view, so the chart may not fill an area of
    // another shape.
    fView->render(&painter, area);
}

QImage TQtChartView::Grab()
{
    // Takes the widget as it stands on the screen, with the title label and at the widget's own
    // size.
    return grab().toImage();
}
