/*
 * Turns a chart's plain data into a picture in one const pass. LeftRange and BottomRange fold the
 * points of the visible series into the span of each axis, PlotArea takes the room for titles and
 * tick labels off the rectangle, and Paint maps values linearly into what is left. The layout is
 * worked out afresh on each call, so a change to a series or an axis shows at the next Paint. What
 * is drawn later covers what came before: grid, frame, series, marks, caption.
 */
#include "platform/chart/Chart.h"

#include "platform/core/LocaleNumber.h"
#include "platform/ui/PaintedText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Both lengths are pixels of a 96 dpi screen and must be multiplied by the scale wherever they are
// used.
constexpr double kMargin = 8;
constexpr double kTick = 4;

QFont ChartFont(double scale, double points = 8, bool bold = false)
{
    QFont f;
    // A pixel size follows the scale alone, not the resolution of the device. 8 points give 10.67,
    // so 11 pixels at scale 1 and 80 at scale 7.5; the floor of 1 is there because Qt refuses a
    // pixel size of 0.
    f.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0 * scale))));
    f.setBold(bold);
    return f;
}

QString Number(double v)
{
    // Ticks are whole steps; a value of -0 or a rounding crumb shows as 0.
    if (std::abs(v) < 1e-9)
        v = 0;
    // Eight significant digits hide the crumbs of repeated adding: 0.30000000000000004 is written
    // as 0.3.
    return QLocale().toString(v, 'g', 8);
}

bool IsBar(const TChartSeries& s)
{
    return s.Kind == TSeriesKind::Bar;
}

} // namespace

// The raw step is rounded up, so count bounds the intervals rather than being met exactly: 0 to
// 100 with a count of 8 gives 12.5 raw, a power of 10 and a step of 20, hence five intervals.
double ChartTickStep(double min, double max, int count)
{
    const double span = max - min;
    // Written as a negation so that a NaN span is caught too; the logarithm below needs a span
    // above zero.
    if (!(span > 0) || count < 1)
        return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    // A fallback for a raw step that rounding in log10 and pow leaves just above ten times the
    // power.
    return 10 * power;
}

void TChart::ClearAll()
{
    // Only the points go; the series stay, so the indexes AddSeries returned, the colours and the
    // visibility still hold.
    for (TChartSeries& s : fSeries)
        s.Clear();
}

std::optional<std::pair<double, double>> TChart::ValueRange(const TChartSeries& s)
{
    // Visibility is not asked here; LeftRange skips the hidden series itself. A point at 5 with
    // radius 2 counts as 3 to 7, so the whole bubble fits on the axis.
    if (s.Points.isEmpty())
        return std::nullopt;
    double lo = s.Points.first().Y;
    double hi = lo;
    for (const TChartPoint& p : s.Points) {
        lo = std::min(lo, p.Y - p.Radius);
        hi = std::max(hi, p.Y + p.Radius);
    }
    return std::make_pair(lo, hi);
}

std::pair<double, double> TChart::LeftRange() const
{
    // Manual limits pass through unchecked, even equal or reversed ones; Paint makes them usable.
    if (!Left.Automatic)
        return {Left.Min, Left.Max};
    std::optional<std::pair<double, double>> r;
    for (const TChartSeries& s : fSeries) {
        if (!s.Visible)
            continue;
        auto v = ValueRange(s);
        if (!v)
            continue;
        // Values from 3 to 7 become 0 to 7, and values from -4 to -2 become -4 to 0, so the foot
        // of the bars stays on the axis.
        if (IsBar(s)) // bars stand on zero
            v = std::make_pair(std::min(0.0, v->first), std::max(0.0, v->second));
        r = r ? std::make_pair(std::min(r->first, v->first), std::max(r->second, v->second)) : *v;
    }
    if (!r)
        return {0, 1};
    // A flat line at 5 gets 4 to 6 and runs through the middle; the fallback in Paint alone would
    // lay it on the lower edge.
    if (r->second - r->first < 1e-12)
        return {r->first - 1, r->second + 1};
    return *r;
}

