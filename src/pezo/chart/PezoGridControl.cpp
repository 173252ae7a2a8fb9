/*
 * Keeps the table's column widths, row heights and texts, paints them, and turns a mouse press
 * into a column and row for the owner's OnSelectCell. CellAt searches the rectangles of CellRect,
 * while paintEvent adds up the same places itself, so a change of layout has to be made in both.
 */
#include "pezo/chart/PezoGridControl.h"

#include "platform/core/ColorMath.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr TColor kGridLines = 13626347;
constexpr TColor kTooNarrow = 11832530;
constexpr int kDefaultColWidth = 64;

QColor Rgb(TColor c)
{
    return ColorToQColor(ColorToRGB(c));
}

} // namespace

TPezoGridControl::TPezoGridControl(QWidget* parent, TPezoGrid& owner)
    : QWidget(parent), fOwner(owner), fHeights(TPezoGrid::RowCount, 19)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPezoGridControl::SetColCount(int n)
{
    // Columns that remain keep their widths, new ones get the default, and a negative count gives
    // none.
    fWidths.resize(std::max(0, n), kDefaultColWidth);
}

void TPezoGridControl::SetColWidth(int col, int width)
{
    if (col >= 0 && col < fWidths.size())
        fWidths[col] = width;
}

void TPezoGridControl::SetRowHeights(const QVector<int>& heights)
{
    fHeights = heights;
}

QString TPezoGridControl::Cell(int col, int row) const
{
    if (col < 0 || col >= fCells.size() || row < 0 || row >= TPezoGrid::RowCount)
        return {};
    return fCells[col][row];
}

QRect TPezoGridControl::CellRect(int col, int row) const
{
    if (col < 0 || col >= fWidths.size() || row < 0 || row >= fHeights.size() || fHeights[row] < 0)
        return {};
    const int line = fOwner.GridLineWidth();
    int x = 0;
    for (int c = 0; c < col; ++c)
        x += std::max(0, fWidths[c]) + line;
    // A hidden row takes neither height nor line: with heights 19, -1, 19 and a line of 1 the
    // third row starts at 20.
    int y = 0;
    for (int r = 0; r < row; ++r)
        if (fHeights[r] >= 0)
            y += fHeights[r] + line;
    return QRect(x, y, std::max(0, fWidths[col]), fHeights[row]);
}

QPair<int, int> TPezoGridControl::CellAt(const QPoint& at) const
{
    for (int c = 0; c < ColCount(); ++c)
        for (int r = 0; r < fHeights.size(); ++r) {
            const QRect cell = CellRect(c, r);
            if (!cell.isEmpty() && cell.contains(at))
                return {c, r};
        }
    // A point on a grid line or past the last cell belongs to no cell.
    return {-1, -1};
}

void TPezoGridControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The widget is declared opaque, so the whole area must be filled here; what the cells leave
    // uncovered becomes the grid lines.
    p.fillRect(rect(), Rgb(kGridLines));
    // The cells' places one column and one row after another, as CellRect gives them.
    const int line = fOwner.GridLineWidth();
    int x = 0;
    for (int c = 0; c < ColCount() && x < width(); ++c) {
        const int w = std::max(0, fWidths[c]);
        int y = 0;
        for (int r = 0; r < fHeights.size(); ++r) {
            if (fHeights[r] < 0)
                continue;
            if (w > 0 && fHeights[r] > 0)
                DrawCell(p, c, r, QRect(x, y, w, fHeights[r]));
            y += fHeights[r] + line;
        }
        x += w + line;
    }
}

void TPezoGridControl::DrawCell(QPainter& p, int col, int row, const QRect& r)
{
    if (!fOwner.Owner()->DefaultDrawing())
        return;
    if (!fOwner.RowVisible(row))
        return;
    const QString text = Cell(col, row);
    const int w = p.fontMetrics().horizontalAdvance(text);
    // A text 30 wide needs a cell of at least 32.
    if (r.width() < w + 2) {
        p.fillRect(r, Rgb(kTooNarrow));
        return;
    }
    p.fillRect(r, Rgb(fOwner.GridColor()));
    p.setPen(Qt::black);
    // QRect's right() is the last pixel inside, hence the + 1: in a cell from 0 and 50 wide, a
    // text 30 wide starts at 18 and ends 2 pixels before the edge.
    p.drawText(QRect(r.right() + 1 - w - 2, r.top() + 2, w, r.height() - 2), Qt::AlignLeft | Qt::AlignTop, text);
}

void TPezoGridControl::mousePressEvent(QMouseEvent* e)
{
    const auto [col, row] = CellAt(e->position().toPoint());
    if (col < 0)
        return;
    // The cell is reported and never selected.
    if (fOwner.Owner()->OnSelectCell)
        fOwner.Owner()->OnSelectCell(col, row);
}
