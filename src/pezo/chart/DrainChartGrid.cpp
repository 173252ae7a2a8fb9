/*
 * Stores a pipe profile point by point, paints it as a band with the water inside, and fits the
 * axes and the table to the chosen page. A point enters through AddXY and is completed by
 * SetDlina, SetDiametr and SetHD at the same index, which also put the formatted text into the
 * grid's cells. SetPage works out the ranges from the stored values and asks for a repaint. Paint
 * then reads the axis scale and, on the screen, sets the column widths from the pixels it has just
 * drawn.
 */
#include "pezo/chart/DrainChartGrid.h"

#include "pezo/chart/ChartPaintTools.h"
#include "pezo/chart/PezoGridControl.h"

#include "platform/core/Rounding.h"
#include "shell/ClientDataModul.h"

#include <QPainter>

#include <algorithm>

using namespace ChartPaint;

namespace {

constexpr TColor kWater = 16750115;

// The profile's rows: their texts' decimals and captions (the same on the screen and in print).
struct TDrainRow
{
    int Decimals;
    const char* Caption;
};
// The index is the row number that the setters, TableRowShown and the form's own row table use, so
// the order has to stay the same in all of them.
constexpr TDrainRow kRows[TDrainChartGrid::RowCount] = {{1, "Длина, м"}, {0, "Диаметр, мм"}, {1, "h/D"}};

QString Fixed(double v, int decimals)
{
    // The 'f' format writes no group separators, so the only point replaced is the decimal one:
    // 12.34 with one decimal gives "12.3", or "12,3" where the separator is a comma.
    QString s = QString::number(v, 'f', decimals);
    return s.replace(QLatin1Char('.'), LocaleDecimalSeparator());
}

// One point of the profile as it is drawn: the crown's pixel, the segment's diameter and water
// depth in pixels.
struct TProcPoint
{
    int X = 0, Y = 0;
    double Diam = 0, H = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TProfileSeries

TProfileSeries::TProfileSeries(TPezoChart* owner) : TMarkedSeries(owner) {}

void TProfileSeries::AddXY(double x, double y, bool vis)
{
    fXValues.append(x);
    fYValues.append(y);
    fValuesVis.append(vis);
    // The segment values get a 0 for the new point, which keeps the arrays parallel; the setters
    // ignore an index that has no entry yet.
    for (QVector<double>* a : {&fDlina, &fDiametr, &fHD})
        a->append(0);
    Appended(true);
}

// Keeps the number in full precision and rounds only the cell's text. The cells are checked
// separately because their count is not tied to the length of the values.
void TProfileSeries::SetValue(QVector<double>& values, int row, int i, double v, int decimals)
{
    if (i < 0 || i >= values.size())
        return;
    values[i] = v;
    auto& cells = AOwner->Owner()->Grid().Cells();
    if (i < cells.size())
        cells[i][row] = Fixed(v, decimals);
}

void TProfileSeries::SetDlina(int i, double v)
{
    SetValue(fDlina, 0, i, v, kRows[0].Decimals);
}

void TProfileSeries::SetDiametr(int i, double v)
{
    SetValue(fDiametr, 1, i, v, kRows[1].Decimals);
    // The maximum only grows: replacing a diameter by a smaller one does not lower it, and Clear
    // alone resets it.
    fMaxDiam = std::max(fMaxDiam, v);
}

void TProfileSeries::SetHD(int i, double v)
{
    SetValue(fHD, 2, i, v, kRows[2].Decimals);
}

double TProfileSeries::MaxYVal() const
{
    return HighestY();
}

double TProfileSeries::MinYVal() const
{
    // Levels are in metres and diameters in millimetres: a lowest level of 120 with a widest pipe
    // of 500 gives 119.5. The widest pipe may lie elsewhere on the route, so the result can be
    // lower than the deepest invert.
    return LowestNonZeroY() - fMaxDiam / 1000;
}

void TProfileSeries::Clear()
{
    for (QVector<double>* a : {&fXValues, &fYValues, &fDlina, &fDiametr, &fHD})
        a->clear();
    fValuesVis.clear();
    fMaxDiam = 0;
}

void TProfileSeries::Paint(TChartCanvas& c)
{
    TPezoChart& ch = *AOwner;
    int first = 0, last = 0;
    if (!PageSpan(first, last))
        return;
    QPainter& p = *c.P;
    p.save();
    const double del = ch.LeftAxis().Delenie();
    const QVector<QPoint> at = PagePoints(c, first, last);
    QVector<TProcPoint> pts;
    pts.reserve(at.size());
    for (int k = first; k <= last; ++k) {
        TProcPoint t;
        t.X = at[k - first].x();
        t.Y = at[k - first].y();
        // With no axis division there is no scale; the sizes then stay 0 and the band collapses
        // into its crown line.
        if (del != 0) {
            // Millimetres become metres, then pixels by the height of a division over its value:
            // 500 mm with 40 pixels to a division of 2 gives 0.5 * 40 / 2 = 10 pixels.
            t.Diam = RoundHalfEven(fDiametr[k] / 1000 * ch.VertDelCell() / del);
            t.H = t.Diam * fHD[k];
        }
        pts.append(t);
    }
    const int n = int(pts.size());
    // The invert: a segment keeps the diameter of its first point up to its end.
    QPolygon invert;
    // Each segment adds two points, so a change of diameter becomes a vertical step. With crowns
    // at Y 100 and diameters of 10 and then 16 pixels the line runs at 110 up to the second point,
    // drops there to 116 and goes on at 116.
    for (int i = 1; i < n; ++i) {
        invert << QPoint(pts[i - 1].X, RoundHalfEven(pts[i - 1].Y + pts[i - 1].Diam))
               << QPoint(pts[i].X, RoundHalfEven(pts[i].Y + pts[i - 1].Diam));
    }
    // The water: along the invert, back along its surface, down the invert's step where the
    // surface lies below the invert of the segment that ends there.
    QPolygon water = invert;
    // Y grows downwards, so a greater value lies lower. In the same example a fill of 0.25 at the
    // second point gives a surface of 100 + 16 - 4 = 112, below the 110 where the earlier segment
    // ends; the extra corner at 110 makes the outline follow the step.
    for (int i = n - 1; i >= 0; --i) {
        const int surface = RoundHalfEven(pts[i].Y + pts[i].Diam - pts[i].H);
        water << QPoint(pts[i].X, surface);
        if (i > 0 && i < n - 1) {
            const int before = RoundHalfEven(pts[i].Y + pts[i - 1].Diam);
            if (surface > before)
                water << QPoint(pts[i].X, before);
        }
    }
    if (!water.isEmpty())
        water << water.first();
    const QColor waterColour = Rgb(kWater);
    // The width is kept at 1 or more because Qt takes a pen of width 0 as a cosmetic one that
    // ignores scaling.
    p.setPen(QPen(waterColour, c.Printed ? std::max(1, RoundHalfEven(c.V)) : 1));
    p.setBrush(waterColour);
    // A page with a single point yields that point and its closing copy, which enclose no area.
    if (water.size() > 2)
        p.drawPolygon(water);

    p.setBrush(fLineBrush);
    p.setPen(fLinePen);
    // The crown and the invert are drawn after the water so that its fill does not cover them.
    for (int i = 1; i < n; ++i)
        p.drawLine(pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y);
    for (int i = 1; i < invert.size(); ++i)
        p.drawLine(invert[i - 1], invert[i]);

    // The marks, their labels and, on the screen, the table's columns under the segments.
    SetFont(p, 8);
    // Measured after SetFont, since the height depends on the painter's current font.
    c.TextHeight = TextHeight(p);
    const int half = c.Printed ? RoundHalfEven(2 * c.S) : 3;
    const QPen markPen = c.Printed ? QPen(fLinePen.color(), 1) : QPen(Qt::black, 1);
    for (int i = 0; i < n; ++i) {
        const QPoint at(pts[i].X, pts[i].Y);
        p.setPen(markPen);
        p.setBrush(c.Printed ? QBrush(fLineBrush.color()) : fLineBrush);
        Diamond(p, at, half);
        const double level = fYValues[i + first];
        // On the screen a level of 0 counts as missing and gets no label; in print it is labelled
        // too.
        if (fVisLabs && (level != 0 || c.Printed)) {
            // The alternation counts from the page's first point, so it starts again above the
            // point on each page.
            const bool below = fLabPosition == lpBottom || (fLabPosition == lpChess && i % 2 == 1);
            PointLabel(c, at, Fixed(level, 1), fMarksColor, below);
        }
        // The pixel taken off leaves room for the grid line: points at 100 and 160 give a column
        // 59 wide. The last point starts no segment on this page and so sets no width.
        if (!c.Printed && i + 1 < n)
            ch.Owner()->Grid().SetColWidth(i, pts[i + 1].X - at.x() - 1);
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// TDrainChartGrid

TDrainChartGrid::TDrainChartGrid(QWidget* parent) : TChartGrid(parent), fProfile(&Chart())
{
    SetCaption(QStringLiteral("Профиль"));
    for (TAxis* a : {&Chart().LeftAxis(), &Chart().BottomAxis()})
        a->SetLabelDecimals(2);
    // The heating graph's end buildings never show here.
    for (TBuilding* b : {&Chart().Building1(), &Chart().Building2()}) {
        b->SetVisible(false);
        b->SetHeight(0);
    }
}

void TDrainChartGrid::Clear()
{
    fProfile.Clear();
    Chart().Clear();
}

QVector<int> TDrainChartGrid::SeriesCounts()
{
    return {fProfile.XCount(), Chart().LevelSer().XCount()};
}

int TDrainChartGrid::TablePointCount()
{
    return fProfile.XCount();
}

bool TDrainChartGrid::TableRowShown(int row)
{
    TRowCaps& caps = Grid().RowCaps();
    switch (row) {
    case 0:
        return caps.Shown(TRowCaps::Dlina);
    case 1:
        return caps.Shown(TRowCaps::Diam);
    case 2:
        return caps.HD();
    default:
        return false;
    }
}

QString TDrainChartGrid::TableRowCaption(int row, bool) const
{
    return row >= 0 && row < RowCount ? QString::fromUtf8(kRows[row].Caption) : QString();
}

QString TDrainChartGrid::PrintTitle() const
{
    return QStringLiteral("Профиль");
}

QString TDrainChartGrid::RouteCaption()
{
    return NName + QStringLiteral(" | ") + KName;
}

void TDrainChartGrid::PaintSeries(TChartCanvas& c)
{
    fProfile.Paint(c);
}

QList<TLegendEntry> TDrainChartGrid::LegendEntries(bool)
{
    return {{QStringLiteral("Профиль"), QString(), QStringLiteral("Профиль"), false, fProfile.LinePen().color()},
        {QStringLiteral("Уровень"), QString(), QStringLiteral("Местность"), true,
            Chart().LevelSer().AreaBrush().color()}};
}

void TDrainChartGrid::SetPage(int value)
{
    // A page outside the range changes nothing, not even the stored page number.
    if (value < 1 || value > Pages())
        return;
    StorePage(value);
    TPezoChart& ch = Chart();
    const int m = ch.MaxPoints();
    const int n = fProfile.XCount();
    // Without pages the profile counts whether it shows or not, with the widest pipe's invert.
    TRange profile;
    profile.YMax = ch.NullLevel();
    if (m == 0 && n > 0) {
        profile.Contributes = true;
        // The first and last points serve as the limits without a search, which relies on points
        // being added in ascending order of x.
        profile.XMin = fProfile.GetX(0);
        profile.XMax = fProfile.GetX(n - 1);
        profile.YMin = fProfile.MinYVal();
        profile.YMax = fProfile.MaxYVal();
    } else if (m != 0) {
        profile = LineRange(fProfile, 0, 0, value);
        // A lower limit of 0 is replaced by a huge one so that it cannot win the minimum below:
        // with a terrain minimum of 118 the axis is fitted to 118 and not to 0.
        if (profile.Contributes && profile.YMin == 0)
            profile.YMin = 999999999;
    }
    const TRange level = LevelRange(value, false);
    if (!profile.Contributes && !level.Contributes)
        return;
    // Both ranges take part even when only one contributes, so the starting limits of an unfilled
    // range must not win here.
    const double xMin = std::min(profile.XMin, level.XMin), xMax = std::max(profile.XMax, level.XMax);
    const double yMin = std::min(profile.YMin, level.YMin), yMax = std::max(profile.YMax, level.YMax);
    // For levels from 100 to 120 this is 1, and the axis runs from 99 to 121.
    const double t = (yMax - yMin) / 20;
    SetAxisRange(ch.BottomAxis(), xMin, xMax);
    SetAxisRange(ch.LeftAxis(), yMin - t, yMax + t);
    // The columns must exist before the repaint, because Paint gives them their widths.
    Grid().SetColCount(TableColumns(value, n, n > ch.PageFirst(value)));
    RepaintAll();
}
