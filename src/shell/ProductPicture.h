#pragma once
// The product picture of the splash and about windows, drawn in code so that
// the program needs no picture file.

#include <QPixmap>
#include <QRect>

class QPainter;

// The dark blue backdrop of the given size.
QPixmap ProductBackdrop(int width, int height);
// "Ведомир" in bold white in titleRect and "Клиент" below it in subRect.
void DrawProductTitle(QPainter& p, const QRect& titleRect, int titlePx, const QRect& subRect, int subPx);
