#pragma once
// The drawing primitives the chart-and-grid component and its wastewater variant share: colours,
// rectangle outlines that leave out their right column and bottom row, texts laid out once per font, pens, and a
// point's label in its box on the screen or on a printed page.

#include "pezo/chart/ChartGrid.h"

#include <QColor>
#include <QPen>

namespace ChartPaint {

constexpr TColor kMarkPen = 826829;

QColor Rgb(TColor c);
// The outline of the rectangle from (l, t) to (r, b), its right column and bottom row left out.
void OutlineRect(QPainter& p, int l, int t, int r, int b);
int TextWidth(QPainter& p, const QString& text);
int TextHeight(QPainter& p);
// The text with its top left corner at (x, y), on an opaque background when one is given.
void TextOut(QPainter& p, int x, int y, const QString& text, const QColor& background = QColor());
void SetFont(QPainter& p, double points, bool bold = false, const QString& face = QString());
QPen Pen(TColor color, int width, Qt::PenStyle style = Qt::SolidLine);
// A label of a point in its box: above or below the point; the screen's offsets or, with
// pageOffsets, a printed page's (scaled to the page). Printed, its box's pen is 2 wide.
void PointLabel(
    TChartCanvas& c, const QPoint& at, const QString& text, TColor marks, bool below, bool pageOffsets = true);
// A point's mark: a diamond of that half-size.
void Diamond(QPainter& p, const QPoint& at, int half);

} // namespace ChartPaint
