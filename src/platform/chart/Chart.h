#pragma once
// A small chart of the engineering windows: line series, bubbles with marks and bar series
// with value marks over a left and a bottom axis, painted on any QPainter (a widget, a
// printer page, a metafile, an image for the clipboard). A chart is plain data: the windows
// fill its series and axes and ask it to paint into a rectangle.
//
// Line series may carry a label per point; a bottom axis that takes its labels from the
// points writes those texts under the points instead of numbered ticks (the temperature
// windows plot an outdoor temperature t at x = -t and label the point with t itself).
//
// User-interface thread only.

#include <QList>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <optional>

class QPainter;

enum class TSeriesKind { Line, Bubble, Bar };

struct TChartPoint
{
    double X = 0;
    double Y = 0;
    QString Label; // written under the point by a bottom axis labelled from the points
    double Radius = 0; // bubbles: in units of the left axis
};

struct TChartSeries
{
    QString Title;
    TSeriesKind Kind = TSeriesKind::Line;
    QRgb Color = qRgb(0, 0, 0);
    int Width = 1; // lines, in pixels of a screen
    bool Visible = true;
    bool Marks = false; // the value of each point written beside it (bubbles, bars)
    QList<TChartPoint> Points;

    void Clear() { Points.clear(); }
    void Add(double x, double y, const QString& label = QString()) { Points.append({x, y, label, 0}); }
    void AddBubble(double x, double y, double radius) { Points.append({x, y, QString(), radius}); }
};

struct TChartAxis
{
    QString Title;
    bool Visible = true;
    // Automatic: the range of the visible series' values; else Min and Max as set.
    bool Automatic = true;
    double Min = 0;
    double Max = 0;
    // Bottom axis: the points' labels instead of numbered ticks.
    bool LabelsFromPoints = false;

    void SetManual(double min, double max)
    {
        Automatic = false;
        Min = min;
        Max = max;
    }
};

class TChart
{
public:
    QString Title;
    TChartAxis Left;
    TChartAxis Bottom;
    QRgb Background = qRgb(255, 255, 255);
    // A soft vertical gradient behind the plot on the screen; printing switches it off.
    bool Gradient = false;
    // A caption written in the top left corner of the plot (a unit, for instance).
    QString Caption;

    int AddSeries(const TChartSeries& s)
    {
        fSeries.append(s);
        return int(fSeries.size()) - 1;
    }
    int SeriesCount() const { return int(fSeries.size()); }
    TChartSeries& Series(int i) { return fSeries[i]; }
    const TChartSeries& Series(int i) const { return fSeries.at(i); }
    void ClearAll();

    // The range an axis shows: manual as set, automatic from the visible series with a
    // margin of nothing (bars start at zero). An empty chart gives 0 to 1.
    std::pair<double, double> LeftRange() const;
    std::pair<double, double> BottomRange() const;
    // The largest and smallest value of a series' points; nullopt when it has none.
    static std::optional<std::pair<double, double>> ValueRange(const TChartSeries& s);

    // Paints the whole chart, titles and axes included, into the rectangle; the painter's
    // unit is taken as one pixel of a screen at 96 dots per inch times `scale` (a printer
    // page passes its dots per inch / 96).
    void Paint(QPainter& painter, const QRectF& rect, double scale = 1.0) const;
    // The plot area inside the rectangle as Paint lays it out.
    QRectF PlotArea(const QRectF& rect, double scale = 1.0) const;

private:
    QList<TChartSeries> fSeries;
};

// Nice tick steps for an axis: about `count` steps of 1, 2 or 5 times a power of ten.
double ChartTickStep(double min, double max, int count);