std::pair<double, double> TChart::BottomRange() const
{
    if (!Bottom.Automatic)
        return {Bottom.Min, Bottom.Max};
    std::optional<std::pair<double, double>> r;
    bool bars = false;
    for (const TChartSeries& s : fSeries) {
        if (!s.Visible)
            continue;
        for (const TChartPoint& p : s.Points) {
            const double lo = p.X - p.Radius;
            const double hi = p.X + p.Radius;
            r = r ? std::make_pair(std::min(r->first, lo), std::max(r->second, hi)) : std::make_pair(lo, hi);
        }
        bars = bars || (IsBar(s) && !s.Points.isEmpty());
    }
    if (!r)
        return {0, 1};
    // Bars at 1 to 12 show 0.5 to 12.5. The range is then at least one unit wide, so the test for
    // a flat range below is not needed for bars.
    if (bars) // each bar slot is one unit wide around its x
        return {r->first - 0.5, r->second + 0.5};
    if (r->second - r->first < 1e-12)
        return {r->first - 1, r->second + 1};
    return *r;
}

// Paint takes its plot from here, so each strip reserved must match what Paint draws in it; change
// the two together.
QRectF TChart::PlotArea(const QRectF& rect, double scale) const
{
    const QFontMetricsF small(ChartFont(scale));
    const QFontMetricsF title(ChartFont(scale, 10, true));
    const double m = kMargin * scale;
    double top = rect.top() + m;
    if (!Title.isEmpty())
        top += title.height() + m / 2;
    double bottom = rect.bottom() - m;
    if (Bottom.Visible)
        bottom -= small.height() + kTick * scale + 2 * scale;
    if (!Bottom.Title.isEmpty())
        bottom -= small.height();
    double left = rect.left() + m;
    if (Left.Visible) {
        const auto [lo, hi] = LeftRange();
        // The width is measured on the ends of the range, not on the ticks. The extra "0,0" makes
        // room for ticks longer than both ends: 0 to 1 is stepped by 0.2.
        const double w = std::max(small.horizontalAdvance(Number(lo)), small.horizontalAdvance(Number(hi)));
        left += w + small.horizontalAdvance(QStringLiteral("0,0")) + kTick * scale;
    }
    if (!Left.Title.isEmpty())
        left += small.height();
    const double right = rect.right() - m;
    // A rectangle too small for its texts still yields a plot one unit wide and high instead of an
    // inverted one.
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

namespace {
// A text of the chart, drawn and noted for the check that reads whether labels have their room
// and keep clear of one another.
void ChartText(QPainter& painter, const QRectF& room, int flags, const QString& text, const QRectF& behind = {})
{
    // The note gets the same rectangle and flags as the drawing, so keep the two calls in step.
    painter.drawText(room, flags, text);
    NoteDrawnText(painter, text, room, flags, "chart", behind);
}
} // namespace

void TChart::Paint(QPainter& painter, const QRectF& rect, double scale) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect, QColor(Background));
    const QRectF plot = PlotArea(rect, scale);
    if (Gradient) {
        QLinearGradient g(plot.topLeft(), plot.bottomLeft());
        g.setColorAt(0, QColor(Background));
        g.setColorAt(1, QColor(Background).darker(112));
        painter.fillRect(plot, g);
    }
    const QFont small = ChartFont(scale);
    const QFontMetricsF fm(small);

    if (!Title.isEmpty()) {
        painter.setFont(ChartFont(scale, 10, true));
        painter.setPen(Qt::black);
        ChartText(painter, QRectF(rect.left(), rect.top() + kMargin * scale / 2, rect.width(), plot.top() - rect.top()),
            Qt::AlignHCenter | Qt::AlignTop, Title);
    }

    const std::pair<double, double> yRange = LeftRange();
    const std::pair<double, double> xRange = BottomRange();
    const double ylo = yRange.first;
    const double xlo = xRange.first;
    // Equal or reversed manual limits become a span of one, 5 to 5 being shown as 5 to 6; this
    // keeps the divisors in px and py above zero.
    const double yhi = yRange.second > ylo ? yRange.second : ylo + 1;
    const double xhi = xRange.second > xlo ? xRange.second : xlo + 1;
    auto px = [&](double x) { return plot.left() + (x - xlo) / (xhi - xlo) * plot.width(); };
    // Painter coordinates grow downwards, so the low end of the axis lies at the bottom of the
    // plot and the value is subtracted.
    auto py = [&](double y) { return plot.bottom() - (y - ylo) / (yhi - ylo) * plot.height(); };

    // Grid and left axis.
    painter.setFont(small);
    const QPen gridPen(QColor(210, 210, 210), 1 * scale, Qt::DotLine);
    const QPen axisPen(Qt::black, 1 * scale);
    if (Left.Visible) {
        const double step = ChartTickStep(ylo, yhi, 8);
        // Starts at the first multiple of the step inside the range: -3 to 17 has step 5 and ticks
        // 0, 5, 10 and 15. The small allowances keep a tick lying on either end when rounding
        // pushes it just outside.
        for (double v = std::ceil(ylo / step - 1e-9) * step; v <= yhi + step * 1e-6; v += step) {
            const double y = py(v);
            painter.setPen(gridPen);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            painter.setPen(axisPen);
            painter.drawLine(QPointF(plot.left() - kTick * scale, y), QPointF(plot.left(), y));
            ChartText(painter,
                QRectF(rect.left(), y - fm.height() / 2, plot.left() - rect.left() - kTick * scale - 2, fm.height()),
                Qt::AlignRight | Qt::AlignVCenter, Number(v));
        }
    }
    if (!Left.Title.isEmpty()) {
        painter.save();
        painter.translate(rect.left() + kMargin * scale / 2, plot.center().y());
        // After the turn the x axis runs up the page, so the text's rectangle is as wide as the
        // plot is high and is centred on the new origin.
        painter.rotate(-90);
        painter.setPen(Qt::black);
        ChartText(painter, QRectF(-plot.height() / 2, 0, plot.height(), fm.height()), Qt::AlignCenter, Left.Title);
        painter.restore();
    }

    // Bottom axis: numbered ticks, or the points' labels where they do not overlap.
    if (Bottom.Visible) {
        painter.setPen(axisPen);
        // Right edge of the last label drawn; it starts far to the left so that the first label
        // finds room.
        double lastRight = -1e300;
        auto label = [&](double x, const QString& text) {
            const double X = px(x);
            if (X < plot.left() - 0.5 || X > plot.right() + 0.5)
                return;
            const double w = fm.horizontalAdvance(text);
            // A label without room loses its grid line and tick as well. At scale 1 a 20 pixel
            // text at 100 ends at 110, so one of the same width at 120 would start at 110, short
            // of 113, and is left out.
            if (X - w / 2 < lastRight + 3 * scale)
                return;
            lastRight = X + w / 2;
            painter.setPen(gridPen);
            painter.drawLine(QPointF(X, plot.top()), QPointF(X, plot.bottom()));
            painter.setPen(axisPen);
            painter.drawLine(QPointF(X, plot.bottom()), QPointF(X, plot.bottom() + kTick * scale));
            ChartText(painter, QRectF(X - w / 2 - 1, plot.bottom() + kTick * scale, w + 2, fm.height()),
                Qt::AlignCenter, text);
        };
        bool labelled = false;
        if (Bottom.LabelsFromPoints) {
            // The first series with a labelled point supplies all the labels, whether it is
            // visible or not; later series are not looked at.
            for (const TChartSeries& s : fSeries) {
                bool any = false;
                for (const TChartPoint& p : s.Points)
                    any = any || !p.Label.isEmpty();
                if (!any)
                    continue;
                // Left to right, whatever order the points were added in.
                QList<const TChartPoint*> points;
                for (const TChartPoint& p : s.Points)
                    if (!p.Label.isEmpty())
                        points.append(&p);
                // The overlap test in label looks only at the previous label, so a wrong order
                // would drop texts that have room. With equal X the stable sort lets the point
                // added first win.
                std::stable_sort(points.begin(), points.end(),
                    [](const TChartPoint* a, const TChartPoint* b) { return a->X < b->X; });
                for (const TChartPoint* p : points)
                    label(p->X, p->Label);
                labelled = true;
                break;
            }
        }
        // An axis set to take its labels from the points stays bare when there are none; it does
        // not fall back on numbers.
        if (!labelled && !Bottom.LabelsFromPoints) {
            const double step = ChartTickStep(xlo, xhi, 10);
            for (double v = std::ceil(xlo / step - 1e-9) * step; v <= xhi + step * 1e-6; v += step)
                label(v, Number(v));
        }
    }
    if (!Bottom.Title.isEmpty()) {
        painter.setPen(Qt::black);
        ChartText(painter,
            QRectF(plot.left(), rect.bottom() - kMargin * scale - fm.height(), plot.width(), fm.height()),
            Qt::AlignCenter, Bottom.Title);
    }

    painter.setPen(axisPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    // Series, clipped to the plot.
    painter.save();
    // With manual limits points may lie outside the plot. The extra pixel keeps strokes along the
    // frame from being cut.
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    int barCount = 0;
    // The condition must match the one by which the loop below skips series, or barIndex and
    // barCount would disagree and the bars leave their slot.
    for (const TChartSeries& s : fSeries)
        barCount += (s.Visible && IsBar(s) && !s.Points.isEmpty()) ? 1 : 0;
    int barIndex = 0;
    // Collected now and drawn after the clip is lifted, so that a mark at the upper edge is not
    // cut off.
    QList<std::pair<QPointF, QString>> marks;
    for (const TChartSeries& s : fSeries) {
        if (!s.Visible || s.Points.isEmpty())
            continue;
        const QColor color(s.Color);
        if (s.Kind == TSeriesKind::Line) {
            QPainterPath path;
            // Points are joined in the order they were added, not sorted by X.
            path.moveTo(px(s.Points.first().X), py(s.Points.first().Y));
            for (int i = 1; i < s.Points.size(); ++i)
                path.lineTo(px(s.Points[i].X), py(s.Points[i].Y));
            painter.setPen(QPen(color, s.Width * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        } else if (s.Kind == TSeriesKind::Bubble) {
            for (const TChartPoint& p : s.Points) {
                // The radius is measured along the left axis and used for both directions, which
                // keeps the bubble round whatever the scale of the bottom axis.
                const double ry = std::abs(py(p.Y + p.Radius) - py(p.Y));
                const double rx = std::max(ry, 3 * scale);
                painter.setPen(QPen(color.darker(130), 1 * scale));
                painter.setBrush(color);
                painter.drawEllipse(QPointF(px(p.X), py(p.Y)), rx, std::max(ry, 3 * scale));
                if (s.Marks)
                    marks.append({QPointF(px(p.X) + rx, py(p.Y) - ry), LocaleNumber(p.Y, 1)});
            }
        } else {
            // The bar series share 0.8 of a unit, centred on x. At 50 pixels a unit the slot is
            // 40; two series get 20 each, the first starting 20 left of the centre.
            const double slot = std::abs(px(1) - px(0)) * 0.8;
            const double w = slot / std::max(1, barCount);
            for (const TChartPoint& p : s.Points) {
                const double x0 = px(p.X) - slot / 2 + barIndex * w;
                const double y0 = py(0);
                const double y1 = py(p.Y);
                painter.setPen(QPen(color.darker(140), 1 * scale));
                painter.setBrush(color);
                // The corners are ordered by min and max because a negative value hangs below the
                // zero line.
                painter.drawRect(QRectF(QPointF(x0, std::min(y0, y1)), QPointF(x0 + w, std::max(y0, y1))));
                if (s.Marks)
                    marks.append({QPointF(x0 + w / 2, std::min(y0, y1)), LocaleNumber(p.Y, 2)});
            }
            ++barIndex;
        }
    }
    painter.restore();

    // Marks above everything, in small framed boxes.
    painter.setFont(small);
    for (const auto& [at, text] : marks) {
        const double w = fm.horizontalAdvance(text) + 4 * scale;
        // The box sits just above its anchor. For a negative bar the anchor is the zero line, as
        // that is the bar's upper edge.
        const QRectF box(at.x() - w / 2, at.y() - fm.height() - 2 * scale, w, fm.height());
        painter.setPen(QPen(Qt::black, 0.5 * scale));
        painter.setBrush(QColor(255, 255, 225));
        painter.drawRect(box);
        ChartText(painter, box, Qt::AlignCenter, text, box);
    }
    if (!Caption.isEmpty()) {
        painter.setPen(Qt::black);
        ChartText(painter, plot.adjusted(4 * scale, 2 * scale, 0, 0), Qt::AlignLeft | Qt::AlignTop, Caption);
    }
    painter.restore();
}
