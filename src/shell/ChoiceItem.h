#pragma once
// The look of an item in the main window's choice lists (heat-use regimes,
// layers): a selected item on 159/255/215 with a grey one-pixel frame, any
// other on white, the caption in black textLeft pixels from the left edge and
// 2 below the top. Glyphs left of the caption are the caller's.

#include <QPainter>
#include <QRect>
#include <QString>

inline void PaintChoiceBackground(QPainter& p, const QRect& r, bool selected)
{
    p.fillRect(r, selected ? QColor(159, 255, 215) : QColor(Qt::white));
}

inline void PaintChoiceCaption(QPainter& p, const QRect& r, bool selected, const QString& text, int textLeft)
{
    p.setPen(Qt::black);
    p.drawText(r.adjusted(textLeft, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    if (selected) {
        p.setPen(Qt::gray);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}
