#pragma once
// The wastewater profile: the chart-and-grid component reduced to one pipe drawn as a band from
// its crown down to its invert with the water inside it, the terrain over it, and a table of each
// segment's length, diameter and fill (h/D). No buildings and no comparison; the page's level
// range keeps one twentieth of itself free above and below, the axis labels have two decimals.
//
// User-interface thread only.

#include "pezo/chart/ChartGrid.h"

// The pipe: per point the level of its crown, per segment (at the index of its first point) the
// length, the diameter and the fill.
class TProfileSeries : public TMarkedSeries
{
public:
    explicit TProfileSeries(TPezoChart* owner);
    QBrush& LineBrush() { return fLineBrush; }
    QPen& LinePen() { return fLinePen; }

    void AddXY(double x, double y, bool vis);
    void SetDlina(int i, double v);
    void SetDiametr(int i, double v);
    void SetHD(int i, double v);
    double Dlina(int i) const { return fDlina.value(i); }
    double Diametr(int i) const { return fDiametr.value(i); }
    double HD(int i) const { return fHD.value(i); }
    double MaxDiam() const { return fMaxDiam; }
    double MaxYVal() const;
    // The lowest level that is not 0 less the widest diameter, so that its invert stays in range.
    double MinYVal() const;
    void Clear();
    void Paint(TChartCanvas& c);

private:
    void SetValue(QVector<double>& values, int row, int i, double v, int decimals);
    QBrush fLineBrush;
    QPen fLinePen;
    QVector<bool> fValuesVis;
    QVector<double> fDlina, fDiametr, fHD;
    double fMaxDiam = 0;
};

class TDrainChartGrid : public TChartGrid
{
    Q_OBJECT
public:
    explicit TDrainChartGrid(QWidget* parent = nullptr);

    TProfileSeries& ProfileSer() { return fProfile; }
    // The route's start and end as the print names them.
    QString NName, KName;

    // Empties the profile, the terrain and the table.
    void Clear();
    void SetPage(int value) override;

    void PaintSeries(TChartCanvas& c) override;
    QList<TLegendEntry> LegendEntries(bool printed) override;
    QVector<int> SeriesCounts() override;
    int TablePointCount() override;
    bool TableRowShown(int row) override;
    QString TableRowCaption(int row, bool printed) const override;
    QString PrintTitle() const override;
    QString RouteCaption() override;

    // The table's rows: length, diameter, fill.
    static constexpr int RowCount = 3;

private:
    TProfileSeries fProfile;
};
