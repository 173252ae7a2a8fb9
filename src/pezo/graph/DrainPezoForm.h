#pragma once
// The wastewater profile window: builds the longitudinal profile of the active wastewater
// network between a start and an end point chosen from two lists, or along the route picked on
// the scheme: the terrain, the pipe from its crown to its invert with the water in it, and the
// table of each segment's length, diameter and fill. Pages, the route shown on the scheme,
// print, metafile and clipboard as the piezometric graph window; no comparison, head types,
// build modes or route files. Each window works on its own route and profile.
//
// User-interface thread only.

#include "pezo/chart/DrainChartGrid.h"
#include "pezo/graph/PezoForm.h"

// One row of the server's answer.
struct TDrainPezoPoint
{
    int Idx = 0;
    QString Cod;
    int Id2D = 0; // the pipe section that leads to the next point
    double Dlina = 0, Diam = 0, Glubina = 0, Geo = 0, HD = 0;
    bool Used = false;
};

class TDrainPezoForm : public TPezoForm
{
    Q_OBJECT
public:
    explicit TDrainPezoForm(QWidget* parent = nullptr);

    void MakePezoBtnClick() override;

    TDrainChartGrid* DrainChartGrid = nullptr;
    const QList<TDrainPezoPoint>& Points() const { return fPoints; }

protected:
    int ListKindFactor() const override;
    void CellChosen(int col, int row) override;

private:
    void BuildDrainMenu();
    void SetProfileStatus(double maxLevel, double length);

    QList<TDrainPezoPoint> fPoints;
};
