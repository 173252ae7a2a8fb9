#pragma once
// The grid control of the table under the piezometric graph: the current page's columns, one
// per segment and as wide as the segment is on the graph, ten rows of which the hidden pairs
// take no room; owner-drawn cells (a text wider than its cell leaves the cell coloured and
// empty); a cell chosen is reported to the component and never selected.

#include "pezo/chart/ChartGrid.h"

#include <QWidget>

class TPezoGridControl : public QWidget
{
public:
    TPezoGridControl(QWidget* parent, TPezoGrid& owner);

    int ColCount() const { return int(fWidths.size()); }
    void SetColCount(int n);
    int ColWidth(int col) const { return fWidths.value(col); }
    void SetColWidth(int col, int width);
    // A height below 0 hides the row.
    void SetRowHeights(const QVector<int>& heights);
    int RowHeight(int row) const { return fHeights.value(row); }
    void SetCells(QVector<std::array<QString, TPezoGrid::RowCount>> cells) { fCells = std::move(cells); }
    QString Cell(int col, int row) const;
    QRect CellRect(int col, int row) const;
    // The cell at a point of the control: column and row, or -1 and -1.
    QPair<int, int> CellAt(const QPoint& at) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void DrawCell(QPainter& p, int col, int row, const QRect& r);
    TPezoGrid& fOwner;
    QVector<int> fWidths;
    QVector<int> fHeights;
    QVector<std::array<QString, TPezoGrid::RowCount>> fCells;
};
